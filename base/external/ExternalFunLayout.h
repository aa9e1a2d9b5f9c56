#pragma once

// Layout loading and the pop-in animation of the toolkit: screens load their layout files sized to
// the window (loadCSB) or inside the design root (loadRootCSB), and popups open with
// playOpenLayerAnimation. The launcher package and the client package share this one implementation;
// the client's copy differs only in its log lines (PackageCopy::Client).

#include "base/PackageCopy.h"
#include "engine/Math.h"

#include <memory>
#include <optional>
#include <string>

namespace engine {
class ActionTimeline;
class Layout;
class Node;
} // namespace engine

namespace base {

// The layout file as a node sized to the window and laid out again, added to the parent when one is
// given. Null (with the loader's log line) when the file is missing or malformed.
std::shared_ptr<engine::Node> loadCSB(const std::string& file, engine::Node* parent = nullptr);

struct RootLayout {
    std::shared_ptr<engine::Layout> root;
    std::shared_ptr<engine::Node> node; // null when the file did not load
};

// A root layout of 1335 x 750 scaled by WIDTH / 1335 of appdf, added to the parent (at z when given),
// holding the layout file's node.
RootLayout loadRootCSB(const std::string& file, engine::Node* parent = nullptr, std::optional<int> z = {});
// The node sized to the window and laid out, inside a root layout of the window's size.
RootLayout loadRootBrnnCSB(const std::string& file, engine::Node* parent = nullptr,
                           PackageCopy copy = PackageCopy::Launcher);
// The timeline stored in the layout file (null when the file did not load).
std::shared_ptr<engine::ActionTimeline> loadTimeLine(const std::string& file,
                                                     PackageCopy copy = PackageCopy::Launcher);

// Scale 0.7, then an elastic ease-out (period 0.95) of a 0.5 s scale to g_scaleY of appdf.
void playOpenLayerAnimation(const std::shared_ptr<engine::Node>& node);

// A holder with "public/loadground.png" (turning 360 degrees every 2 s) and "public/loadicon.png",
// added to the node at the position (default: the node's centre).
std::shared_ptr<engine::Node> playSubLoading(const std::shared_ptr<engine::Node>& node,
                                             std::optional<engine::Vec2> position = {});

// The logon backdrop: a holder (anchor (0.5, 0), added to the scene at z when given) with
// "Logon/background_1.jpg" at the screen centre, scaled to the screen width when the screen is wider,
// the armature "denglujiemian" playing "Animation1" fitted to the screen, and a hidden button
// "Logon/guanw.png" that opens the page stored under "weburl" (the download page by default).
std::shared_ptr<engine::Node> addLogonLoadingArm(const std::shared_ptr<engine::Node>& scene,
                                                 std::optional<int> z = {});

} // namespace base
