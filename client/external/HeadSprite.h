#pragma once

#include "engine/Math.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class Node;
class EventListenerCustom;
class EventListenerTouchOneByOne;
} // namespace engine

namespace client {

struct GlobalUserItemTable;
struct ClientUserItem;

// The fields of a user record that a head reads. Made from the logged-on user (the only record with
// the social-network fields) or from a user of a game room.
struct HeadRecord {
    std::optional<uint32_t> dwUserID;
    std::optional<uint32_t> dwCustomID;    // custom head id; 0 = none
    std::optional<uint32_t> db_dwCustomID; // the custom head id the server knows for the logged-on user
    int wFaceID = 0;                       // system face index
    std::optional<int> cbMemberOrder;
    bool bThirdPartyLogin = false;
    std::string szThirdPartyUrl;
    std::optional<std::string> szMachine;

    static HeadRecord of(const GlobalUserItemTable& user);
    static HeadRecord of(const ClientUserItem& user);
};

// Settings of the member frame; a field left unset takes its default.
struct HeadFrameParam {
    std::optional<std::string> _framefile; // frame name or image file
    std::optional<float> _scaleRate;
    std::optional<int> _zorder;
    std::optional<engine::Vec2> _posPer; // position as fractions of the head's size
};

// A player's head: a system face from the two face sheets, the player's custom head image fetched from
// the platform, or (for a player logged on through the social network) that network's picture, which
// is uploaded once to become the custom head. Fetched images are resized to 100 by the native layer,
// cached on disk under "face/<user id>/" of the writable folder with an index "face.qv" naming the one
// current file, and held as sprite frames (by file name) for the rest of the run.
//
// A fetched file that cannot be read as an image is deleted, so the next head of that user fetches it
// again. The upload answers with a toast and the new custom id in GlobalUserItem.
//
// The content size is size x size; the face or image is the child m_spRender, centred and scaled to the
// head (inside a clipping node with the stencil in CLIP mode). Downloads and resizes report through the
// native callbacks that the module "client.external.HeadSprite" registers when it loads, so callers
// require it first. Main thread only.
class HeadSprite : public engine::Sprite {
public:
    using Ptr = std::shared_ptr<HeadSprite>;

    static constexpr int NORMAL = 1;
    static constexpr int CLIP = 2;
    static constexpr const char* kDefaultStencil = "plaza/plazz/hall/hall_image25.png";
    static constexpr const char* kFaceSheets[2] = {"public/im_head.plist", "public/im_thead.plist"};
    static constexpr const char* kIndexFile = "face.qv";
    static constexpr int kResizeSize = 100;
    // Custom events posted by the native callbacks g_FaceDownloadListener and g_FaceResizeListener.
    static constexpr const char* kDownloadEvent = "face_notify_down"; // {code, msg, filename}
    static constexpr const char* kResizeEvent = "face_resize_notify"; // {oldpath, newpath}

    // A head of size x size for the record (an empty record when none is given; the record check is
    // applied first). CLIP clips it with the stencil (kDefaultStencil when empty); NORMAL uses neither
    // image. The background image is not drawn. With showThird a cached social-network picture is used
    // at once.
    static Ptr create(int mode, std::optional<HeadRecord> record, float size, const std::string& stencil = {},
                      const std::string& background = {}, bool showThird = false);

    HeadSprite() = default;

    // Shows another user, or the same user after a head change; nothing for no record. The record check
    // is not applied: face indexes outside 0..9 show face 1.
    void updateHead(const std::optional<HeadRecord>& record);
    // Shows the frame, scaled to the head (m_spRender is made when there is none yet).
    void updateHeadByFrame(const engine::SpriteFramePtr& frame);
    // Reports taps to fn while enabled; disabling removes the head's touch, download and resize
    // listeners, as leaving the scene does.
    void registerInfoPop(bool enable, std::function<void()> fn = {});
    // The member frame: on unless disabled or the room's anti-cheat rule hides the shown user.
    void enableHeadFrame(bool enable, const std::optional<HeadFrameParam>& param = std::nullopt);
    // Shows the frame (a cached frame by name, else an image file) at that scale; nothing when it cannot
    // be found.
    engine::Sprite::Ptr updateHeadFrame(const std::string& frameFile, float scale);
    // When folder + fileName exists, fn runs at once (by default the file is shown on the head);
    // otherwise the address is downloaded there first.
    void downloadFace2(const std::string& url, const std::string& folder, const std::string& fileName,
                       std::function<void(const std::string& fileName)> fn = {});

    // ---- Module functions ----------------------------------------------------------------------------
    // The record check: a missing record becomes an empty one, missing ids become 0, a face index
    // above 199 becomes 0 and a missing member level 0.
    static HeadRecord checkData(const std::optional<HeadRecord>& record);
    // Adds the two face sheets that are not loaded yet and retains every face they name, so purges of
    // unused frames keep them. Runs when the module loads.
    static void loadAllHeadFrame();
    // Drops the textures and frames nothing uses from the engine's caches.
    static void unloadAllHead();
    static int getSysHeadCount() { return 200; }
    // The module body: the two native callbacks and the face sheets.
    static void loadModule();
    // Unloading: the callbacks go and the held image frames are given up.
    static void unloadModule();

    // "face/<user id>/" under the writable folder.
    static std::string faceFolder(uint32_t userId);
    // The address without "/", ".", ":", "+", "-", "?", "_" and "&".
    static std::string pictureName(const std::string& url);

    // ---- State ---------------------------------------------------------------------------------------
    float m_headSize = 0;
    std::optional<HeadRecord> m_useritem;
    engine::Sprite::Ptr m_spRender;
    engine::Sprite::Ptr m_spFrame;
    HeadFrameParam m_tabFrameParam;
    bool m_bEnable = false;
    bool m_bFrameEnable = false;
    std::function<void()> m_fun;
    std::shared_ptr<engine::EventListenerTouchOneByOne> listener;
    std::shared_ptr<engine::EventListenerCustom> m_downListener;
    std::shared_ptr<engine::EventListenerCustom> m_resizeListener;

protected:
    void onExit() override;
    void onEnterTransitionFinish() override;

private:
    engine::Sprite::Ptr initHeadSprite(const HeadRecord& record, bool showThird);
    engine::Sprite::Ptr getHeadSprite(const HeadRecord& record, bool showThird);
    struct CacheResult {
        bool found = false;
        engine::Sprite::Ptr sprite;
    };
    CacheResult haveCacheOrLocalFile(const std::string& folder, const std::string& fileName, bool upload,
                                     const HeadRecord& record);
    void customHead(const HeadRecord& record, CacheResult& cached);
    void downloadFace(const std::string& url, const std::string& folder, const std::string& fileName,
                      std::function<void(const std::string& fileName)> done);
    void reSizeGivenFile(const std::string& path, const std::string& fileName, bool upload,
                         const HeadRecord& record);
    void uploadFace(const std::string& path, const HeadRecord& record);
    void registerTouch();
    bool isAncestorVisible() const;
    void removeListeners();
    // Puts m_spRender in its place (directly, or inside the clipping node) and scales it to the head.
    void placeRender();
    void showFaceFrame(int faceIndex);

    int mode_ = NORMAL;
    bool building_ = false; // create() places the chosen sprite itself
    std::string stencil_;
    std::shared_ptr<engine::Node> clip_;
};

} // namespace client
