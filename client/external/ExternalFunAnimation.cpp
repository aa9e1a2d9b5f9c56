/*
 * Loads armature and spine animations, puts them on nodes and records what was loaded so it can be
 * removed again. The asynchronous loaders work in batches, and a batch starts when the one before
 * it has finished. A request for an armature that is not loaded waits under its name in
 * yl().armatureNameAddingList while its sheets and then its description load. Success sets a flag
 * in yl().armatureNameAsyncAddList, and updateAddingArmatureList, which has to be called
 * repeatedly, then makes the waiting armatures. A failed creation queues the request again and
 * reloads.
 */
#include "client/external/ExternalFunAnimation.h"

#include "base/app/models/AppDF.h"
#include "base/app/views/layer/other/Toast.h"
#include "base/external/ExternalFunFit.h"
#include "base/logger.h"
#include "client/plaza/models/yl.h"
#include "engine/ArmatureDataManager.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Sprite.h"

#include <algorithm>
#include <deque>
#include <stdexcept>

namespace client::ExternalFun {
namespace {

using base::print;

// These bound how many files one loader call has in flight; two calls running together each have
// their own batch.
constexpr size_t kArmatureBatch = 5;
constexpr size_t kSheetBatch = 9;

bool fileExists(const std::string& path) {
    return engine::FileUtils::getInstance().isFileExist(path);
}

// The list drives removal in removeArmatureCache and the set answers lookups, so both must change
// together.
void remember(const std::string& path) {
    auto& caches = animationCaches();
    caches.armatureNameList.push_back(path);
    caches.armatureNameAddList.insert(path);
}

// In the node's own coordinates, which is what a child's position needs.
engine::Vec2 centreOf(const engine::Node& node) {
    const engine::Size size = node.getContentSize();
    return {size.width / 2, size.height / 2};
}

// One call of a batch loader: the items not started yet, the count still to finish, the count of the
// running batch.
template <class Item>
struct BatchLoad {
    std::deque<Item> pending;
    size_t remaining = 0;
    size_t batch = 0;
    std::function<void()> done;
};

// Items are taken out and counted before any is started, because startItem may finish an item at
// once and re-enter through finishItem. Counting while starting would let the first such item
// bring the batch to zero and open the next one early. With a batch size of 5, 12 paths run as 5,
// 5 and 2.
template <class Item>
void startBatch(const std::shared_ptr<BatchLoad<Item>>& load, size_t batchSize,
                const std::function<void(const std::shared_ptr<BatchLoad<Item>>&, const Item&)>& startItem) {
    std::vector<Item> taken;
    while (!load->pending.empty() && taken.size() < batchSize) {
        taken.push_back(std::move(load->pending.front()));
        load->pending.pop_front();
    }
    load->batch = taken.size();
    for (const auto& item : taken) {
        startItem(load, item);
    }
}

// An item has finished: done once everything has, else the next batch once this one has.
template <class Item>
void finishItem(const std::shared_ptr<BatchLoad<Item>>& load, size_t batchSize,
                const std::function<void(const std::shared_ptr<BatchLoad<Item>>&, const Item&)>& startItem) {
    // Guards the unsigned count: a surplus finish would otherwise wrap it round, and done could
    // run again.
    if (load->remaining == 0) {
        return;
    }
    --load->remaining;
    if (load->batch > 0) {
        --load->batch;
    }
    if (load->remaining == 0) {
        if (load->done) {
            load->done();
        }
    } else if (load->batch == 0 && !load->pending.empty()) {
        startBatch(load, batchSize, startItem);
    }
}

// Step 5 of the queue: makes the requested armature. False when it cannot be made; the request is
// then queued again as a retry.
bool createRequested(const ArmatureRequest& request, engine::Armature::Ptr* made = nullptr) {
    try {
        auto armature = engine::Armature::create(request.armName);
        if (!armature) {
            // Thrown so that a missing description takes the same retry path as an exception from
            // the calls below.
            throw std::runtime_error("its description is not loaded");
        }
        armature->setName(request.name);
        // With isNotAdd set, the armature is just created and named; placing and playing it is
        // left to the callback.
        if (!request.isNotAdd) {
            if (auto parent = request.node.lock()) {
                parent->addChild(armature, request.zorder);
            }
            // Replaces the requested name with the same name-plus-animation form that
            // addArmatureWithCustomNode searches for.
            armature->setName(request.armName + request.animationName);
            if (request.scale) {
                armature->setScale(*request.scale);
            }
            if (request.tag) {
                armature->setTag(*request.tag);
            }
            if (request.pos) {
                armature->setPosition(*request.pos);
            }
            armature->play(request.animationName);
            // Opacity is applied together with a colour, and is full when none is given.
            if (request.color) {
                armature->setColor(*request.color);
                armature->setOpacity(request.opacity.value_or(255));
            }
        }
        if (request.callback) {
            request.callback(armature);
        }
        if (made) {
            *made = armature;
        }
        return true;
    } catch (const std::exception& e) {
        auto scene = engine::Director::getInstance().getRunningScene();
        base::showToast(scene.get(), "load " + request.armName + " failed " + e.what(), 2);
        // Cleared before queueing again, so that updateAddingArmatureList passes over this name
        // until the reload has succeeded.
        yl().armatureNameAsyncAddList[request.armName] = false;
        addArmatureAsyncWithCustomNode(request, true);
        return false;
    }
}

} // namespace

AnimationCaches& animationCaches() {
    static AnimationCaches caches;
    return caches;
}

// Forgets the records but unloads nothing; afterwards removeArmatureCache no longer knows the
// earlier paths.
void resetAnimationCaches() {
    animationCaches() = AnimationCaches{};
}

// Reuses the parent's child named name + animation, so asking twice for "boss" and "run" replays
// the one child "bossrun". forceNew adds another child under that same name. Without a parent or a
// loadable armature both results are null.
std::pair<engine::Armature::Ptr, engine::ArmatureAnimation*>
addArmatureWithCustomNode(const std::string& name, const std::shared_ptr<engine::Node>& parent,
                          const std::string& animation, std::optional<engine::Vec2> position, bool forceNew) {
    if (!parent) {
        return {nullptr, nullptr};
    }
    const std::string childName = name + animation;
    auto armature = parent->getChildByName<engine::Armature>(childName);
    if (!armature || forceNew) {
        armature = engine::Armature::create(name);
        if (!armature) {
            return {nullptr, nullptr};
        }
        armature->setName(childName);
        parent->addChild(armature);
    }
    // Applied to a reused child too, so a call without a position moves it back to the parent's
    // centre.
    armature->setPosition(position.value_or(centreOf(*parent)));
    armature->play(animation);
    return {armature, armature->getAnimation()};
}

// The spine counterpart: the child is found by path + animation, and path is given without an
// extension because .json and .atlas are appended here. Null when there is no parent or the
// skeleton cannot be made.
engine::SkeletonAnimation::Ptr addSpineWithCustomNode(const std::string& path,
                                                      const std::shared_ptr<engine::Node>& parent,
                                                      const std::string& animation,
                                                      std::optional<engine::Vec2> position, bool once) {
    if (!parent) {
        return nullptr;
    }
    const std::string childName = path + animation;
    auto skeleton = parent->getChildByName<engine::SkeletonAnimation>(childName);
    if (!skeleton) {
        skeleton = engine::SkeletonAnimation::createWithJsonFile(path + ".json", path + ".atlas", 1);
        if (!skeleton) {
            return nullptr;
        }
        skeleton->setName(childName);
        parent->addChild(skeleton);
    }
    skeleton->setPosition(position.value_or(centreOf(*parent)));
    skeleton->setAnimation(0, animation, !once);
    return skeleton;
}

// Does nothing when the skeleton could not be made, so chained calls need no check.
SpineAnimation& SpineAnimation::playAnimation(const std::string& animation, int track, bool loop) {
    if (skeleton) {
        // Back to the start of the animation on the track (the setup pose), then the new animation.
        skeleton->clearTrack(track);
        skeleton->setAnimation(track, animation, loop);
    }
    return *this;
}

SpineAnimation& SpineAnimation::stopAnimation() {
    if (skeleton) {
        skeleton->clearTracks();
    }
    return *this;
}

SpineAnimation newAnimationSpine(const std::string& key, const std::string& name, const std::string& folder,
                                 float scale) {
    // Folder and name are joined as they stand, so the folder must end in "/": "spine/" and "fish"
    // give spine/fish.json and spine/fish.atlas, with spine/fish.png recorded under the key.
    const std::string base = folder + name;
    animationCaches().spineResList[key][base] = base + ".png";
    return {engine::SkeletonAnimation::createWithJsonFile(base + ".json", base + ".atlas", scale)};
}

// Missing files are skipped without a record. A path given twice is listed twice.
void addArmatureCache(const std::vector<std::string>& paths) {
    auto& armatures = engine::ArmatureDataManager::getInstance();
    for (const auto& path : paths) {
        if (!fileExists(path)) {
            continue;
        }
        armatures.addArmatureFileInfo(path);
        remember(path);
    }
}

// Works in place: a spine entry receives its skeleton in ani if both of its files exist, and
// otherwise keeps the ani it had. Armature entries go through addArmatureCache and their ani is
// not touched.
void addArmatureCacheNew(std::vector<ArmatureCacheEntry>& entries) {
    for (auto& entry : entries) {
        if (entry.format == kArmatureFormat) {
            addArmatureCache({entry.file});
        } else if (fileExists(entry.file + ".json") && fileExists(entry.file + ".atlas")) {
            entry.ani =
                engine::SkeletonAnimation::createWithJsonFile(entry.file + ".json", entry.file + ".atlas");
        }
    }
}

void removeArmatureCache() {
    auto& armatures = engine::ArmatureDataManager::getInstance();
    auto& caches = animationCaches();
    for (const auto& path : caches.armatureNameList) {
        armatures.removeArmatureFileInfo(path);
    }
    caches.armatureNameList.clear();
    caches.armatureNameAddList.clear();
}

void addArmatureCacheAsync(std::vector<std::string> paths, std::function<void()> done) {
    print{"ExternalFun.addArmatureCacheAsync>>", paths.size()};
    // An empty list would never reach finishItem, so done has to be called here.
    if (paths.empty()) {
        if (done) {
            done();
        }
        return;
    }
    using Load = BatchLoad<std::string>;
    auto load = std::make_shared<Load>();
    load->pending.assign(paths.begin(), paths.end());
    load->remaining = paths.size();
    load->done = std::move(done);
    auto startItem =
        std::make_shared<std::function<void(const std::shared_ptr<Load>&, const std::string&)>>();
    // The function needs itself to start later batches. Holding itself strongly would be a cycle
    // that is never freed, so it keeps a weak reference, and the callbacks of running loads carry
    // the strong one that keeps it alive until the last file finishes.
    std::weak_ptr<std::function<void(const std::shared_ptr<Load>&, const std::string&)>> weakStart =
        startItem;
    *startItem = [weakStart](const std::shared_ptr<Load>& running, const std::string& path) {
        print{"addArmatureCacheAsync>>>", path};
        auto start = weakStart.lock();
        if (!start) {
            return;
        }
        if (animationCaches().armatureNameAddList.contains(path) && !fileExists(path)) {
            finishItem<std::string>(running, kArmatureBatch, *start);
            return;
        }
        engine::ArmatureDataManager::getInstance().addArmatureFileInfoAsync(
            path, [running, path, start](bool ok) {
                // A failed file is not recorded but still counts as finished, so done runs even
                // when some files fail.
                if (ok) {
                    remember(path);
                }
                finishItem<std::string>(running, kArmatureBatch, *start);
            });
    };
    startBatch<std::string>(load, kArmatureBatch, *startItem);
}

void addSpriteFramesCacheAsync(std::vector<SpriteSheet> sheets, std::function<void()> done) {
    print{"addSpriteFramesCacheAsync>>>>>>", sheets.size()};
    if (sheets.empty()) {
        if (done) {
            done();
        }
        return;
    }
    using Load = BatchLoad<SpriteSheet>;
    auto load = std::make_shared<Load>();
    load->pending.assign(sheets.begin(), sheets.end());
    load->remaining = sheets.size();
    load->done = std::move(done);
    auto startItem =
        std::make_shared<std::function<void(const std::shared_ptr<Load>&, const SpriteSheet&)>>();
    std::weak_ptr<std::function<void(const std::shared_ptr<Load>&, const SpriteSheet&)>> weakStart =
        startItem;
    *startItem = [weakStart](const std::shared_ptr<Load>& running, const SpriteSheet& sheet) {
        auto start = weakStart.lock();
        if (!start) {
            return;
        }
        auto finished = [running, start] {
            finishItem<SpriteSheet>(running, kSheetBatch, *start);
            print{"callback>>22222>>>>", running->remaining};
        };
        // A sheet without a plist path counts as finished at once, which keeps the totals right.
        if (sheet.first.empty()) {
            finished();
            return;
        }
        // The result is ignored, so a sheet that fails to load does not hold up the others or
        // done.
        base::loadSpriteFrames(sheet.first, sheet.second, [finished](bool) { finished(); });
    };
    startBatch<SpriteSheet>(load, kSheetBatch, *startItem);
}

// Drops the waiting requests, the loaded flags and the sheet numbers; a table given to
// setCustomGameDefine earlier must be given again.
void initExternalFun() {
    auto& table = yl();
    table.armatureNameAddingList.clear();
    table.armatureNameAsyncAddList.clear();
    table.loadplistidx.clear();
}

// Maps an armature name to the numbers of its sprite sheets; names not in it use sheet 0 alone.
void setCustomGameDefine(std::map<std::string, std::vector<int>> table) {
    yl().loadplistidx = std::move(table);
}

// Gives the armature at once when its data is already loaded. Otherwise the request is queued and
// the result is null, and the caller gets the armature later through the request's callback.
engine::Armature::Ptr addArmatureAsyncWithCustomNode(const ArmatureRequest& request, bool retry) {
    if (request.file_path.empty() || request.armName.empty()) {
        return nullptr;
    }
    auto& table = yl();
    if (engine::ArmatureDataManager::getInstance().getArmatureData(request.armName) && !retry) {
        engine::Armature::Ptr made;
        createRequested(request, &made);
        return made;
    }
    auto& pending = table.armatureNameAddingList[request.armName];
    // Read before the push below, which would make the queue non-empty in every case.
    const bool alreadyLoading = !pending.empty();
    pending.push_back(std::make_shared<ArmatureRequest>(request));
    // Later requests for a name join the load already under way. A retry goes on regardless, since
    // its purpose is to load again.
    if (alreadyLoading && !retry) {
        return nullptr;
    }
    std::vector<int> numbers{0};
    if (const auto it = table.loadplistidx.find(request.armName); it != table.loadplistidx.end()) {
        numbers = it->second;
    }
    std::vector<SpriteSheet> sheets;
    for (int n : numbers) {
        // With path "ani/", name "boss" and numbers {0, 1} this gives ani/boss0 and ani/boss1,
        // each with .plist and .png, while the description is ani/boss.ExportJson.
        const std::string stem = request.file_path + request.armName + std::to_string(n);
        sheets.emplace_back(stem + ".plist", stem + ".png");
    }
    const std::string description = request.file_path + request.armName + ".ExportJson";
    const std::string armName = request.armName;
    // The description is requested after the sheets are done, and the flag is set after that, so
    // no waiting armature is made before its sheets have been tried.
    addSpriteFramesCacheAsync(std::move(sheets), [description, armName] {
        engine::ArmatureDataManager::getInstance().addArmatureFileInfoAsync(description, [armName](bool ok) {
            if (ok) {
                yl().armatureNameAsyncAddList[armName] = true;
            }
        });
    });
    return nullptr;
}

// Finds the first name that has waiting requests and a set flag, and makes its armatures in the
// order they were requested.
void updateAddingArmatureList() {
    auto& table = yl();
    for (auto it = table.armatureNameAddingList.begin(); it != table.armatureNameAddingList.end(); ++it) {
        const auto loaded = table.armatureNameAsyncAddList.find(it->first);
        if (it->second.empty() || loaded == table.armatureNameAsyncAddList.end() || !loaded->second) {
            continue;
        }
        // Copied because the entry, and the iterator with it, may be erased below. The queue is
        // also looked up afresh on each pass, since a request's callback can queue more.
        const std::string name = it->first;
        while (true) {
            auto& pending = table.armatureNameAddingList[name];
            if (pending.empty()) {
                table.armatureNameAddingList.erase(name);
                break;
            }
            const auto request = pending.front();
            // Taken out before the attempt, because a failure puts a copy at the back of the queue
            // and the request would otherwise be there twice.
            pending.erase(pending.begin());
            if (!createRequested(*request)) {
                // The failure has cleared the flag and begun a reload, so the remaining requests
                // stay queued until that succeeds.
                break;
            }
        }
        // Leaving here is also what keeps the loop from advancing an iterator whose entry may be
        // gone.
        return; // one name per call
    }
}

} // namespace client::ExternalFun
