/*
 * Keeps the state of the logged-on user in one shared table, with the settings written through to
 * the key-value store and the sound settings passed on to the audio. LoadData brings the settings
 * and the saved account back from the store, onLoadData fills the user from a logon record, and
 * the room lookups search the room list kept in the same table. The two partial resets build a
 * fresh table, carry over the fields that must survive and then replace the whole table. A field
 * they do not name therefore returns to its default.
 */
#include "client/plaza/models/GlobalUserItem.h"

#include "base/app/models/AppDF.h"
#include "base/app/models/GameListItem.h"
#include "base/external/ExternalFun.h"
#include "base/logger.h"
#include "base/packages/mvc/ViewBase.h"
#include "client/external/ExternalFunNetData.h"
#include "client/header/CMD_LogonServer.h"
#include "client/plaza/models/GlobalSwitch.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/UserDefault.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace client {
namespace {

// The default audio target. It fetches the engine's instance on each call, so it holds no state of
// its own.
class EngineAudio : public UserAudio {
public:
    void setMusicVolume(double volume) override { engine::AudioEngine::getInstance().setMusicVolume(volume); }
    void setEffectsVolume(double volume) override {
        engine::AudioEngine::getInstance().setEffectsVolume(volume);
    }
    void pauseMusic() override { engine::AudioEngine::getInstance().pauseMusic(); }
    void resumeMusic() override { engine::AudioEngine::getInstance().resumeMusic(); }
};

std::shared_ptr<UserAudio>& installedAudio() {
    static std::shared_ptr<UserAudio> audio;
    return audio;
}

// The installed target is looked up on every call, so a change made by setUserAudio takes effect
// from the next setting that is applied.
UserAudio& audio() {
    static EngineAudio engineAudio;
    const auto& installed = installedAudio();
    return installed ? *installed : static_cast<UserAudio&>(engineAudio);
}

engine::UserDefault& store() {
    return engine::UserDefault::getInstance();
}

// Returns a pointer into the list itself, valid only until that list changes, or null when the
// kind is absent. With duplicate kinds the first one is found.
const KindRooms* findKind(const std::vector<KindRooms>& list, int kind) {
    const auto it =
        std::find_if(list.begin(), list.end(), [kind](const KindRooms& k) { return k.kind == kind; });
    return it == list.end() ? nullptr : &*it;
}

// The scene itself is asked first, then the view it shows. The result is null when no scene runs,
// the view has been destroyed or neither of them implements LanguageRefresh.
LanguageRefresh* languageRefreshOfRunningScene() {
    const auto& scene = engine::Director::getInstance().getRunningScene();
    if (!scene) {
        return nullptr;
    }
    if (auto* own = dynamic_cast<LanguageRefresh*>(scene.get())) {
        return own;
    }
    if (const auto* view = scene->getViewAs<std::weak_ptr<base::ViewBase>>()) {
        if (const auto locked = view->lock()) {
            return dynamic_cast<LanguageRefresh*>(locked.get());
        }
    }
    return nullptr;
}

} // namespace

// Only swaps the target; the current volumes are not sent to it here. They reach it with the next
// LoadData or sound setter.
void setUserAudio(std::shared_ptr<UserAudio> audio) {
    installedAudio() = std::move(audio);
}

GlobalUserItemTable& GlobalUserItem() {
    static GlobalUserItemTable table;
    return table;
}

void GlobalUserItemTable::reset() {
    *this = GlobalUserItemTable{};
}

// The game list and the room-card flag are cleared by hand because reSetData carries both over.
void GlobalUserItemTable::onModuleLoad() {
    m_tabOriginGameList.clear();
    bEnableRoomCard = false;
    reSetData();
}

