#pragma once

#include <memory>
#include <string>
#include <utility>

namespace engine {

// What ProgressTo and ProgressFromTo act on; a progress-timer node implements it. Actions on a node
// that does not implement it do nothing.
class ProgressTarget {
public:
    virtual ~ProgressTarget() = default;
    virtual void setPercentage(float percent) = 0;
    virtual float getPercentage() const = 0;
};

// One picture of a frame animation. Image-showing nodes define what a frame holds (sprite frames
// derive from this); Animate only passes frames on.
class DisplayFrame {
public:
    explicit DisplayFrame(std::string name = {})
        : name_(std::move(name)) {}
    virtual ~DisplayFrame() = default;
    const std::string& getFrameName() const { return name_; }

private:
    std::string name_;
};

// What Animate acts on; a node that shows frames implements it.
class FrameTarget {
public:
    virtual ~FrameTarget() = default;
    virtual void setDisplayFrame(std::shared_ptr<const DisplayFrame> frame) = 0;
    virtual std::shared_ptr<const DisplayFrame> getDisplayFrame() const = 0;
};

} // namespace engine
