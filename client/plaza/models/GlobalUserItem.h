#pragma once

#include "base/app/models/GameListItem.h"
#include "client/plaza/models/GameServerItem.h"
#include "native/CmdData.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace client {

// Where the user's sound settings take effect. Without one installed they go to the engine's audio
// (engine::AudioEngine); setUserAudio(nullptr) puts that back.
class UserAudio {
public:
    virtual ~UserAudio() = default;
    virtual void setMusicVolume(double volume) = 0;   // 0..1
    virtual void setEffectsVolume(double volume) = 0; // 0..1
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
};
void setUserAudio(std::shared_ptr<UserAudio> audio);

// A scene (or the view it shows) that redraws its texts after a language change.
class LanguageRefresh {
public:
    virtual ~LanguageRefresh() = default;
    virtual void refreshLanguage() = 0;
};

// The rooms of one game kind, sorted by wSortID, each with its _nRoomIndex.
struct KindRooms {
    int kind = 0;
    std::vector<GameServerItem> rooms;
};

// The game being entered: the game-list entry itself, and what the hall and the game connection add.
struct EnterGameInfo {
    std::shared_ptr<base::GameListItem> entry;
    std::optional<int> nEnterRoomIndex;
    std::optional<int> nSitTable;
    std::optional<int> nSitChair;
};

// One saved account: the account name and its password (the clear password of an account logon, or the
// guest marker for guest and social-network logons). Never logged.
struct SavedAccount {
    std::string account;
    std::string password;
    bool operator==(const SavedAccount&) const = default;
};

// The data of the last social-network logon, kept to repeat it.
struct ThirdPartyData {
    std::string szAccount; // the social network's user id
    std::string szNick;
    int cbGender = 0; // 1 male, 0 otherwise
    int platform = 0; // ThirdParty id of yl
    bool operator==(const ThirdPartyData&) const = default;
};

// The logged-on user, the current choices (game kind, room, the game being entered) and the user's
// settings with their persistence in the key-value store; the room lookups over the room list the hall
// keeps here; the saved accounts and the request signature. The sound settings take effect on the
// audio at once (UserAudio).
struct GlobalUserItemTable {
    // --- The user (reSetData) --------------------------------------------------------------------
    std::optional<uint32_t> dwUserID; // unset until a logon succeeded
    uint32_t dwGameID = 0;
    uint32_t dwSpreaderID = 0;
    uint32_t dwExperience = 0;
    uint32_t dwCustomID = 0;
    uint16_t wFaceID = 0;
    uint8_t cbGender = 0;
    std::string szAccount;
    std::string szPassword; // clear password, or the guest marker; never logged
    std::string szLoginPassword;
    std::string szInsurePass;
    std::string szRoomPasswd;
    std::string szMachine;
    std::string szIpAdress;
    std::string szMobilePhone;
    std::string szFaceBook;
    std::string szAliPayAcccount;
    std::string bankid;
    int bAccountType = 0;
    std::string szNickName;
    std::string szDynamicPass; // the logon's dynamic password; never logged
    std::string szSign = "此人很懒，没有签名";
    double lUserScore = 0;
    double lUserInsure = 0;
    double TradableScore = 0;
    uint8_t cbInsureEnabled = 0;
    bool bIsAngentAccount = false;
    uint8_t cbLockMachine = 0;
    int32_t TodayAlmsCount = 0;
    int cbMemberOrder = 0;
    int64_t MemberOverDate = 0;
    std::vector<int> MemberList;
    double bili = 1000;
    bool Ratio = true;
    int nCurGameKind = 0;
    int nCurRoomIndex = -1;
    std::vector<KindRooms> roomlist;
    std::vector<KindRooms> roomlist2;
    std::shared_ptr<EnterGameInfo> m_tabEnterGame;
    uint32_t dwServerRule = 0;
    bool bEnterGame = false;
    uint32_t dwLockServerID = 0;
    uint32_t dwLockKindID = 0;
    bool bAutoConnect = true;
    bool bVoiceAble = true;
    bool bSoundAble = true;
    int nSound = 100;
    int nMusic = 100;
    bool bShake = true;
    std::optional<std::string> szHelp;
    bool bVistor = false;
    std::string szThirdPartyUrl;
    bool bThirdPartyLogin = false;
    std::optional<ThirdPartyData> thirdPartyData;
    bool bIsGameListDownload = false;
    int nDownloadListCount = 0;
    std::map<int, bool> tabDownloadList;
    double LogonTime = 0;
    std::string szLanguage = "resources_en";
    std::string googleAdid;
    std::string defaultTracker;
    int _logonMode = -1; // 0 account, 1 register, 2 guest, 3 social network

    // --- Loaded from the store, not reset ------------------------------------------------------------
    bool bDayAble = true;
    bool bAutoAble = false;
    int headFrameID = 0;
    std::optional<std::vector<std::string>> showGameList;
    std::shared_ptr<nlohmann::json> pushMessageList;

    // --- Saved accounts --------------------------------------------------------------------------------
    std::vector<SavedAccount> accountList;
    int loginAccountIdx = 0; // 1-based; 0 none
    std::string lastAccount;

    // --- Set at module load ------------------------------------------------------------------------------
    std::vector<base::GameListItem> m_tabOriginGameList;
    bool bEnableRoomCard = false;

