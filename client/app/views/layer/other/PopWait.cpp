/*
 * Builds the base waiting layer around a LoadingLayer made from the kind and pad flag.
 */
#include "client/app/views/layer/other/PopWait.h"

#include "client/plaza/views/layer/plaza/LoadingLayer.h"

namespace client {

std::shared_ptr<base::PopWait> PopWait::create(bool /*ignored*/, std::optional<int> kind, bool pad) {
    return base::PopWait::createWithOverlay(LoadingLayer::create(kind, pad));
}

} // namespace client