// Works by exclusion: what is copied into the fresh table stays, and the rest takes the defaults
// of the struct. A new member that must outlive this reset has to be added to the copies. Moving
// members out is fine because the final assignment overwrites them all.
void GlobalUserItemTable::reSetData() {
    GlobalUserItemTable fresh;
    // Fields that reSetData does not own: the stored settings, the saved accounts, the module's own
    // fields and the fields other modules keep here.
    fresh.bDayAble = bDayAble;
    fresh.bAutoAble = bAutoAble;
    fresh.headFrameID = headFrameID;
    fresh.showGameList = std::move(showGameList);
    fresh.pushMessageList = std::move(pushMessageList);
    fresh.accountList = std::move(accountList);
    fresh.loginAccountIdx = loginAccountIdx;
    fresh.lastAccount = std::move(lastAccount);
    fresh.m_tabOriginGameList = std::move(m_tabOriginGameList);
    fresh.bEnableRoomCard = bEnableRoomCard;
    fresh.nCurRoomID = nCurRoomID;
    fresh.nCurCGameId = nCurCGameId;
    fresh.bNoroomList = bNoroomList;
    fresh.onlyShowLand = onlyShowLand;
    fresh.safeChannle = safeChannle;
    fresh.tb_gameType = std::move(tb_gameType);
    fresh.URLconfig = URLconfig;
    fresh.reconnectCount = reconnectCount;
    fresh.isGameOffLine = isGameOffLine;
    fresh.isAbnormal = isAbnormal;
    fresh.dwUserRight = dwUserRight;
    fresh.db_dwCustomID = db_dwCustomID;
    fresh.bHasLogon = bHasLogon;
    fresh.accounttype = accounttype;
    fresh.channelconfig = channelconfig;
    fresh.bank_username = std::move(bank_username);
    fresh.nickchangecount = nickchangecount;
    fresh.showBindPanle = showBindPanle;
    fresh.bAutoLogon = bAutoLogon;
    fresh.bSavePassword = bSavePassword;
    fresh.curClientVer = std::move(curClientVer);
    fresh.indownapk = indownapk;
    *this = std::move(fresh);
}

// Uses the same scheme as reSetData with a different set of survivors. The room list, the current
// kind and room, the game being entered and dwUserID are not copied, so they return to their
// defaults.
void GlobalUserItemTable::resetAccount() {
    GlobalUserItemTable fresh;
    // The logon being made and the device.
    fresh.szAccount = std::move(szAccount);
    fresh.szPassword = std::move(szPassword);
    fresh._logonMode = _logonMode;
    fresh.bVistor = bVistor;
    fresh.bThirdPartyLogin = bThirdPartyLogin;
    fresh.thirdPartyData = std::move(thirdPartyData);
    fresh.szMachine = std::move(szMachine);
    fresh.szIpAdress = std::move(szIpAdress);
    fresh.googleAdid = std::move(googleAdid);
    fresh.defaultTracker = std::move(defaultTracker);
    // The settings.
    fresh.bVoiceAble = bVoiceAble;
    fresh.bSoundAble = bSoundAble;
    fresh.nSound = nSound;
    fresh.nMusic = nMusic;
    fresh.bShake = bShake;
    fresh.szLanguage = std::move(szLanguage);
    fresh.bDayAble = bDayAble;
    fresh.bAutoAble = bAutoAble;
    fresh.headFrameID = headFrameID;
    fresh.showGameList = std::move(showGameList);
    fresh.bAutoLogon = bAutoLogon;
    fresh.bSavePassword = bSavePassword;
    // The saved accounts.
    fresh.accountList = std::move(accountList);
    fresh.loginAccountIdx = loginAccountIdx;
    fresh.lastAccount = std::move(lastAccount);
    // The installation and the server configuration.
    fresh.m_tabOriginGameList = std::move(m_tabOriginGameList);
    fresh.bEnableRoomCard = bEnableRoomCard;
    fresh.bIsGameListDownload = bIsGameListDownload;
    fresh.nDownloadListCount = nDownloadListCount;
    fresh.tabDownloadList = std::move(tabDownloadList);
    fresh.onlyShowLand = onlyShowLand;
    fresh.safeChannle = safeChannle;
    fresh.tb_gameType = std::move(tb_gameType);
    fresh.URLconfig = URLconfig;
    fresh.bHasLogon = bHasLogon;
    fresh.curClientVer = std::move(curClientVer);
    fresh.indownapk = indownapk;
    *this = std::move(fresh);
}

// --- Logon record ------------------------------------------------------------------------------------

