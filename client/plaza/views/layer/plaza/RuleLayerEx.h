#pragma once

#include "engine/Scene.h"

#include <memory>

namespace client {

// The hall's rules popup (class RuleLayer of module RuleLayerEx): the rules layout
// "plaza/quindalo_rule.csb" (ruleLayer of appdf's layout table), whose "node_item" holds the rules and
// pops in, and whose close button "btn_close" removes the popup. Each opening makes a new popup; the
// layout's shade keeps touches from the hall beneath.
class RuleLayer : public engine::Layer {
public:
    using Ptr = std::shared_ptr<RuleLayer>;

    static constexpr const char* kModuleName = "client.plaza.views.layer.plaza.RuleLayerEx";
    static constexpr const char* kLayoutKey = "ruleLayer";

    // Null when the layout does not load.
    static Ptr create();

    std::shared_ptr<engine::Node> node_item;
};

} // namespace client
