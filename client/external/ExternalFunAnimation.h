#pragma once

// The toolkit's animation and sprite-sheet caches: armature descriptions kept in the engine's armature
// cache (and remembered so that the hall can release them), animations placed on a node by name,
// spine skeletons, and batch loaders that load armatures (5 at a time) and sprite sheets (9 at a time)
// in the background so that a table or an arrival animation does not stall the main thread.
//
// Naming rule: an animation placed on a parent is its child named armature name + animation name.

#include "base/external/ExternalFunLayout.h"
#include "base/external/ExternalFunSheets.h"
#include "engine/Armature.h"
#include "engine/Math.h"
#include "engine/SkeletonAnimation.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace client {

// A creation request of the asynchronous armature queue.
struct ArmatureRequest {
    std::string file_path; // folder, ending in "/"
    std::string armName;
    std::weak_ptr<engine::Node> node; // the parent
    std::string animationName = "Animation1";
    std::optional<engine::Vec2> pos;
    std::function<void(const engine::Armature::Ptr&)> callback;
    std::optional<engine::Color3B> color;
    std::optional<int> opacity;
    std::optional<float> scale;
    std::optional<int> tag;
    int zorder = 0;
    bool isNotAdd = false; // create without adding to a parent
    std::string name;      // stored on the created armature
};

} // namespace client

namespace client::ExternalFun {

// State of this module (dropped when it unloads).
struct AnimationCaches {
    // Armature files loaded through the caches, in load order (a path loaded twice occurs twice).
    std::vector<std::string> armatureNameList;
    std::set<std::string> armatureNameAddList;
    // Per caller key: folder + name -> folder + name + ".png" (filled by newAnimationSpine, read by nothing).
    std::map<std::string, std::map<std::string, std::string>> spineResList;
};
AnimationCaches& animationCaches();
void resetAnimationCaches();

// The sheet loader the toolkit installs for the framework: see base/external/ExternalFunSheets.h.
using base::loadSpriteFrames;

// [description file, image file]
using SpriteSheet = std::pair<std::string, std::string>;

// Plays the animation on the parent's child named name + animation: a new armature of that name
// (its description must be loaded) when there is none or forceNew is set, else the child moved to the
// position. Placed at the position or the centre of the parent's content size. Null armature (and
// animation) when the parent is null or the armature cannot be made.
std::pair<engine::Armature::Ptr, engine::ArmatureAnimation*>
addArmatureWithCustomNode(const std::string& name, const std::shared_ptr<engine::Node>& parent,
                          const std::string& animation = "Animation1",
                          std::optional<engine::Vec2> position = {}, bool forceNew = false);
// The same for the spine skeleton path + ".json" / ".atlas" at scale 1 on track 0, looping unless once.
engine::SkeletonAnimation::Ptr addSpineWithCustomNode(const std::string& path,
                                                      const std::shared_ptr<engine::Node>& parent,
                                                      const std::string& animation = "animation",
                                                      std::optional<engine::Vec2> position = {},
                                                      bool once = false);

// A skeleton with its two operations; both return the skeleton.
struct SpineAnimation {
    engine::SkeletonAnimation::Ptr skeleton;
    SpineAnimation& playAnimation(const std::string& animation, int track = 0, bool loop = false);
    SpineAnimation& stopAnimation();
};
// folder + name + ".json" / ".atlas", recorded under the key in spineResList.
SpineAnimation newAnimationSpine(const std::string& key, const std::string& name, const std::string& folder,
                                 float scale = 1);

// Loads each existing file synchronously, in list order, and remembers it; missing files are skipped.
void addArmatureCache(const std::vector<std::string>& paths);

// An entry of addArmatureCacheNew: the armature format loads the file as addArmatureCache does; any
// other format whose file + ".json" and ".atlas" exist gets a skeleton in ani.
struct ArmatureCacheEntry {
    std::string format;
    std::string file;
    engine::SkeletonAnimation::Ptr ani;
};
inline constexpr const char* kArmatureFormat = "ExportJson";
void addArmatureCacheNew(std::vector<ArmatureCacheEntry>& entries);

// Removes every remembered description from the engine's cache and forgets them.
void removeArmatureCache();

// Loads the descriptions in the background, at most 5 at a time; done runs once all have finished
// (at once for an empty list). A remembered path whose file is gone counts as finished at once.
void addArmatureCacheAsync(std::vector<std::string> paths, std::function<void()> done);
// Loads the sheets in the background, at most 9 at a time; done runs once all have finished (at once
// for an empty list). A pair without a description counts as finished at once; a sheet that fails to
// load counts as finished.
void addSpriteFramesCacheAsync(std::vector<SpriteSheet> sheets, std::function<void()> done);

// The asynchronous armature queue's tables in yl, emptied.
void initExternalFun();
// Armature name -> sheet numbers (loadplistidx of yl).
void setCustomGameDefine(std::map<std::string, std::vector<int>> table);
// Creates the armature now when its description is loaded (and this is no retry); otherwise queues
// the request and, for the first request of a name, loads its sheets and description.
engine::Armature::Ptr addArmatureAsyncWithCustomNode(const ArmatureRequest& request, bool retry = false);
// Creates the pending requests of the first armature name whose description has loaded.
void updateAddingArmatureList();

// The logon backdrop (shared with the launcher's copy of the toolkit).
using base::addLogonLoadingArm;

} // namespace client::ExternalFun