bool GlobalUserItemTable::onLoadData(native::CCmd_Data* buffer) {
    if (!buffer) {
        return false;
    }
    // Built once and reused for later records.
    static const NetDataDescriptor descriptor = descriptorOf(CMD_MB_LogonSuccess);
    // Measured before the read, because reading takes bytes from the buffer and remaining() would
    // then no longer tell whether the full record was there.
    const bool whole = buffer->remaining() >= SIZE_CMD_MB_LogonSuccess;
    const nlohmann::json r = ExternalFun::read_netdata(descriptor, *buffer);
    if (!whole) {
        base::printf("logon record dropped (short) main==>%d sub==>%d", buffer->getmain(), buffer->getsub());
        return false;
    }
    // An infinite or NaN score is refused before any field is written. A NaN would make the
    // comparison with lEnterScore in canJoinMaxRoomIndex false for every room.
    if (!std::isfinite(r.at("lUserScore").get<double>()) ||
        !std::isfinite(r.at("lUserInsure").get<double>())) {
        base::printf("logon record dropped (score) main==>%d sub==>%d", buffer->getmain(), buffer->getsub());
        return false;
    }
    const auto userId = r.at("dwUserID").get<uint32_t>();
    // With user 7 in the table, a record for user 9 clears the old account first, while a record
    // for 7 or a first logon with no id set keeps what is there. This must come before the
    // assignments below, since resetAccount would wipe the values they set.
    if (dwUserID && *dwUserID != userId) {
        resetAccount();
    }
    LogonTime = base::currentTime();
    wFaceID = r.at("wFaceID").get<uint16_t>();
    cbGender = r.at("cbGender").get<uint8_t>();
    dwCustomID = r.at("dwCustomID").get<uint32_t>();
    dwUserID = userId;
    dwGameID = r.at("dwGameID").get<uint32_t>();
    dwSpreaderID = r.at("dwSpreaderID").get<uint32_t>();
    dwExperience = r.at("dwExperience").get<uint32_t>();
    // The name from the record replaces the one typed or loaded for the logon; szPassword is left
    // as it was.
    szAccount = r.at("szAccount").get<std::string>();
    szNickName = r.at("szNickName").get<std::string>();
    szAliPayAcccount = r.at("szAliPayAcccount").get<std::string>();
    bankid = r.at("bankid").get<std::string>();
    szDynamicPass = r.at("szDynamicPass").get<std::string>();
    szMobilePhone = r.at("szMobilePhone").get<std::string>();
    lUserScore = r.at("lUserScore").get<double>();
    lUserInsure = r.at("lUserInsure").get<double>();
    cbInsureEnabled = r.at("cbInsureEnabled").get<uint8_t>();
    // Only the value 1 marks an agent account; any other value gives false.
    bIsAngentAccount = r.at("cbIsAgent").get<int>() == 1;
    cbLockMachine = r.at("cbLockMachine").get<uint8_t>();
    TodayAlmsCount = r.at("TodayAlmsCount").get<int32_t>();
    dwLockServerID = r.at("dwLockServerID").get<uint32_t>();
    dwLockKindID = r.at("dwLockKindID").get<uint32_t>();
    szFaceBook = r.at("szFaceBook").get<std::string>();
    return true;
}

double GlobalUserItemTable::readScore(native::CCmd_Data& buffer) {
    return buffer.readdouble();
}

// --- Settings ----------------------------------------------------------------------------------------

void GlobalUserItemTable::applyMusicVolume() const {
    // The level is a percentage and the audio takes 0..1, so nMusic 40 gives 0.4. Switching music
    // off sends 0 but keeps nMusic, so switching it on again brings the old level back.
    audio().setMusicVolume(bVoiceAble ? nMusic / 100.0 : 0.0);
}

void GlobalUserItemTable::applyEffectsVolume() const {
    audio().setEffectsVolume(bSoundAble ? nSound / 100.0 : 0.0);
}

// Each key has a default for a first start. The key texts, odd spellings such as "vocieable"
// included, must match those used by the setters, or a saved setting would no longer be found.
void GlobalUserItemTable::LoadData() {
    auto& s = store();
    bVoiceAble = s.getBool("vocieable", true);
    bSoundAble = s.getBool("soundable", true);
    bDayAble = s.getBool("dayable", true);
    bAutoAble = s.getBool("autoable", false);
    nSound = static_cast<int>(s.getInt("soundvalue", 100));
    nMusic = static_cast<int>(s.getInt("musicvalue", 100));
    bShake = s.getBool("shakeable", true);
    bVistor = s.getBool("bVistor", false);
    bThirdPartyLogin = s.getBool("bThirdPartyLogin", false);
    headFrameID = static_cast<int>(s.getInt("headFrameID", 0));
    szLanguage = s.getString("szLanguage", "resources_en");

    // Three cases are kept apart: "nil", also the default for a missing key, means no list was
    // ever set; an empty text means a list with no entries; anything else is split at "|", so
    // "a|b" gives two names.
    const std::string shown = s.getString("showGameList", "nil");
    if (shown == "nil") {
        showGameList.reset();
    } else if (shown.empty()) {
        showGameList = std::vector<std::string>{};
    } else {
        showGameList = base::split(shown, "|");
    }

    // Applied only after both the switches and the levels are read, because each volume depends on
    // its pair.
    applyMusicVolume();
    applyEffectsVolume();

    accountList = getAccountListData();
    loginAccountIdx = static_cast<int>(s.getInt("loginAccountIdx", 0));
    // The index is 1-based, so with two saved accounts 1 and 2 are valid, while 0 or 3 leaves
    // account and password empty. The list has to be loaded before this test. Checking for less
    // than 1 also keeps the subtraction below from going under zero.
    if (loginAccountIdx < 1 || static_cast<size_t>(loginAccountIdx) > accountList.size()) {
        szAccount.clear();
        szPassword.clear();
    } else {
        const auto& entry = accountList[static_cast<size_t>(loginAccountIdx - 1)];
        szAccount = entry.account;
        szPassword = entry.password;
    }
    thirdPartyData = getThirdPartyData();
}

