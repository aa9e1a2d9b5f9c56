/*
 * Resolves the images of a tick box when they are loaded and picks the ones to show when asked.
 * The two display getters combine the look reported by the base widget with the selected flag, so
 * no displayed image is stored and a change of state needs no refresh. A release inside flips the
 * flag first and tells the listener afterwards.
 */
#include "engine/CheckBox.h"

#include "engine/Guard.h"

namespace engine {

std::shared_ptr<CheckBox> CheckBox::create() {
    return std::make_shared<CheckBox>();
}

std::shared_ptr<CheckBox> CheckBox::create(const std::string& background, const std::string& cross,
                                           ImageSource source) {
    auto c = create();
    // The parameters interleave backgrounds and crosses: background, pressed background, cross,
    // disabled background, disabled cross. Only the first and third are named here.
    c->loadTextures(background, {}, cross, {}, {}, source);
    return c;
}

CheckBox::CheckBox() {
    setTouchEnabled(true);
}

void CheckBox::loadTextures(const std::string& background, const std::string& backgroundSelected,
                            const std::string& cross, const std::string& backgroundDisabled,
                            const std::string& crossDisabled, ImageSource source) {
    loadTextureBackGround(background, source);
    loadTextureBackGroundSelected(backgroundSelected, source);
    loadTextureFrontCross(cross, source);
    loadTextureBackGroundDisabled(backgroundDisabled, source);
    loadTextureFrontCrossDisabled(crossDisabled, source);
}

void CheckBox::loadTextureBackGround(const std::string& name, ImageSource source) {
    // The normal background is the one image that drives the size, so it must be resolved before
    // the size is adapted to it.
    background_ = resolveWidgetImage(name, source);
    adaptSizeToImage(background_.size());
}
void CheckBox::loadTextureBackGroundSelected(const std::string& name, ImageSource source) {
    backgroundSelected_ = resolveWidgetImage(name, source);
}
void CheckBox::loadTextureFrontCross(const std::string& name, ImageSource source) {
    cross_ = resolveWidgetImage(name, source);
}
void CheckBox::loadTextureBackGroundDisabled(const std::string& name, ImageSource source) {
    backgroundDisabled_ = resolveWidgetImage(name, source);
}
void CheckBox::loadTextureFrontCrossDisabled(const std::string& name, ImageSource source) {
    crossDisabled_ = resolveWidgetImage(name, source);
}

const WidgetImage& CheckBox::getDisplayedBackGround() const {
    switch (getLook()) {
    case Look::Disabled:
        // A form without an image falls back to the normal background.
        return backgroundDisabled_.empty() ? background_ : backgroundDisabled_;
    case Look::Highlighted:
        return backgroundSelected_.empty() ? background_ : backgroundSelected_;
    case Look::Normal:
        break;
    }
    return background_;
}

const WidgetImage* CheckBox::getDisplayedCross() const {
    // Null means that no cross is shown. Otherwise the pointer refers to a member of this box and
    // must not outlive it.
    if (!selected_) {
        return nullptr;
    }
    if (getLook() == Look::Disabled && !crossDisabled_.empty()) {
        return &crossDisabled_;
    }
    return &cross_;
}

void CheckBox::onReleasedInside() {
    selected_ = !selected_;
    if (callback_) {
        // The listener may call addEventListener and replace callback_ while it runs; the copy
        // keeps the running function alive.
        const Callback callback = callback_;
        const EventType type = selected_ ? EventType::Selected : EventType::Unselected;
        guarded("check box listener", [&] { callback(this, type); });
    }
}

Node::Ptr CheckBox::cloneSelf() const {
    auto c = std::make_shared<CheckBox>();
    // The listener is not among the copied members, so a clone needs its own addEventListener
    // call.
    c->copyWidgetState(*this);
    c->background_ = background_;
    c->backgroundSelected_ = backgroundSelected_;
    c->cross_ = cross_;
    c->backgroundDisabled_ = backgroundDisabled_;
    c->crossDisabled_ = crossDisabled_;
    c->selected_ = selected_;
    return c;
}

} // namespace engine