    // --- Kept here by other modules (no default of this table) -----------------------------------------
    std::optional<int> nCurRoomID;
    std::optional<long long> nCurCGameId;
    bool bNoroomList = false;
    bool onlyShowLand = false;
    bool safeChannle = false;
    std::shared_ptr<nlohmann::json> tb_gameType;
    // Addresses of the edition's pages (downurl: the download page); nothing in this edition sets them.
    std::shared_ptr<nlohmann::json> URLconfig;
    int reconnectCount = 0;
    bool isGameOffLine = false;
    bool isAbnormal = false;
    std::optional<uint32_t> dwUserRight;
    std::optional<uint32_t> db_dwCustomID;
    bool bHasLogon = false;
    std::optional<int> accounttype;
    // The relief limits of the channel (the relief button of the question dialog reads them); nothing
    // in this edition sets them.
    struct ChannelConfig {
        double almslimit = 0; // relief only below this much carried and bank gold together
        double almsnum = 0;   // reliefs a day
    };
    std::optional<ChannelConfig> channelconfig;
    std::string bank_username;
    std::optional<int> nickchangecount;
    bool showBindPanle = false;
    bool bAutoLogon = false;
    bool bSavePassword = false;
    std::optional<std::string> curClientVer;
    bool indownapk = false;

    // --- Module ------------------------------------------------------------------------------------------
    // The module body: the origin game list emptied, room cards off, every user field to its default.
    void onModuleLoad();
    // Every field of the user to its default (the settings loaded by LoadData stay).
    void reSetData();
    // Drops everything that belongs to one account (its record, money, binds, head, room and game
    // choices, dynamic password), keeping the device, the settings, the saved accounts and the logon
    // being made (account, password, mode, advertising data). A logon that brings another user id
    // runs it first, so nothing of the previous account survives a switch.
    void resetAccount();
    // Tests: a fresh table, as before the first load.
    void reset();

    // --- Logon record --------------------------------------------------------------------------------
    // Reads the logon-success record into the user: LogonTime takes currentTime, then the 22 fields.
    // False, with nothing changed, when there is no buffer or the body ends before the record does.
    bool onLoadData(native::CCmd_Data* buffer);
    static double readScore(native::CCmd_Data& buffer);

    // --- Settings ------------------------------------------------------------------------------------
    void LoadData();
    void setSoundAble(bool on);
    void setVoiceAble(bool on);
    void setMusicVolume(int volume);
    void setEffectsVolume(int volume);
    void setShakeAble(bool on);
    void setDayAble(bool on);
    void setAutoAble(bool on);
    void setHeadFrame(int id);
    void setShowGameList(const std::vector<std::string>& list);
    void setLanguage(const std::string& name);
    void setpushMessageList(const nlohmann::json& list);
    void setBindingAccount();
    bool getBindingAccount() const;

    // --- Room lookups (the kind defaults to nCurGameKind) --------------------------------------------
    std::vector<GameServerItem> GetGameRoom(std::optional<int> kind = std::nullopt) const;
    int GetRoomCount(std::optional<int> kind = std::nullopt) const;
    int GetGameRoomCount(std::optional<int> kind = std::nullopt) const;
    int GetGameRoomEducateCount(std::optional<int> kind = std::nullopt) const;
    // The room at the 1-based index (default nCurRoomIndex) of the kind's list, or nothing.
    std::optional<GameServerItem> GetRoomInfo(std::optional<int> index = std::nullopt,
                                              std::optional<int> kind = std::nullopt) const;
    // The first room of the kind with that server id that is neither personal nor a match room.
    std::optional<GameServerItem> GetGameRoomInfo(int serverId, std::optional<int> kind = std::nullopt) const;
    std::optional<int> normalRoomIndex(std::optional<int> kind = std::nullopt) const;
    // The room quick start enters.
    std::optional<int> canJoinMaxRoomIndex(std::optional<int> kind = std::nullopt) const;

    // --- Other helpers -------------------------------------------------------------------------------
    bool isAntiCheat() const;
    bool isAntiCheatValid(uint32_t userId) const;
    // The part after the first "(" up to the next ")" (the whole rest without one); "" without "(".
    static std::string getDateNumber(const std::string& text);

    // --- Saved accounts and signature --------------------------------------------------------------------
    // Saves szAccount and szPassword into the list (replacing the entry of the same account, or of
    // lastAccount, else appending), makes it the account of the next automatic logon and stores the
    // list and the logon-kind flags. False when the list could not be stored.
    bool saveAccountToList();
    bool onSaveAccountConfig() { return saveAccountToList(); }
    std::vector<SavedAccount> getAccountListData() const;
    void deleteAccountData(const std::string& account);
    void onSaveThirdPartyData();
    std::optional<ThirdPartyData> getThirdPartyData() const;
    // The request signature for the time value: MD5 of user id, dynamic password, time and the signing
    // key. Nothing before a logon has given a user id.
    std::optional<std::string> getSignature(double time) const;

    // The saved-account file and its two entries.
    static constexpr const char* kAccountFile = "user_gameconfig.plist";
    static constexpr const char* kAccountsKey = "code_1";
    static constexpr const char* kPasswordsKey = "code_2";
    // The format's limits: a three-digit count and three-digit lengths.
    static constexpr size_t kMaxSavedEntries = 999;
    static constexpr size_t kMaxSavedText = 999;

    // The two texts of the file format for a non-empty list; nothing for an empty list or one that does
    // not fit the format.
    struct SaveTexts {
        std::string accounts;
        std::string passwords;
    };
    static std::optional<SaveTexts> convertAccountListToSaveData(const std::vector<SavedAccount>& list);
    // Parses the two texts. Entry i of each forms entry i of the list; an entry whose digest does not
    // match, or that is cut off, drops that pair only (logged without its content); the other pairs
    // keep their places. Nothing for a missing text, a text shorter than one entry or a bad count.
    static std::optional<std::vector<SavedAccount>>
    convertSaveDataToAccountList(const std::optional<std::string>& accounts,
                                 const std::optional<std::string>& passwords);

private:
    void applyMusicVolume() const;
    void applyEffectsVolume() const;
    bool storeAccountList() const;
};

GlobalUserItemTable& GlobalUserItem();

} // namespace client