void GlobalUserItemTable::setSoundAble(bool on) {
    bSoundAble = on;
    applyEffectsVolume();
    store().setBool("soundable", on);
}

// Switching off both sets the volume to 0 and pauses the music; switching on restores the volume
// before the music resumes.
void GlobalUserItemTable::setVoiceAble(bool on) {
    bVoiceAble = on;
    applyMusicVolume();
    if (on) {
        audio().resumeMusic();
    } else {
        audio().pauseMusic();
    }
    store().setBool("vocieable", on);
}

// Out-of-range levels are clamped before they are kept, applied and stored, so 150 becomes 100 and
// is sent as 1.0, and -5 becomes 0.
void GlobalUserItemTable::setMusicVolume(int volume) {
    nMusic = std::clamp(volume, 0, 100);
    audio().setMusicVolume(nMusic / 100.0);
    store().setInt("musicvalue", nMusic);
}

void GlobalUserItemTable::setEffectsVolume(int volume) {
    nSound = std::clamp(volume, 0, 100);
    audio().setEffectsVolume(nSound / 100.0);
    store().setInt("soundvalue", nSound);
}

void GlobalUserItemTable::setShakeAble(bool on) {
    bShake = on;
    store().setBool("shakeable", on);
}

void GlobalUserItemTable::setDayAble(bool on) {
    bDayAble = on;
    store().setBool("dayable", on);
}

void GlobalUserItemTable::setAutoAble(bool on) {
    bAutoAble = on;
    store().setBool("autoable", on);
}

void GlobalUserItemTable::setHeadFrame(int id) {
    headFrameID = id;
    store().setInt("headFrameID", id);
}

void GlobalUserItemTable::setShowGameList(const std::vector<std::string>& list) {
    showGameList = list;
    std::string text;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it != list.rbegin()) {
            text += "|";
        }
        text += *it;
    }
    // An empty list is stored as an empty text, which LoadData reads back as an empty list rather
    // than as none.
    store().setString("showGameList", text);
}

void GlobalUserItemTable::setLanguage(const std::string& name) {
    szLanguage = name;
    store().setString("szLanguage", name);
    // The field is set before the refresh, so a scene that reads szLanguage while redrawing gets
    // the new name. Without a scene or view that can refresh, the choice is just kept and stored.
    if (auto* scene = languageRefreshOfRunningScene()) {
        base::print{"刷新语言"};
        scene->refreshLanguage();
    }
}

void GlobalUserItemTable::setpushMessageList(const nlohmann::json& list) {
    // Makes a new copy, so a holder of the earlier pointer keeps the old list. The list is not
    // written to the store.
    pushMessageList = std::make_shared<nlohmann::json>(list);
}

// The flag lives only in the store, with no field in this table, so none of the resets here touch
// it.
void GlobalUserItemTable::setBindingAccount() {
    store().setBool("isBingdingAccount", true);
}

bool GlobalUserItemTable::getBindingAccount() const {
    return store().getBool("isBingdingAccount", false);
}

// --- Room lookups ------------------------------------------------------------------------------------

std::vector<GameServerItem> GlobalUserItemTable::GetGameRoom(std::optional<int> kind) const {
    const auto* rooms = findKind(roomlist, kind.value_or(nCurGameKind));
    return rooms ? rooms->rooms : std::vector<GameServerItem>{};
}

int GlobalUserItemTable::GetRoomCount(std::optional<int> kind) const {
    const auto* rooms = findKind(roomlist, kind.value_or(nCurGameKind));
    return rooms ? static_cast<int>(rooms->rooms.size()) : 0;
}

