#pragma once

#include <chrono>
#include <memory>

typedef void CURL;

// The layer's libcurl thread: one multi handle running every download and upload of the layer.
namespace native::curlwork {

// Transport limits on the wall clock; a transfer takes the limits in force when it is submitted.
struct Limits {
    std::chrono::milliseconds connect{10000}; // connect time-out
    std::chrono::milliseconds stall{20000};   // no byte moved for this long: time-out (28)
    std::chrono::milliseconds total{0};       // whole transfer, 0 = none
};
void setLimits(const Limits& limits);
Limits limits();
void resetLimits();

// A transfer. configure() and finished() run on the worker thread.
class Job {
public:
    virtual ~Job() = default;
    // Sets the URL and the job's own options on a handle that already carries the layer's common ones
    // (time-outs, redirects over http and https only, no signals, no proxy for loopback). Gives
    // CURLE_OK (0) to start, or a code to finish at once with.
    virtual int configure(CURL* easy) = 0;
    // Exactly once: the libcurl code (28 also for a stall) and the HTTP status (0 when none).
    virtual void finished(int code, long status) = 0;
};

void submit(std::shared_ptr<Job> job);

} // namespace native::curlwork
