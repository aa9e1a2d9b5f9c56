/*
 * Exercises the shared user record behind GlobalUserItem(): filling it from a logon packet,
 * clearing it between accounts, keeping settings, and looking up rooms. Packets are built byte by
 * byte and handed to onLoadData, which either takes the whole record or refuses it. Settings go
 * through setters into UserDefault and on to the audio, and LoadData brings them back. The user
 * item, the switches and the audio engine outlive a test, so the fixture resets them on both sides
 * of it.
 */
#include "client/plaza/models/GlobalUserItem.h"

#include "base/ModuleRegistry.h"
#include "base/app/models/GameListItem.h"
#include "base/external/ExternalFun.h"
#include "base/packages/mvc/AppBase.h"
#include "client/Modules.h"
#include "client/header/CMD_LogonServer.h"
#include "client/plaza/models/GlobalSwitch.h"
#include "engine/AudioEngine.h"
#include "engine/Clock.h"
#include "engine/UserDefault.h"
#include "tests/client/WireBytes.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <limits>

namespace {

using namespace wiretest;
using client::GameServerItem;
using client::GlobalUserItem;

// The engine audio's calls as "music 0.40", "effects 1.00", "pause", "resume".
std::vector<std::string> audioEvents() {
    std::vector<std::string> out;
    for (const auto& call : engine::AudioEngine::getInstance().getCallLog()) {
        if (call.op == "setMusicVolume") {
            // to_string writes six decimals, so the first four characters keep two of them: 0.4
            // becomes "0.400000" and then "0.40". The rest is cut off, not rounded, and this fits
            // values below 10.
            out.push_back("music " + std::to_string(call.value).substr(0, 4));
        } else if (call.op == "setEffectsVolume") {
            out.push_back("effects " + std::to_string(call.value).substr(0, 4));
        } else if (call.op == "pauseMusic") {
            out.push_back("pause");
        } else if (call.op == "resumeMusic") {
            out.push_back("resume");
        }
    }
    return out;
}

class UserItemTest : public ::testing::Test {
protected:
    UserItemTest() {
        GlobalUserItem().reset();
        client::GlobalSwitch().reset();
        // The switches must be loaded as well, because canJoinMaxRoomIndex answers differently
        // under switch index 1.
        client::GlobalSwitch().onLoad();
        engine::AudioEngine::getInstance().reset();
    }
    ~UserItemTest() override {
        engine::AudioEngine::getInstance().reset();
        GlobalUserItem().reset();
        client::GlobalSwitch().reset();
    }
    testsupport::ClientEnvironment env;
};

// The logon-success record of user 1001.
Bytes logonRecord(uint8_t userIdLow = 0xe9, const char* dynamicPass = "DYN-PASS-123") {
    // Numbers are little-endian, and each text takes two bytes per unit of its given length. Only
    // the low byte of the user id varies: e9 03 reads as 0x03e9 = 1001, and 0xea gives 1002, which
    // is how a test obtains a second account.
    return cat({
        hex("0300 01 00000000"),                      // face 3, gender 1, custom head 0
        Bytes{userIdLow, 0x03, 0x00, 0x00},           // user id (1001 by default)
        hex("c1570100 07000000 fa000000"),            // game id 88001, referrer 7, experience 250
        text("9876543210", 32),                       // account
        text("Ravi", 32),                             // nickname
        text("ravi@upi", 30),                         // wallet account
        text("1234567890", 20),                       // bank account
        text(dynamicPass, 33),                        // dynamic password
        text("9876543210", client::LEN_MOBILE_PHONE), // mobile number
        hex("0000000000739740 0000000000006940"),     // score 1500.75, bank score 200
        hex("01 01 00"),                              // bank enabled, agent, machine lock
        hex("02000000 a40f0000 c9000000"),            // relief count 2, lock server 4004, lock kind 201
        text("fb-100", 32),                           // Facebook id
    });
}

TEST_F(UserItemTest, LogonRecordFillsTheUser) {
    const Bytes body = logonRecord();
    // The fixed part adds up as 7 + 4 + 12 = 23 bytes, then 147 text units of two bytes = 294,
    // which makes 317 before the mobile number. After it come 16 + 3 + 12 + 64 = 95 bytes, and 317
    // + 95 = 412.
    ASSERT_EQ(body.size(), 412u + 2 * client::LEN_MOBILE_PHONE);
    // Moves the engine clock off zero, so a LogonTime that was never set could not pass. A value
    // above 2000 after 2.5 seconds means the time is counted in milliseconds.
    engine::Director::getInstance().advance(2.5);
    auto p = packet(body, client::MDM_MB_LOGON, client::SUB_MB_LOGON_SUCCESS);
    auto& u = GlobalUserItem();
    ASSERT_TRUE(u.onLoadData(p.get()));
    EXPECT_EQ(u.LogonTime, base::currentTime());
    EXPECT_GT(u.LogonTime, 2000);
    EXPECT_EQ(u.wFaceID, 3);
    EXPECT_EQ(u.cbGender, 1);
    EXPECT_EQ(u.dwCustomID, 0u);
    EXPECT_EQ(u.dwUserID, 1001u);
    EXPECT_EQ(u.dwGameID, 88001u);
    EXPECT_EQ(u.dwSpreaderID, 7u);
    EXPECT_EQ(u.dwExperience, 250u);
    EXPECT_EQ(u.szAccount, "9876543210");
    EXPECT_EQ(u.szNickName, "Ravi");
    EXPECT_EQ(u.szAliPayAcccount, "ravi@upi");
    EXPECT_EQ(u.bankid, "1234567890");
    EXPECT_EQ(u.szDynamicPass, "DYN-PASS-123");
    EXPECT_EQ(u.szMobilePhone, "9876543210");
    EXPECT_EQ(u.lUserScore, 1500.75);
    EXPECT_EQ(u.lUserInsure, 200);
    EXPECT_EQ(u.cbInsureEnabled, 1);
    EXPECT_TRUE(u.bIsAngentAccount);
    EXPECT_EQ(u.cbLockMachine, 0);
    EXPECT_EQ(u.TodayAlmsCount, 2);
    EXPECT_EQ(u.dwLockServerID, 4004u);
    EXPECT_EQ(u.dwLockKindID, 201u);
    EXPECT_EQ(u.szFaceBook, "fb-100");
    // The reader must end exactly on the last byte; a field read with the wrong width would leave
    // bytes over or shift the fields behind it.
    EXPECT_EQ(p->remaining(), 0u);
    // The dynamic password is a credential, so no log line written while the record is read may
    // contain it.
    for (const auto& line : env.lines()) {
        EXPECT_EQ(line.find("DYN-PASS-123"), std::string::npos) << line;
    }
}

TEST_F(UserItemTest, ShortOrMissingLogonRecordChangesNothing) {
    auto& u = GlobalUserItem();
    Bytes body = logonRecord();
    // Only the last byte of the closing text goes missing, so every number in the record is still
    // whole. The user must stay untouched even so, which means the length has to be settled before
    // any field is stored.
    body.pop_back();
    auto p = packet(body, client::MDM_MB_LOGON, client::SUB_MB_LOGON_SUCCESS);
    EXPECT_FALSE(u.onLoadData(p.get()));
    EXPECT_FALSE(u.onLoadData(nullptr));
    EXPECT_FALSE(u.dwUserID);
    EXPECT_EQ(u.szNickName, "");
    EXPECT_EQ(u.LogonTime, 0);
    EXPECT_TRUE(env.logged("logon record dropped (short) main==>100 sub==>100"));
}

// A score or bank score that is no finite number refuses the whole record.
TEST_F(UserItemTest, ALogonRecordWithANonFiniteScoreIsDropped) {
    // The score starts after the 317 bytes in front of the mobile number and the two-byte units of
    // that number. The bank score is the next double, 8 bytes further on.
    const size_t scoreAt = 317 + 2 * client::LEN_MOBILE_PHONE;
    for (const size_t at : {scoreAt, scoreAt + 8}) {
        for (const double bad :
             {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
            SCOPED_TRACE(at);
            // Without this, the log line of an earlier pass would satisfy the check at the end of
            // this one.
            env.clearLines();
            Bytes body = logonRecord();
            // Overwrites one double in place and keeps the record's length, so the refusal has to
            // come from the value and not from the short-record check.
            std::memcpy(body.data() + at, &bad, sizeof bad);
            auto p = packet(body, client::MDM_MB_LOGON, client::SUB_MB_LOGON_SUCCESS);
            auto& u = GlobalUserItem();
            EXPECT_FALSE(u.onLoadData(p.get()));
            EXPECT_FALSE(u.dwUserID);
            EXPECT_EQ(u.lUserScore, 0);
            EXPECT_EQ(u.lUserInsure, 0);
            EXPECT_TRUE(env.logged("logon record dropped (score) main==>100 sub==>100"));
        }
    }
}

// The user id in the record decides what happens: the same id keeps the session fields, a
// different id clears them. Fields belonging to the device, the settings or the logon in progress
// survive both cases. A new session field therefore needs clearing on an account change, and a
// check here.
TEST_F(UserItemTest, NothingOfOneAccountSurvivesASwitchToAnother) {
    auto& u = GlobalUserItem();
    auto first = packet(logonRecord(0xe9));
    ASSERT_TRUE(u.onLoadData(first.get()));
    // The first account's session.
    u.TradableScore = 88;
    u.szRoomPasswd = "room-pass";
    u.nCurGameKind = 201;
    u.nCurRoomIndex = 2;
    u.roomlist = {{201, {GameServerItem{}}}};
    u.m_tabEnterGame = std::make_shared<client::EnterGameInfo>();
    u.dwServerRule = client::SR_ALLOW_AVERT_CHEAT_MODE;
    u.bEnterGame = true;
    u.szThirdPartyUrl = "https://pictures/1";
    u.db_dwCustomID = 12;
    u.bank_username = "R KUMAR";
    u.dwUserRight = 3;
    // The device, the settings and the logon being made.
    u.szMachine = "MACHINE";
    u.googleAdid = "adid";
    u.szLanguage = "resources_hi";
    u.nMusic = 40;
    u._logonMode = 2;
    u.szPassword = "marker";
    u.accountList = {{"a", "b"}};
    u.tabDownloadList = {{201, true}};

    // The same account logs on again (the hall repeats the logon): its choices stay.
    auto again = packet(logonRecord(0xe9));
    ASSERT_TRUE(u.onLoadData(again.get()));
    EXPECT_EQ(u.nCurGameKind, 201);
    EXPECT_TRUE(u.bEnterGame);
    EXPECT_EQ(u.szRoomPasswd, "room-pass");

    // Another account.
    auto other = packet(logonRecord(0xea, "OTHER-PASS"));
    // The clearing must not swallow the new record: id 1002 and its own password are in place
    // afterwards, while the session fields are back at their defaults, such as -1 for
    // nCurRoomIndex.
    ASSERT_TRUE(u.onLoadData(other.get()));
    EXPECT_EQ(u.dwUserID, 1002u);
    EXPECT_EQ(u.szDynamicPass, "OTHER-PASS");
    EXPECT_EQ(u.TradableScore, 0);
    EXPECT_EQ(u.szRoomPasswd, "");
    EXPECT_EQ(u.nCurGameKind, 0);
    EXPECT_EQ(u.nCurRoomIndex, -1);
    EXPECT_TRUE(u.roomlist.empty());
    EXPECT_FALSE(u.m_tabEnterGame);
    EXPECT_EQ(u.dwServerRule, 0u);
    EXPECT_FALSE(u.bEnterGame);
    EXPECT_EQ(u.szThirdPartyUrl, "");
    EXPECT_FALSE(u.db_dwCustomID);
    EXPECT_EQ(u.bank_username, "");
    EXPECT_FALSE(u.dwUserRight);
    EXPECT_EQ(u.szMachine, "MACHINE");
    EXPECT_EQ(u.googleAdid, "adid");
    EXPECT_EQ(u.szLanguage, "resources_hi");
    EXPECT_EQ(u.nMusic, 40);
    EXPECT_EQ(u._logonMode, 2);
    EXPECT_EQ(u.szPassword, "marker");
    EXPECT_EQ(u.accountList.size(), 1u);
    EXPECT_EQ(u.tabDownloadList.at(201), true);

    // An explicit reset (log-out) drops the account at once.
    u.resetAccount();
    EXPECT_FALSE(u.dwUserID);
    EXPECT_EQ(u.lUserScore, 0);
    EXPECT_EQ(u.szDynamicPass, "");
    // With the account gone there is nothing to sign for, so no signature is returned.
    EXPECT_FALSE(u.getSignature(1));
}

TEST_F(UserItemTest, ReadScoreReadsOneDouble) {
    // The first eight bytes are 10.0 as a little-endian double. The ninth byte is there to show
    // that readScore stops after the double and leaves the position at 8.
    auto p = packet(hex("0000000000002440 01"));
    EXPECT_EQ(client::GlobalUserItemTable::readScore(*p), 10.0);
    EXPECT_EQ(p->readPosition(), 8u);
}

TEST_F(UserItemTest, SettingsWithNothingStored) {
    auto& u = GlobalUserItem();
    // With an empty store, LoadData falls back to its defaults and still applies the levels to the
    // audio, music first: 100 becomes volume 1.00.
    u.LoadData();
    EXPECT_TRUE(u.bVoiceAble);
    EXPECT_TRUE(u.bSoundAble);
    EXPECT_EQ(u.nMusic, 100);
    EXPECT_EQ(u.nSound, 100);
    EXPECT_TRUE(u.bShake);
    EXPECT_TRUE(u.bDayAble);
    EXPECT_FALSE(u.bAutoAble);
    EXPECT_EQ(u.headFrameID, 0);
    EXPECT_EQ(u.szLanguage, "resources_en");
    EXPECT_FALSE(u.showGameList);
    EXPECT_TRUE(u.accountList.empty());
    EXPECT_EQ(u.szAccount, "");
    EXPECT_EQ(u.szPassword, "");
    EXPECT_FALSE(u.thirdPartyData);
    EXPECT_FALSE(u.bVistor);
    EXPECT_EQ(audioEvents(), (std::vector<std::string>{"music 1.00", "effects 1.00"}));
}

TEST_F(UserItemTest, SettersStoreAtOnceAndTheNextLoadReadsThem) {
    auto& u = GlobalUserItem();
    auto& store = engine::UserDefault::getInstance();
    // Levels are held to 0..100 before they are kept, so the item and the store both get the
    // limited value: 150 becomes 100 and -5 becomes 0.
    u.setMusicVolume(150);
    EXPECT_EQ(u.nMusic, 100);
    EXPECT_EQ(store.getInt("musicvalue", -1), 100);
    u.setEffectsVolume(-5);
    EXPECT_EQ(u.nSound, 0);
    EXPECT_EQ(store.getInt("soundvalue", -1), 0);
    u.setEffectsVolume(30);
    u.setMusicVolume(60);
    // The list is stored back to front, joined with "|", and LoadData splits it in stored order. A
    // list set as A, B, C therefore comes back as C, B, A after a reload.
    u.setShowGameList({"A", "B", "C"});
    EXPECT_EQ(store.getString("showGameList"), "C|B|A");
    u.setShakeAble(false);
    u.setDayAble(false);
    u.setAutoAble(true);
    u.setHeadFrame(4);
    u.setLanguage("resources_hi");
    u.setSoundAble(false);
    u.setVoiceAble(false);
    EXPECT_FALSE(u.getBindingAccount());
    u.setBindingAccount();
    EXPECT_TRUE(u.getBindingAccount());
    EXPECT_TRUE(store.getBool("isBingdingAccount"));

    // Reset empties the item but not the store, so whatever LoadData shows below was really
    // written by the setters. The audio log is cleared too, leaving only the calls made by the
    // load.
    GlobalUserItem().reset();
    engine::AudioEngine::getInstance().clearCallLog();
    auto& fresh = GlobalUserItem();
    fresh.LoadData();
    EXPECT_EQ(fresh.nMusic, 60);
    EXPECT_EQ(fresh.nSound, 30);
    EXPECT_EQ(fresh.showGameList, (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_FALSE(fresh.bShake);
    EXPECT_FALSE(fresh.bDayAble);
    EXPECT_TRUE(fresh.bAutoAble);
    EXPECT_EQ(fresh.headFrameID, 4);
    EXPECT_EQ(fresh.szLanguage, "resources_hi");
    EXPECT_FALSE(fresh.bSoundAble);
    EXPECT_FALSE(fresh.bVoiceAble);
    // Switched off: both volumes 0, whatever the levels.
    EXPECT_EQ(audioEvents(), (std::vector<std::string>{"music 0.00", "effects 0.00"}));
}

TEST_F(UserItemTest, SwitchesApplyTheLevelsToTheAudio) {
    auto& u = GlobalUserItem();
    // Assigned directly, not through the setters, so no audio call is logged before the switches
    // are flipped.
    u.nMusic = 40;
    u.nSound = 70;
    u.setVoiceAble(false);
    u.setVoiceAble(true);
    u.setSoundAble(false);
    u.setSoundAble(true);
    // The voice switch governs the music: off sets volume 0 and then pauses, on restores 40 / 100
    // = 0.40 and then resumes. The sound switch only changes the effects volume and never pauses
    // anything.
    EXPECT_EQ(audioEvents(), (std::vector<std::string>{"music 0.00", "pause", "music 0.40", "resume",
                                                       "effects 0.00", "effects 0.70"}));
    EXPECT_EQ(engine::AudioEngine::getInstance().getMusicVolume(), 0.4);
    EXPECT_EQ(engine::AudioEngine::getInstance().getEffectsVolume(), 0.7);
    // The key is stored with this spelling; changing it on one side would lose the choices already
    // saved on devices.
    EXPECT_TRUE(engine::UserDefault::getInstance().getBool("vocieable", false));
    EXPECT_TRUE(engine::UserDefault::getInstance().getBool("soundable", false));
}

TEST_F(UserItemTest, AnInstalledAudioTakesTheSettingsInPlaceOfTheEngine) {
    // Writes its calls in the same form as audioEvents, so the two lists can be compared alike.
    struct Recording : client::UserAudio {
        void setMusicVolume(double v) override { calls.push_back("music " + std::to_string(v).substr(0, 4)); }
        void setEffectsVolume(double v) override {
            calls.push_back("effects " + std::to_string(v).substr(0, 4));
        }
        void pauseMusic() override { calls.push_back("pause"); }
        void resumeMusic() override { calls.push_back("resume"); }
        std::vector<std::string> calls;
    };
    auto recording = std::make_shared<Recording>();
    client::setUserAudio(recording);
    GlobalUserItem().setMusicVolume(25);
    GlobalUserItem().setVoiceAble(false);
    EXPECT_EQ(recording->calls, (std::vector<std::string>{"music 0.25", "music 0.00", "pause"}));
    EXPECT_TRUE(audioEvents().empty());
    // Null hands the settings back to the engine audio. The level 25 is kept in the user item, not
    // in the audio, so switching voice on again gives the engine 0.25.
    client::setUserAudio(nullptr);
    GlobalUserItem().setVoiceAble(true);
    EXPECT_EQ(audioEvents(), (std::vector<std::string>{"music 0.25", "resume"}));
}

// A view that also implements LanguageRefresh, the interface through which a language change
// reaches the running scene. It counts the calls.
class LanguageView : public base::ViewBase, public client::LanguageRefresh {
public:
    using base::ViewBase::ViewBase;
    void refreshLanguage() override { ++refreshed; }
    int refreshed = 0;
};

TEST_F(UserItemTest, ALanguageChangeRefreshesTheRunningSceneWhenItCan) {
    base::AppBase app;
    auto view = base::ViewBase::make<LanguageView>(app, "LanguageView");
    view->showWithScene();
    // A step of zero seconds lets the director take up the new scene without moving time on.
    engine::Director::getInstance().step(0);
    GlobalUserItem().setLanguage("resources_hi");
    EXPECT_EQ(view->refreshed, 1);
    EXPECT_TRUE(env.logged("刷新语言"));

    auto plain = base::ViewBase::make<base::ViewBase>(app, "Plain");
    plain->showWithScene();
    engine::Director::getInstance().step(0);
    env.clearLines();
    GlobalUserItem().setLanguage("resources_en");
    // The first view is still alive, but its scene no longer runs, so its count stays at 1. The
    // plain view has no LanguageRefresh and is passed over, yet the language is stored all the
    // same.
    EXPECT_EQ(view->refreshed, 1);
    EXPECT_FALSE(env.logged("刷新语言"));
    EXPECT_EQ(engine::UserDefault::getInstance().getString("szLanguage"), "resources_en");
}

TEST_F(UserItemTest, StoredShowGameListNilCountsAsAbsent) {
    auto& store = engine::UserDefault::getInstance();
    // The literal text "nil" stands for no list, so it must not load as a list with one entry
    // called "nil". A value without a separator does load as a list of one.
    store.setString("showGameList", "nil");
    GlobalUserItem().LoadData();
    EXPECT_FALSE(GlobalUserItem().showGameList);
    store.setString("showGameList", "201");
    GlobalUserItem().LoadData();
    EXPECT_EQ(GlobalUserItem().showGameList, (std::vector<std::string>{"201"}));
}

// Makes a room of kind 201, gold unless another genre is given. The index is the room's 1-based
// place in its list, which the lookups hand back.
GameServerItem room(uint16_t sort, uint16_t server, double entry, int index,
                    uint16_t genre = client::GAME_GENRE_GOLD) {
    GameServerItem r;
    r.wKindID = 201;
    r.wSortID = sort;
    r.wServerID = server;
    r.lEnterScore = entry;
    r.wServerType = genre;
    r._nRoomIndex = index;
    return r;
}

TEST_F(UserItemTest, RoomLookups) {
    auto& u = GlobalUserItem();
    u.roomlist = {
        {201,
         {room(1, 100, 0, 1), room(2, 101, 10, 2), room(3, 102, 100, 3, client::GAME_GENRE_PERSONAL),
          room(4, 103, 1000, 4, client::GAME_GENRE_MATCH)}},
        {211, {}},
    };
    u.nCurGameKind = 201;
    EXPECT_EQ(u.GetGameRoom().size(), 4u);
    EXPECT_TRUE(u.GetGameRoom(999).empty());
    EXPECT_EQ(u.GetRoomCount(), 4);
    EXPECT_EQ(u.GetRoomCount(211), 0);
    EXPECT_EQ(u.GetRoomCount(999), 0);
    EXPECT_EQ(u.GetGameRoomCount(), 3);
    EXPECT_EQ(u.GetGameRoomEducateCount(), 0);

    // Room indexes start at 1, so 0 and 5 both fall outside the four rooms. Arguments left out
    // come from nCurGameKind and nCurRoomIndex, and the latter's -1 also finds nothing.
    EXPECT_FALSE(u.GetRoomInfo(0));
    EXPECT_FALSE(u.GetRoomInfo(5));
    ASSERT_TRUE(u.GetRoomInfo(1));
    EXPECT_EQ(u.GetRoomInfo(1)->wSortID, 1);
    EXPECT_FALSE(u.GetRoomInfo(1, 211));
    EXPECT_FALSE(u.GetRoomInfo(1, 999));
    EXPECT_FALSE(u.GetRoomInfo()); // nCurRoomIndex -1
    u.nCurRoomIndex = 2;
    EXPECT_EQ(u.GetRoomInfo()->wServerID, 101);

    // This lookup goes by server id, not by place: server 101 sits at index 2. Personal and match
    // rooms are refused even though their ids are in the list.
    EXPECT_EQ(u.GetGameRoomInfo(101)->_nRoomIndex, 2);
    EXPECT_FALSE(u.GetGameRoomInfo(102)); // personal
    EXPECT_FALSE(u.GetGameRoomInfo(103)); // match
    EXPECT_FALSE(u.GetGameRoomInfo(101, 211));
    EXPECT_EQ(u.normalRoomIndex(), 1);
    EXPECT_FALSE(u.normalRoomIndex(211));
}

TEST_F(UserItemTest, QuickStartRoom) {
    auto& u = GlobalUserItem();
    u.roomlist = {{201, {room(1, 1, 0, 1), room(2, 2, 10, 2), room(3, 3, 100, 3), room(4, 4, 1000, 4)}},
                  {211, {}}};
    struct Case {
        double score;
        std::optional<int> kind;
        std::optional<int> expected;
    };
    // The pick is the highest room whose entry score the player can meet, 10 included for room 2:
    // 150 covers 0, 10 and 100 but not 1000, so room 3. The result does not fall below 2 here: a
    // score of 5 meets only room 1, yet gives 2, as does the empty list of kind 211. A kind with
    // no list gives nothing.
    const std::vector<Case> cases = {
        {150, 201, 3}, {5, 201, 2}, {10, 201, 2}, {5000, 201, 4}, {150, 211, 2}, {150, 999, std::nullopt},
    };
    for (const auto& c : cases) {
        u.lUserScore = c.score;
        EXPECT_EQ(u.canJoinMaxRoomIndex(c.kind), c.expected) << c.score;
    }
    u.nCurGameKind = 201;
    u.lUserScore = 150;
    EXPECT_EQ(u.canJoinMaxRoomIndex(), 3);
    client::GlobalSwitch().setIndex(1); // the review edition offers a single room
    EXPECT_EQ(u.canJoinMaxRoomIndex(201), 1);
    // An unknown kind still yields nothing under switch index 1, so the single-room answer must
    // not come before the check that the kind exists.
    EXPECT_FALSE(u.canJoinMaxRoomIndex(999));
}

TEST_F(UserItemTest, AntiCheat) {
    auto& u = GlobalUserItem();
    u.dwUserID = 1001;
    EXPECT_FALSE(u.isAntiCheat());
    // The extra bit shows that the rule is tested as a flag and not compared as a whole; 0x1
    // alone, further down, does not count.
    u.dwServerRule = client::SR_ALLOW_AVERT_CHEAT_MODE | 0x1;
    EXPECT_TRUE(u.isAntiCheat());
    EXPECT_FALSE(u.isAntiCheatValid(2002)); // not in a game
    u.bEnterGame = true;
    // Three things have to hold together: the rule flag is set, the player is in a game, and the
    // id asked about is not the player's own.
    EXPECT_TRUE(u.isAntiCheatValid(2002));
    EXPECT_FALSE(u.isAntiCheatValid(1001));
    u.dwServerRule = 0x1;
    EXPECT_FALSE(u.isAntiCheatValid(2002));
}

TEST(UserItemHelpers, DateNumber) {
    // The result is the text between the first "(" and the next ")". A missing ")" means up to the
    // end, so "(12" gives "12", and a text without "(" gives an empty string.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/Date(1700000000000)/", "1700000000000"},
        {"(12", "12"},
        {"no bracket", ""},
        {"a(b)c(d)", "b"},
        {"()", ""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(client::GlobalUserItemTable::getDateNumber(text), expected) << text;
    }
}

TEST_F(UserItemTest, ModuleLoadResetsTheUserButKeepsStoredSettings) {
    // Clearing and registering again makes sure that the require below runs the module body, even
    // if the module was loaded earlier in the process.
    base::ModuleRegistry::instance().clear();
    client::registerClientModules();
    auto& u = GlobalUserItem();
    // The first three values survive the load and the four after them do not. They are set without
    // setters, so nothing is in the store: bDayAble staying false shows that the load leaves it
    // alone instead of reading it back.
    u.headFrameID = 6;
    u.bDayAble = false;
    u.nCurRoomID = 4;
    u.lUserScore = 50;
    u.szNickName = "x";
    u.m_tabOriginGameList.push_back(base::GameListItem{});
    u.bEnableRoomCard = true;
    base::ModuleRegistry::instance().require("client.src64.plaza.models.GlobalUserItem");
    EXPECT_EQ(u.lUserScore, 0);
    EXPECT_EQ(u.szNickName, "");
    EXPECT_EQ(u.szSign, "此人很懒，没有签名");
    EXPECT_EQ(u.bili, 1000);
    EXPECT_EQ(u.headFrameID, 6);
    EXPECT_FALSE(u.bDayAble);
    EXPECT_EQ(u.nCurRoomID, 4);
    EXPECT_TRUE(u.m_tabOriginGameList.empty());
    EXPECT_FALSE(u.bEnableRoomCard);

    // Unloading keeps the table; loading again runs the module body on it.
    u.lUserScore = 9;
    // The reference u stays valid across the unload, since the item does not belong to the
    // registry.
    base::ModuleRegistry::instance().unload("client.plaza.models.GlobalUserItem");
    EXPECT_EQ(u.lUserScore, 9);
    base::ModuleRegistry::instance().require("client.src64.plaza.models.GlobalUserItem");
    EXPECT_EQ(u.lUserScore, 0);
}

} // namespace