int GlobalUserItemTable::GetGameRoomCount(std::optional<int> kind) const {
    const auto* rooms = findKind(roomlist, kind.value_or(nCurGameKind));
    if (!rooms) {
        return 0;
    }
    // Match rooms are counted here, although GetGameRoomInfo passes over them; only personal rooms
    // are left out.
    return static_cast<int>(
        std::count_if(rooms->rooms.begin(), rooms->rooms.end(),
                      [](const GameServerItem& r) { return r.wServerType != GAME_GENRE_PERSONAL; }));
}

int GlobalUserItemTable::GetGameRoomEducateCount(std::optional<int> /*kind*/) const {
    return 0;
}

std::optional<GameServerItem> GlobalUserItemTable::GetRoomInfo(std::optional<int> index,
                                                               std::optional<int> kind) const {
    const int i = index.value_or(nCurRoomIndex);
    const auto* rooms = findKind(roomlist, kind.value_or(nCurGameKind));
    // Index 1 is the first room, so a list of three accepts 1 to 3. The initial nCurRoomIndex of
    // -1 means no room is chosen and gives nothing.
    if (!rooms || i < 1 || static_cast<size_t>(i) > rooms->rooms.size()) {
        return std::nullopt;
    }
    return rooms->rooms[static_cast<size_t>(i - 1)];
}

std::optional<GameServerItem> GlobalUserItemTable::GetGameRoomInfo(int serverId,
                                                                   std::optional<int> kind) const {
    const auto* rooms = findKind(roomlist, kind.value_or(nCurGameKind));
    if (!rooms) {
        return std::nullopt;
    }
    for (const auto& room : rooms->rooms) {
        if (room.wServerID == serverId && room.wServerType != GAME_GENRE_PERSONAL &&
            room.wServerType != GAME_GENRE_MATCH) {
            return room;
        }
    }
    return std::nullopt;
}

// Gives the position of the first room that is not personal. The search stops at that room, so the
// result is empty if its _nRoomIndex has not been set.
std::optional<int> GlobalUserItemTable::normalRoomIndex(std::optional<int> kind) const {
    const auto* rooms = findKind(roomlist, kind.value_or(nCurGameKind));
    if (!rooms) {
        return std::nullopt;
    }
    for (const auto& room : rooms->rooms) {
        if (room.wServerType != GAME_GENRE_PERSONAL) {
            return room._nRoomIndex;
        }
    }
    return std::nullopt;
}

// Picks the highest room position the carried score can enter. Rooms with wSortID 1 are passed
// over, and so are rooms without a position. With a score of 500 and positions 2, 3 and 4 asking
// 100, 400 and 1000, the result is 3.
std::optional<int> GlobalUserItemTable::canJoinMaxRoomIndex(std::optional<int> kind) const {
    const auto* rooms = findKind(roomlist, kind.value_or(nCurGameKind));
    if (!rooms) {
        return std::nullopt;
    }
    // With the room list switched off, as in preset 1, the first position is taken without looking
    // at scores. A kind without an entry in the room list has already returned nothing.
    if (!GlobalSwitch().getValue("roomlist")) {
        return 1;
    }
    std::optional<int> best;
    for (const auto& room : rooms->rooms) {
        if (room.wSortID != 1 && room.lEnterScore <= lUserScore && room._nRoomIndex &&
            (!best || *room._nRoomIndex > *best)) {
            best = room._nRoomIndex;
        }
    }
    // When no room qualifies, for example because the score is below every limit, the answer is
    // position 2.
    return best.value_or(2);
}

// --- Other helpers -----------------------------------------------------------------------------------

bool GlobalUserItemTable::isAntiCheat() const {
    // Tests one bit of the rule mask, so other rules set in the same mask do not matter.
    return (dwServerRule & SR_ALLOW_AVERT_CHEAT_MODE) != 0;
}

// Applies the room's rule to another player only: outside a game, or for the user's own id, the
// answer is false whatever the rule says. While dwUserID is unset, no id counts as the user's own.
bool GlobalUserItemTable::isAntiCheatValid(uint32_t userId) const {
    if (!bEnterGame || (dwUserID && userId == *dwUserID)) {
        return false;
    }
    return isAntiCheat();
}

std::string GlobalUserItemTable::getDateNumber(const std::string& text) {
    const auto open = text.find('(');
    if (open == std::string::npos) {
        return "";
    }
    const auto close = text.find(')', open + 1);
    // For "x(42)y" the brackets are at 1 and 4, so two characters from position 2 give "42";
    // "x(42" has no closing bracket and also gives "42".
    return close == std::string::npos ? text.substr(open + 1) : text.substr(open + 1, close - open - 1);
}

} // namespace client
