#pragma once

#include "engine/Node.h"

#include <optional>

namespace engine {

// The layout pass: walks the subtree below `root` parents first and gives every node that has percent
// placement (Node::layoutData) its position and content size as fractions of its parent's content size;
// list views then restack their items. The root itself is left as it is (its owner sizes it).
//
// Layout files set percent placement; loadCSB-style callers size the loaded root and then run this.
void doLayoutTree(Node& root);

// Percent placement of one node, applied by the pass; nullopt leaves that axis absolute.
void setPercentPosition(Node& node, std::optional<float> x, std::optional<float> y);
void setPercentSize(Node& node, std::optional<float> width, std::optional<float> height);

} // namespace engine
