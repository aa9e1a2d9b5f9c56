/*
 * Builds the rules popup from its layout, plays the opening animation on the content node and
 * wires the close button to detach the popup. Creation yields null if the layout or its content
 * node is missing.
 */
#include "client/plaza/views/layer/plaza/RuleLayerEx.h"

#include "base/app/models/AppDF.h"
#include "base/logger.h"
#include "client/external/ExternalFunLayout.h"
#include "client/plaza/views/layer/plaza/PlazaWidgets.h"

namespace client {

RuleLayer::Ptr RuleLayer::create() {
    auto layer = std::make_shared<RuleLayer>();
    auto root = ExternalFun::loadCSB(base::appdf().csb_res[kLayoutKey], layer.get());
    if (!root) {
        return nullptr;
    }
    layer->node_item = root->getChildByName("node_item");
    if (!layer->node_item) {
        base::print{"RuleLayer: the layout has no node_item"};
        return nullptr;
    }
    ExternalFun::playOpenLayerAnimation(layer->node_item);
    // Weak, because the button belongs to the popup's own tree and a strong capture would keep it
    // alive.
    std::weak_ptr<RuleLayer> weak = layer;
    plaza::onPress(layer->node_item->getChildByName("btn_close"), [weak](engine::Widget*) {
        if (auto self = weak.lock()) {
            self->removeFromParent();
        }
    });
    return layer;
}

} // namespace client
