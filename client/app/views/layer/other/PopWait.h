#pragma once

#include "base/app/views/layer/other/PopWait.h"

#include <memory>
#include <optional>

namespace client {

// The client package's waiting layer: a full-screen layer that swallows every touch and holds, above
// everything, one loading overlay (LoadingLayer) made with the game kind and the pad flag. The first
// argument has no effect.
struct PopWait {
    static std::shared_ptr<base::PopWait> create(bool ignored = false, std::optional<int> kind = std::nullopt,
                                                 bool pad = false);
};

} // namespace client
