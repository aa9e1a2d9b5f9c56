#pragma once

#include "client/plaza/views/layer/plaza/BindingLayer.h"

namespace client::BindingGiftLayer {

// The gift variant of the mobile-binding popup (module BindingGiftLayer): see BindingLayer.
inline constexpr const char* kModuleName = BindingLayer::kGiftModuleName;

inline BindingLayer::Ptr create(const std::shared_ptr<HallScene>& hall, std::optional<bool> flag = {}) {
    return BindingLayer::create(hall, BindingLayer::Variant::Gift, flag);
}

} // namespace client::BindingGiftLayer
