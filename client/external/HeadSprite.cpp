/*
 * Draws a player's head from a built-in face, a custom image or a social-network picture, with an
 * optional member frame and tap reporting. An image is sought first in the sprite frame cache,
 * then in the user's face folder, then on the network, while a built-in face is shown. loadModule
 * must run first: it loads the faces and turns the native download and resize callbacks into
 * custom events, which a waiting head matches by file name or path. A finished image is held in
 * the shared frame map for later heads.
 */
#include "client/external/HeadSprite.h"

#include "base/NumberText.h"
#include "base/app/models/AppDF.h"
#include "base/external/ExternalFun.h"
#include "base/logger.h"
#include "client/app/views/layer/other/Toast.h"
#include "client/external/ExternalFunFiles.h"
#include "client/external/ExternalFunSound.h"
#include "client/external/Utils.h"
#include "client/external/platform/MultiPlatform.h"
#include "client/plaza/models/ClientUserItem.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "engine/ClippingNode.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/FileUtils.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"
#include "native/Callbacks.h"
#include "native/CurlAsset.h"
#include "native/Image.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <map>

namespace client {

namespace {

using Json = nlohmann::json;
namespace fields = client::json;

// Sent when the record carries no machine id.
constexpr const char* kDefaultMachineId = "C439093F009CBDB4C637945326608B16";
constexpr const char* kDefaultClientIp = "192.168.1.1";
constexpr float kFrameScale = 0.72f;
constexpr int kFrameZOrder = 1;

engine::EventDispatcher& dispatcher() {
    return engine::Director::getInstance().getEventDispatcher();
}

// The frames of fetched head images, by file name, held (and retained) until replaced.
std::map<std::string, engine::SpriteFramePtr>& heldFrames() {
    static std::map<std::string, engine::SpriteFramePtr> frames;
    return frames;
}

// Gives up the frame the head code holds under the name: it leaves the frame cache.
void releaseHeldFrame(const std::string& nameRef) {
    const std::string name = nameRef; // the caller may pass a key of the map itself
    auto& held = heldFrames();
    auto it = held.find(name);
    if (it == held.end()) {
        return;
    }
    it->second->release();
    held.erase(it);
    engine::SpriteFrameCache::getInstance().removeSpriteFrameByName(name);
}

// The old frame under this name has to go first: otherwise its retain would never be given back
// once the map entry is overwritten. The new frame is then reachable in two places, the map that
// owns the retain and the frame cache that haveCacheOrLocalFile asks.
void holdFrame(const std::string& name, const engine::SpriteFramePtr& frame) {
    releaseHeldFrame(name);
    frame->retain();
    heldFrames()[name] = frame;
    engine::SpriteFrameCache::getInstance().addSpriteFrame(frame, name);
}

std::string httpBase() {
    std::string base = base::appdf().HTTP_URL;
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    return base;
}

// User 12 with custom image 34 gets 12_custom_34.qv. Because the image id is part of the name, a
// changed picture misses both the frame cache and the folder and is fetched anew.
std::string customFileName(uint32_t userId, uint32_t customId) {
    return std::to_string(userId) + "_custom_" + std::to_string(customId) + ".qv";
}

// A name of a file directly inside a head folder: no folder part, nothing that leaves the folder.
bool isPlainFileName(const std::string& name) {
    return engine::FileUtils::isSafeRelativePath(name) && name.find('/') == std::string::npos;
}

// Guards the deletion in loadModule. The path must be longer than the face root, start with it and
// continue with a part that isSafeRelativePath accepts, so the root folder itself gives false.
bool isUnderFaceFolder(const std::string& path) {
    const std::string root = engine::FileUtils::getInstance().getWritablePath() + "face/";
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
           engine::FileUtils::isSafeRelativePath(path.substr(root.size()));
}

void deleteHeadFile(const std::string& path) {
    engine::FileUtils::getInstance().removeFile(path);
    ExternalFun::forgetFileIsExit(path);
}

// Deletes every file the folder's index names except `keep`, and gives up their frames. A missing index,
// or one that is not a JSON list or object, deletes nothing; a name that would leave the folder is
// refused.
void dropIndexedFilesExcept(const std::string& folder, const std::string& keep) {
    auto& files = engine::FileUtils::getInstance();
    const std::string indexPath = folder + HeadSprite::kIndexFile;
    if (!files.isFileExist(indexPath)) {
        return;
    }
    // Parsing without exceptions gives a discarded value for broken text, which is neither array
    // nor object and so ends in the return below.
    const Json index = Json::parse(files.getStringFromFile(indexPath), nullptr, false);
    if (!index.is_array() && !index.is_object()) {
        return;
    }
    for (const auto& entry : index) {
        if (!entry.is_string()) {
            continue;
        }
        const auto name = entry.get<std::string>();
        if (name == keep) {
            continue;
        }
        if (!isPlainFileName(name)) {
            base::print{"face index names a file outside its folder; refused"};
            continue;
        }
        deleteHeadFile(folder + name);
        releaseHeldFrame(name);
    }
}

// The index is replaced as a whole, so it names just the one file that was fetched last, for
// example ["12_custom_34.qv"]. dropIndexedFilesExcept reads it when the user's next picture is
// needed.
void writeIndex(const std::string& folder, const std::string& name) {
    if (!engine::FileUtils::getInstance().writeStringToFile(Json::array({name}).dump(),
                                                            folder + HeadSprite::kIndexFile)) {
        base::print{"face index could not be written"};
    }
}

// A sprite of the image file as it is on disk now (a file replaced in place is read again).
engine::Sprite::Ptr spriteFromFile(const std::string& path) {
    engine::TextureCache::getInstance().removeTextureForKey(path);
    auto texture = engine::TextureCache::getInstance().tryAddImage(path);
    if (!texture) {
        return nullptr;
    }
    return engine::Sprite::createWithTexture(texture);
}

// Scales evenly by width alone: a 200 wide image in a 100 wide head gets 0.5, and its height
// follows. A zero width leaves the scale untouched, as there is nothing to divide by.
void scaleToSize(engine::Node& node, float size) {
    const float width = node.getContentSize().width;
    if (width > 0) {
        node.setScale(size / width);
    }
}

// A custom listener whose callback sees the head while it lives; once the head is gone the listener
// takes itself out at its next event.
template <class Fn>
std::shared_ptr<engine::EventListenerCustom> headListener(const std::string& event,
                                                          const std::shared_ptr<HeadSprite>& head, Fn fn) {
    // The callback must be able to remove its own listener, which does not exist yet while the
    // lambda is built, so a shared slot is captured and filled afterwards. The slot is weak, since
    // the listener owns the callback and a strong pointer would keep it alive through itself.
    auto self = std::make_shared<std::weak_ptr<engine::EventListenerCustom>>();
    std::weak_ptr<HeadSprite> weak = head;
    auto listener = dispatcher().addCustomListener(
        event,
        [weak, self, fn = std::move(fn)](const engine::EventCustom& e) {
            auto h = weak.lock();
            if (!h) {
                if (auto l = self->lock()) {
                    dispatcher().removeEventListener(l);
                }
                return;
            }
            fn(*h, e.getData());
        },
        1);
    *self = listener;
    return listener;
}

void dropListener(const std::shared_ptr<engine::EventListener>& listener) {
    if (listener) {
        dispatcher().removeEventListener(listener);
    }
}

} // namespace

// ---- Records ----------------------------------------------------------------------------------------

HeadRecord HeadRecord::of(const GlobalUserItemTable& user) {
    HeadRecord r;
    r.dwUserID = user.dwUserID;
    r.dwCustomID = user.dwCustomID;
    r.db_dwCustomID = user.db_dwCustomID;
    r.wFaceID = user.wFaceID;
    r.cbMemberOrder = user.cbMemberOrder;
    r.bThirdPartyLogin = user.bThirdPartyLogin;
    r.szThirdPartyUrl = user.szThirdPartyUrl;
    r.szMachine = user.szMachine;
    return r;
}

HeadRecord HeadRecord::of(const ClientUserItem& user) {
    HeadRecord r;
    r.dwUserID = user.dwUserID;
    r.dwCustomID = user.dwCustomID;
    r.wFaceID = user.wFaceID;
    r.cbMemberOrder = user.cbMemberOrder;
    return r;
}

// Gives create a record with plain numbers: absent user, custom image and member values become 0,
// and a face id of 200 or more becomes 0 while 199 passes. The other fields stay as they came.
HeadRecord HeadSprite::checkData(const std::optional<HeadRecord>& record) {
    HeadRecord r = record.value_or(HeadRecord{});
    r.dwUserID = r.dwUserID.value_or(0);
    r.dwCustomID = r.dwCustomID.value_or(0);
    if (r.wFaceID > 199) {
        r.wFaceID = 0;
    }
    r.cbMemberOrder = r.cbMemberOrder.value_or(0);
    return r;
}

// ---- Module -----------------------------------------------------------------------------------------

void HeadSprite::loadAllHeadFrame() {
    auto& frames = engine::SpriteFrameCache::getInstance();
    for (const char* sheet : kFaceSheets) {
        if (frames.isSpriteFramesWithFileLoaded(sheet) || !frames.addSpriteFrames(sheet)) {
            continue;
        }
        // The frame names are read from the sheet's own frames dictionary, and each one is
        // retained so that removeUnusedSpriteFrames in unloadAllHead leaves the built-in faces in
        // place.
        const auto plist = engine::FileUtils::getInstance().readPlist(sheet);
        const auto it = plist.find("frames");
        if (it == plist.end() || !it->second.asDict()) {
            continue;
        }
        for (const auto& [name, value] : *it->second.asDict()) {
            frames.retainSpriteFrame(name);
        }
    }
}

// Frames go before textures because a frame holds its texture; in the other order a texture would
// still count as used by a frame about to be removed.
void HeadSprite::unloadAllHead() {
    engine::SpriteFrameCache::getInstance().removeUnusedSpriteFrames();
    engine::TextureCache::getInstance().removeUnusedTextures();
}

void HeadSprite::loadModule() {
    // Native reports arrive here once for the whole module and are passed on as events, since
    // several heads may be waiting. The JSON keys code, filename, oldpath and newpath must stay in
    // step with the listeners in downloadFace and reSizeGivenFile.
    native::registerCallback(native::kFaceDownloadListener,
                             std::function<void(int64_t, std::string, std::string)>(
                                 [](int64_t code, const std::string& msg, const std::string& file) {
                                     base::PostCustomEvent(
                                         kDownloadEvent,
                                         Json{{"code", code}, {"msg", msg}, {"filename", file}}, nullptr);
                                 }));
    native::registerCallback(
        native::kFaceResizeListener,
        std::function<void(std::string, std::string)>([](const std::string& oldPath,
                                                         const std::string& newPath) {
            // A head file that cannot be made into an image is of no use: it goes, so that the next head
            // of that user fetches it again instead of trying the same file for the rest of the run.
            if (newPath.empty() && isUnderFaceFolder(oldPath)) {
                base::print{"face image unreadable; removed"};
                deleteHeadFile(oldPath);
            }
            base::PostCustomEvent(kResizeEvent, Json{{"oldpath", oldPath}, {"newpath", newPath}}, nullptr);
        }));
    loadAllHeadFrame();
}

void HeadSprite::unloadModule() {
    native::unregisterCallback(native::kFaceDownloadListener);
    native::unregisterCallback(native::kFaceResizeListener);
    // releaseHeldFrame erases from this map, so the loop takes the first entry anew each time
    // instead of iterating over a map that changes.
    while (!heldFrames().empty()) {
        releaseHeldFrame(heldFrames().begin()->first);
    }
}

std::string HeadSprite::faceFolder(uint32_t userId) {
    return engine::FileUtils::getInstance().getWritablePath() + "face/" + std::to_string(userId) + "/";
}

// Turns an address into a file name by leaving out the eight characters listed: a.b/c_d?x=1
// becomes abcdx=1. Other characters pass through, so getHeadSprite still checks the result.
std::string HeadSprite::pictureName(const std::string& url) {
    std::string name;
    for (char c : url) {
        switch (c) {
        case '/':
        case '.':
        case ':':
        case '+':
        case '-':
        case '?':
        case '_':
        case '&':
            break;
        default:
            name += c;
        }
    }
    return name;
}

// ---- Building ---------------------------------------------------------------------------------------

HeadSprite::Ptr HeadSprite::create(int mode, std::optional<HeadRecord> record, float size,
                                   const std::string& stencil, const std::string& /*background*/,
                                   bool showThird) {
    // The image path needs shared_from_this, so the setup happens here, on an object already owned
    // by a shared pointer, and not in a constructor.
    auto head = std::make_shared<HeadSprite>();
    head->mode_ = mode == CLIP ? CLIP : NORMAL;
    head->m_headSize = size;
    head->setContentSize({size, size});
    head->stencil_ = stencil.empty() ? kDefaultStencil : stencil;
    // While this is set, updateHeadByFrame does not place the sprite. initHeadSprite may still
    // replace it with a built-in face, and a sprite already added as a child would then stay
    // behind that face.
    head->building_ = true;
    auto sprite = head->initHeadSprite(checkData(record), showThird);
    head->building_ = false;
    if (sprite) {
        head->m_spRender = sprite;
        head->placeRender();
    }
    return head;
}

// Keeps the record, which enableHeadFrame needs, then prefers an image that is ready now. Without
// one it falls back to a built-in face: ids 1 to 7 are passed on, and 8, for example, is turned
// into 0 before checkFaceid sees it. An image that arrives later replaces the face through
// updateHeadByFrame. The result is null if the face frame is not loaded.
engine::Sprite::Ptr HeadSprite::initHeadSprite(const HeadRecord& record, bool showThird) {
    m_useritem = record;
    const int face =
        ExternalFun::checkFaceid(record.wFaceID >= 1 && record.wFaceID <= 7 ? record.wFaceID : 0);
    if (auto sprite = getHeadSprite(record, showThird)) {
        return sprite;
    }
    auto frame = engine::SpriteFrameCache::getInstance().getSpriteFrame(fmt::format("Avatar{}.png", face));
    m_spRender = frame ? engine::Sprite::createWithSpriteFrame(frame) : nullptr;
    return m_spRender;
}

// Can be called again after a frame change: the scale is worked out anew because the new image may
// have another width, while a sprite that already has a parent keeps its position and layer.
void HeadSprite::placeRender() {
    if (!m_spRender) {
        return;
    }
    scaleToSize(*m_spRender, m_headSize);
    if (m_spRender->getParent()) {
        return;
    }
    const engine::Vec2 centre{m_headSize / 2, m_headSize / 2};
    m_spRender->setPosition(centre);
    if (mode_ == NORMAL) {
        addChild(m_spRender, 1);
        return;
    }
    // The clipping node is built once, on first need. In a 100 wide head it sits at (50, 50) with
    // a centred anchor and the same size, so its origin falls on the head's own, and the centre
    // position set above is right inside it too.
    if (!clip_) {
        auto stencil = engine::Sprite::create(stencil_);
        scaleToSize(*stencil, m_headSize);
        stencil->setPosition(centre);
        auto clip = engine::ClippingNode::create(stencil);
        clip->setAlphaThreshold(0);
        clip->setContentSize({m_headSize, m_headSize});
        clip->setAnchorPoint({0.5f, 0.5f});
        clip->setPosition(centre);
        addChild(clip, 1);
        clip_ = clip;
    }
    clip_->addChild(m_spRender);
}

void HeadSprite::updateHeadByFrame(const engine::SpriteFramePtr& frame) {
    if (!frame) {
        return;
    }
    if (!m_spRender) {
        m_spRender = engine::Sprite::createWithSpriteFrame(frame);
    } else {
        m_spRender->setSpriteFrame(frame);
    }
    if (!building_) {
        placeRender();
    }
}

void HeadSprite::showFaceFrame(int faceIndex) {
    if (auto frame =
            engine::SpriteFrameCache::getInstance().getSpriteFrame(fmt::format("Avatar{}.png", faceIndex))) {
        updateHeadByFrame(frame);
    }
}

void HeadSprite::updateHead(const std::optional<HeadRecord>& record) {
    if (!record) {
        return;
    }
    m_useritem = *record;
    const int face =
        ExternalFun::checkFaceid(record->wFaceID < 0 || record->wFaceID > 9 ? 1 : record->wFaceID);
    // A custom head shows this user's face until its image is there (a cached image replaces it at
    // once), never the image of the user the head showed before.
    showFaceFrame(face);
    if (record->dwCustomID && *record->dwCustomID != 0) {
        CacheResult cached;
        customHead(*record, cached);
    }
}

// ---- Image heads ------------------------------------------------------------------------------------

HeadSprite::CacheResult HeadSprite::haveCacheOrLocalFile(const std::string& folder,
                                                         const std::string& fileName, bool upload,
                                                         const HeadRecord& record) {
    if (auto frame = engine::SpriteFrameCache::getInstance().getSpriteFrame(fileName)) {
        updateHeadByFrame(frame);
        return {true, m_spRender};
    }
    // For a file on disk, found is true although the picture is not ready: the resize reports by
    // event. The sprite handed back is the one shown until then, which is null while the head is
    // still being built.
    if (ExternalFun::checkFileIsExit(folder + fileName)) {
        reSizeGivenFile(folder + fileName, fileName, upload, record);
        return {true, m_spRender};
    }
    return {};
}

// Requires a record with a custom id; both callers check for a non-zero one. If neither cache nor
// folder has the image, the files of the user's earlier pictures are deleted and the download
// starts. Its end writes the new index and hands the file to the resize step.
void HeadSprite::customHead(const HeadRecord& record, CacheResult& cached) {
    const uint32_t userId = record.dwUserID.value_or(0);
    const std::string name = customFileName(userId, *record.dwCustomID);
    const std::string folder = faceFolder(userId);
    cached = haveCacheOrLocalFile(folder, name, false, record);
    if (cached.found) {
        return;
    }
    dropIndexedFilesExcept(folder, name);
    const std::string url = httpBase() + "/WS/UserFace.ashx?customid=" + std::to_string(*record.dwCustomID);
    std::weak_ptr<HeadSprite> weak = std::static_pointer_cast<HeadSprite>(shared_from_this());
    downloadFace(url, folder, name, [weak, folder, name, record](const std::string&) {
        writeIndex(folder, name);
        if (auto head = weak.lock()) {
            head->reSizeGivenFile(folder + name, name, false, record);
        }
    });
}

// Picks the image source in a fixed order. A non-zero custom id wins; otherwise a non-zero
// db_dwCustomID rules the social-network picture out, as does a missing login flag or address.
// Null means that there is no image to hand back now, and initHeadSprite then uses a built-in
// face.
engine::Sprite::Ptr HeadSprite::getHeadSprite(const HeadRecord& record, bool showThird) {
    if (record.dwCustomID && *record.dwCustomID != 0) {
        CacheResult cached;
        customHead(record, cached);
        return cached.sprite;
    }
    const bool serverHead = record.db_dwCustomID && *record.db_dwCustomID != 0;
    if (serverHead || !record.bThirdPartyLogin || record.szThirdPartyUrl.empty()) {
        return nullptr;
    }
    const uint32_t userId = record.dwUserID.value_or(0);
    const std::string name = pictureName(record.szThirdPartyUrl) + ".png";
    if (!isPlainFileName(name)) {
        base::print{"social-network picture address gives no usable file name; refused"};
        return nullptr;
    }
    const std::string folder = faceFolder(userId);
    // False means no upload: a picture already in the cache or folder is just shown, and only a
    // fresh download below is passed on with true.
    auto cached = haveCacheOrLocalFile(folder, name, false, record);
    if (cached.found) {
        return showThird ? cached.sprite : nullptr;
    }
    dropIndexedFilesExcept(folder, name);
    std::weak_ptr<HeadSprite> weak = std::static_pointer_cast<HeadSprite>(shared_from_this());
    downloadFace(record.szThirdPartyUrl, folder, name, [weak, folder, name, record](const std::string&) {
        writeIndex(folder, name);
        if (auto head = weak.lock()) {
            head->reSizeGivenFile(folder + name, name, true, record);
        }
    });
    return nullptr;
}

void HeadSprite::downloadFace(const std::string& url, const std::string& folder, const std::string& fileName,
                              std::function<void(const std::string& fileName)> done) {
    auto downloader = native::CurlAsset::createDownloader(native::kFaceDownloadListener, url);
    auto& files = engine::FileUtils::getInstance();
    if (!files.isDirectoryExist(folder)) {
        files.createDirectory(folder);
    }
    // A head waits for one download at a time; a newer request replaces the older wait. The new
    // listener is in place before downloadFile starts, so an early report is not lost.
    dropListener(m_downListener);
    auto self = std::static_pointer_cast<HeadSprite>(shared_from_this());
    m_downListener = headListener(
        kDownloadEvent, self, [fileName, done = std::move(done)](HeadSprite& head, const Json& data) {
            const auto code = fields::integer(data, "code", std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max());
            const auto it = data.find("filename");
            if (code != 0 || it == data.end() || !it->is_string() || it->get<std::string>() != fileName) {
                return;
            }
            // The file this head waited for is here; later reports of it
            // (another head's download of the same file) are not for it.
            const auto arrived = done;
            const auto name = fileName;
            // Removing the listener may destroy this very lambda with its captures, hence the two
            // copies taken above; nothing captured may be used after this line.
            dropListener(head.m_downListener);
            head.m_downListener = nullptr;
            arrived(name);
        });
    downloader->downloadFile(folder, fileName);
}

void HeadSprite::reSizeGivenFile(const std::string& path, const std::string& fileName, bool upload,
                                 const HeadRecord& record) {
    native::reSizeGivenFile(path, path, native::kFaceResizeListener, kResizeSize);
    dropListener(m_resizeListener);
    auto self = std::static_pointer_cast<HeadSprite>(shared_from_this());
    m_resizeListener = headListener(kResizeEvent, self,
                                    [path, fileName, upload, record](HeadSprite& head, const Json& data) {
                                        const auto oldPath = fields::text(data, "oldpath");
                                        const auto newPath = fields::text(data, "newpath");
                                        // A failed resize reports an empty new path, which never
                                        // equals this one, so the head keeps the face it shows.
                                        if (!oldPath || !newPath || *newPath != path) {
                                            return;
                                        }
                                        auto sprite = spriteFromFile(path);
                                        if (!sprite) {
                                            return;
                                        }
                                        auto frame = sprite->getSpriteFrame();
                                        // Held under the bare file name, the key
                                        // haveCacheOrLocalFile looks for, so the next head with
                                        // this file skips disk and resize.
                                        holdFrame(fileName, frame);
                                        head.updateHeadByFrame(frame);
                                        if (upload) {
                                            head.uploadFace(path, record);
                                        }
                                    });
}

// Shows or hands over a file without the resize and index steps. An empty fn is replaced by a
// default that shows the image while the head lives. The name is checked before disk or network is
// touched. A file already there calls back at once, inside this call; otherwise downloadFace calls
// back later.
void HeadSprite::downloadFace2(const std::string& url, const std::string& folder, const std::string& fileName,
                               std::function<void(const std::string& fileName)> fn) {
    std::weak_ptr<HeadSprite> weak = std::static_pointer_cast<HeadSprite>(shared_from_this());
    std::function<void(const std::string&)> callback = std::move(fn);
    if (!callback) {
        callback = [weak, folder](const std::string& name) {
            auto head = weak.lock();
            if (!head) {
                return;
            }
            if (auto sprite = spriteFromFile(folder + name)) {
                head->updateHeadByFrame(sprite->getSpriteFrame());
            }
        };
    }
    if (!isPlainFileName(fileName)) {
        base::print{"head file name leaves its folder; refused"};
        return;
    }
    if (ExternalFun::checkFileIsExit(folder + fileName)) {
        callback(fileName);
        return;
    }
    downloadFace(url, folder, fileName, std::move(callback));
}

// ---- Upload -----------------------------------------------------------------------------------------

void HeadSprite::uploadFace(const std::string& path, const HeadRecord& record) {
    auto uploader =
        native::CurlAsset::createUploader(httpBase() + "/WS/Account.ashx?action=uploadface", path);
    if (!uploader) {
        return;
    }
    auto& user = GlobalUserItem();
    // One time value serves both the form field and the signature; reading the clock twice could
    // sign another time than the one sent.
    const double time = base::currentTime() - user.LogonTime;
    std::string clientIp = MultiPlatform::getInstance().getClientIpAdress();
    if (clientIp.empty()) {
        clientIp = kDefaultClientIp;
    }
    uploader->addToFileForm("file", path, "image/png");
    uploader->addToForm("userID", std::to_string(record.dwUserID.value_or(0)));
    uploader->addToForm("time", base::numberToText(time));
    uploader->addToForm("clientIP", clientIp);
    uploader->addToForm("machineID", record.szMachine.value_or(kDefaultMachineId));
    const auto signature = user.getSignature(time);
    if (!signature || uploader->addToForm("signature", *signature) != 0) {
        return;
    }
    uploader->uploadFile([](int /*code*/, long /*status*/, const std::string& replyText) {
        const Json reply = Json::parse(replyText, nullptr, false);
        if (!reply.is_object()) {
            return;
        }
        // A refusal is a JSON object too: only a reply with code 0 tells that the picture was taken.
        if (fields::integer(reply, "code", std::numeric_limits<int>::min(),
                            std::numeric_limits<int>::max()) != 0) {
            base::print{"head upload refused"};
            return;
        }
        showToast(engine::Director::getInstance().getRunningScene().get(),
                  yl().getLanguage("upload_completed"));
        Utils::getCustomid([](bool ok, const Json& value) {
            if (!ok || !value.is_object() ||
                fields::integer(value, "code", std::numeric_limits<int>::min(),
                                std::numeric_limits<int>::max()) != 0) {
                return;
            }
            const auto data = value.find("data");
            if (data == value.end() || !data->is_object()) {
                return;
            }
            const auto id = fields::integer(*data, "customid", 0, std::numeric_limits<uint32_t>::max());
            if (!id) {
                return;
            }
            // With a non-zero id in both fields, a record made from this user takes the custom
            // image branch of getHeadSprite, so the social-network picture is no longer fetched or
            // uploaded for it.
            GlobalUserItem().db_dwCustomID = static_cast<uint32_t>(*id);
            GlobalUserItem().dwCustomID = static_cast<uint32_t>(*id);
        });
    });
}

// ---- Member frame -----------------------------------------------------------------------------------

void HeadSprite::enableHeadFrame(bool enable, const std::optional<HeadFrameParam>& param) {
    if (!m_useritem) {
        return;
    }
    m_bFrameEnable = enable;
    if (!enable || GlobalUserItem().isAntiCheatValid(m_useritem->dwUserID.value_or(0))) {
        if (m_spFrame) {
            m_spFrame->removeFromParent();
            m_spFrame = nullptr;
        }
        return;
    }
    m_tabFrameParam = param.value_or(HeadFrameParam{});
    // Member order 3 gives sp_frame_3_0.png unless the parameters name a file.
    const std::string file = m_tabFrameParam._framefile.value_or(
        fmt::format("sp_frame_{}_0.png", m_useritem->cbMemberOrder.value_or(0)));
    if (auto frame = updateHeadFrame(file, m_tabFrameParam._scaleRate.value_or(kFrameScale))) {
        frame->setLocalZOrder(m_tabFrameParam._zorder.value_or(kFrameZOrder));
    }
}

// Looks for a loaded sprite frame first and then for an image file; if both fail it returns null
// and a frame shown before stays. m_tabFrameParam must be set by then, because position and layer
// of a new sprite come from it: with the default of 0.5 each, a 100 wide head puts the frame at
// (50, 50).
engine::Sprite::Ptr HeadSprite::updateHeadFrame(const std::string& frameFile, float scale) {
    auto frame = engine::SpriteFrameCache::getInstance().getSpriteFrame(frameFile);
    if (!frame) {
        if (auto texture = engine::TextureCache::getInstance().tryAddImage(frameFile)) {
            frame = engine::SpriteFrame::createWithTexture(texture);
        }
    }
    if (!frame) {
        return nullptr;
    }
    if (!m_spFrame) {
        const engine::Vec2 per = m_tabFrameParam._posPer.value_or(engine::Vec2{0.5f, 0.5f});
        m_spFrame = engine::Sprite::createWithSpriteFrame(frame);
        m_spFrame->setPosition({per.x * m_headSize, per.y * m_headSize});
        addChild(m_spFrame, m_tabFrameParam._zorder.value_or(kFrameZOrder));
    } else {
        m_spFrame->setSpriteFrame(frame);
    }
    m_spFrame->setScale(scale);
    return m_spFrame;
}

// ---- Taps and life cycle ----------------------------------------------------------------------------

bool HeadSprite::isAncestorVisible() const {
    return isVisibleInTree();
}

void HeadSprite::registerTouch() {
    dropListener(listener);
    listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(false);
    std::weak_ptr<HeadSprite> weak = std::static_pointer_cast<HeadSprite>(shared_from_this());
    listener->onTouchBegan = [weak](const engine::Touch&) {
        auto head = weak.lock();
        // The position is not tested at the start; the touch is followed from anywhere and counts
        // if it ends on the head.
        return head && head->m_bEnable && head->isAncestorVisible();
    };
    listener->onTouchEnded = [weak](const engine::Touch& touch) {
        auto head = weak.lock();
        if (head && head->hitTest(touch.getLocation()) && head->m_fun) {
            // Copied because the function may call registerInfoPop, which would replace m_fun
            // while it is still running.
            auto fn = head->m_fun;
            fn();
        }
    };
    dispatcher().addEventListenerWithSceneGraphPriority(listener, this);
}

// Also gives up a pending download or resize, so no image event reaches the head afterwards. The
// pointers are cleared because an empty listener tells registerInfoPop and onEnterTransitionFinish
// to register again.
void HeadSprite::removeListeners() {
    dropListener(listener);
    dropListener(m_downListener);
    dropListener(m_resizeListener);
    listener = nullptr;
    m_downListener = nullptr;
    m_resizeListener = nullptr;
}

void HeadSprite::registerInfoPop(bool enable, std::function<void()> fn) {
    m_bEnable = enable;
    m_fun = std::move(fn);
    if (!enable) {
        removeListeners();
        return;
    }
    if (!listener) {
        registerTouch();
    }
}

void HeadSprite::onExit() {
    removeListeners();
}

// onExit drops the touch listener but leaves m_bEnable, so a head that comes back to the scene
// reports taps again. The listener test keeps one that was registered in the meantime from being
// doubled.
void HeadSprite::onEnterTransitionFinish() {
    if (m_bEnable && !listener) {
        registerTouch();
    }
}

} // namespace client
