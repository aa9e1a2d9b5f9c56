/*
 * Tests the logon dialogue of ClientFrame: what each kind of logon sends, how the answers fill
 * GlobalUserItem and the set-aside rooms, and how onQuickLogon repeats the last logon. One group
 * runs against the real localplatform server and compares the user with its account store. The
 * other uses a scripted peer, which reads the raw request frames and answers with records built
 * here, some of them cut short. A logon record fills the user, but the logon is reported as
 * successful at the end of the server list. The logon mode left by one request decides what the
 * next repeat sends.
 */
#include "client/external/ExternalFunNetData.h"
#include "client/header/CMD_LogonServer.h"
#include "localplatform/logon/Records.h"
#include "localplatform/logon/Rooms.h"
#include "native/Digest.h"
#include "tests/client/ClientFrameSupport.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace {

using client::ClientFrame;
using client::GlobalUserItem;
using namespace cftest;

// Logon requests carry the md5 of the password in upper case, so expected values pass through
// here. The parameter is unsigned char because toupper is undefined for negative values, which a
// plain char may hold.
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// A logon-success record of the scripted peer.
localplatform::Record logonRecord(int64_t userId) {
    localplatform::Record r;
    // Every field in the wire table first gets an empty or zero value of its own type, so that the
    // record is complete for body(). The values the tests look at are then set over these.
    for (const auto& f : client::CMD_MB_LogonSuccess) {
        if (f.t == "string") {
            r.set(f.k, std::string());
        } else if (f.t == "double") {
            r.set(f.k, 0.0);
        } else {
            r.set(f.k, int64_t{0});
        }
    }
    // The game id is derived from the user id, 77 giving 100077, so that a mix-up of the two would
    // show.
    r.set("dwUserID", userId).set("dwGameID", userId + 100000).set("szNickName", "Peer Nick");
    r.set("szAccount", "peer-account").set("lUserScore", 12.5).set("szDynamicPass", std::string(32, 'a'));
    return r;
}

localplatform::Record roomRecord(uint16_t kind, uint16_t serverId, uint16_t type) {
    localplatform::Record r;
    // Filled from the table like the logon record. The kind, the server id and the type are what
    // the tests tell rooms apart by.
    for (const auto& f : client::tagGameServer) {
        if (f.t == "string") {
            r.set(f.k, std::string());
        } else if (f.t == "double") {
            r.set(f.k, 0.0);
        } else {
            r.set(f.k, int64_t{0});
        }
    }
    r.set("wKindID", int64_t{kind}).set("wServerID", int64_t{serverId}).set("wServerType", int64_t{type});
    return r;
}

// Puts encoded records end to end, which is how one server-list frame carries several rooms. The
// receiver finds their number from the length, so there is no count and no separator.
std::vector<uint8_t> joined(const std::vector<std::vector<uint8_t>>& parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// --- Against localplatform ---------------------------------------------------------------------------

TEST_F(PlatformFrameTest, GuestLogonRunsToSuccessWithTheUserFilled) {
    connect();
    EXPECT_EQ(view->shown, 1);
    EXPECT_EQ(view->dismissed, 1);
    EXPECT_FALSE(frame().isRetryTimerRunning());

    std::vector<bool> userAtSuccess;
    // Reads the guest flag while SUCCESS_LOGIN is being reported. A view that acts on the report
    // must already find it set; a check after the wait could not show that.
    onReport = [&](int code, const json&) {
        if (code == client::SUCCESS_LOGIN) {
            userAtSuccess.push_back(GlobalUserItem().bVistor);
        }
    };
    frame().sendVisitor();
    ASSERT_TRUE(waitFor(client::SUCCESS_LOGIN));
    EXPECT_EQ(codes(), (std::vector<int>{client::CONNECT_OK, client::SUCCESS_LOGIN}));
    EXPECT_EQ(userAtSuccess, (std::vector<bool>{true}));

    const auto account = server.accounts().findGuest(frame().machineId());
    ASSERT_TRUE(account);
    const auto& user = GlobalUserItem();
    EXPECT_EQ(user.dwUserID, static_cast<uint32_t>(account->userId));
    EXPECT_EQ(user.dwGameID, static_cast<uint32_t>(account->gameId));
    EXPECT_EQ(user.szNickName, account->nickname);
    EXPECT_EQ(user.szDynamicPass, account->dynamicPassword);
    EXPECT_EQ(user.lUserScore, server.accounts().wallet(account->userId).score);
    EXPECT_GT(user.lUserScore, 0);
    EXPECT_EQ(user.szMachine, "Z50216TTTTTTTTTTTTTTTTTTT");
    EXPECT_EQ(user.szIpAdress, "192.168.1.1");
    EXPECT_TRUE(user.bVistor);
    EXPECT_FALSE(user.bThirdPartyLogin);
    EXPECT_EQ(user._logonMode, 2);
    // Mode 2 stands for a guest logon. The frame and the user item each keep the mode, and the two
    // must agree.
    EXPECT_EQ(frame().logonMode(), 2);
    EXPECT_EQ(server.logon().sessionsOf(account->userId).size(), 1u);

    // The server list's rooms are set aside by kind.
    std::vector<uint16_t> gamePorts;
    for (size_t i = 0; i < server.gameServerCount(); ++i) {
        gamePorts.push_back(server.gamePort(i));
    }
    std::set<int> listed;
    // The expected rooms come from the server's own store, listed with the ports it really opened.
    // Only the server ids are compared, as sets, so the order does not matter.
    for (const auto& room : localplatform::listRooms(server.store(), "127.0.0.1", gamePorts)) {
        listed.insert(room.wServerID);
    }
    std::set<int> kept;
    for (const auto& [kind, rooms] : frame().tempAllRoom()) {
        for (const auto& room : rooms) {
            EXPECT_EQ(room.wKindID, kind);
            kept.insert(room.wServerID);
        }
    }
    // Without this check two empty sets would be equal and the test would pass with no rooms at
    // all.
    EXPECT_FALSE(kept.empty());
    EXPECT_EQ(kept, listed);
}

TEST_F(PlatformFrameTest, AWrongPasswordIsRefusedWithTheServersTextAndTheSocketClosed) {
    localplatform::AccountSpec spec;
    spec.account = "9876543210";
    spec.password = "right-pass-1";
    const auto account = server.accounts().create(spec);
    connect();

    frame().sendLogon("9876543210", "wrong-pass-1");
    ASSERT_TRUE(waitFor(client::INVALID_LOGIN));
    EXPECT_EQ(last(client::INVALID_LOGIN)->data, localplatform::LogonServer::kTextCredentials);
    // A refusal ends the connection for good: the socket is closed and no timer runs, so nothing
    // reconnects until the next request.
    EXPECT_FALSE(frame().isConnected());
    EXPECT_FALSE(frame().isRetryTimerRunning());
    EXPECT_TRUE(server.logon().sessionsOf(account.userId).empty());
    EXPECT_FALSE(GlobalUserItem().dwUserID);

    // A logon after the refusal is held, the connection made again, and the logon sent once it is.
    EXPECT_FALSE(frame().sendLogon("9876543210", "right-pass-1"));
    EXPECT_EQ(view->shown, 2);
    ASSERT_TRUE(waitFor(client::SUCCESS_LOGIN));
    EXPECT_EQ(codes(), (std::vector<int>{client::CONNECT_OK, client::INVALID_LOGIN, client::CONNECT_OK,
                                         client::SUCCESS_LOGIN}));
    const auto& user = GlobalUserItem();
    EXPECT_EQ(user.dwUserID, static_cast<uint32_t>(account.userId));
    EXPECT_EQ(user.szAccount, "9876543210");
    EXPECT_EQ(user.szPassword, "right-pass-1");
    EXPECT_FALSE(user.bVistor);
    EXPECT_FALSE(user.bThirdPartyLogin);
}

TEST_F(PlatformFrameTest, ARegistrationIsRepeatedAsAnAccountLogon) {
    const std::string phone = "9123456780";
    // The registration has to bring a code that the server issued for this phone number.
    const std::string smsCode = server.accounts().issueCode(phone, localplatform::CodePurpose::Registration);
    connect();
    frame().sendRegister(phone, "fresh-pass-2", std::nullopt, std::nullopt, smsCode);
    ASSERT_TRUE(waitFor(client::SUCCESS_LOGIN));
    const auto account = server.accounts().findByAccount(phone);
    ASSERT_TRUE(account);
    auto& user = GlobalUserItem();
    EXPECT_EQ(user.dwUserID, static_cast<uint32_t>(account->userId));
    EXPECT_EQ(user.szAccount, phone);
    EXPECT_EQ(user.szPassword, "fresh-pass-2");
    // A registration leaves mode 1, together with the account and password that the repeat needs.
    EXPECT_EQ(user._logonMode, 1);

    frame().onCloseSocket();
    // The hook is set after the socket is closed and before connect(), so that it catches the new
    // CONNECT_OK. The repeat is therefore sent from inside the report.
    onReport = [&](int code, const json&) {
        if (code == client::CONNECT_OK) {
            frame().onQuickLogon(); // as the hall does
        }
    };
    connect();
    // Reports add up over the whole test, so the second success is awaited by its count.
    ASSERT_TRUE(waitFor(client::SUCCESS_LOGIN, 2));
    // The repeat goes out as an account logon, which turns mode 1 into 0. Registering again would
    // be wrong, as the account exists by now.
    EXPECT_EQ(frame().logonMode(), 0);
    EXPECT_EQ(user.dwUserID, static_cast<uint32_t>(account->userId));
    EXPECT_EQ(user.szPassword, "fresh-pass-2");
}

TEST_F(PlatformFrameTest, ASocialLogonAndItsRepeatReachTheSameAccount) {
    connect();
    frame().onLoginByThirdParty("fb-4711", "Fb Player", 1, client::YL::ThirdParty::FACEBOOK);
    ASSERT_TRUE(waitFor(client::SUCCESS_LOGIN));
    auto& user = GlobalUserItem();
    // This is a copy, not a reference, so the check after the second logon compares old with new
    // and not the field with itself.
    const auto first = user.dwUserID;
    ASSERT_TRUE(first);
    EXPECT_EQ(user.szNickName, "Fb Player");
    EXPECT_TRUE(user.bThirdPartyLogin);
    EXPECT_FALSE(user.bVistor);

    // The logon scene keeps the social data; the hall's repeat uses it.
    user.thirdPartyData = client::ThirdPartyData{"fb-4711", "Fb Player", 1, client::YL::ThirdParty::FACEBOOK};
    frame().onCloseSocket();
    connect();
    frame().onQuickLogon();
    ASSERT_TRUE(waitFor(client::SUCCESS_LOGIN, 2));
    EXPECT_EQ(user.dwUserID, first);
    EXPECT_EQ(frame().logonMode(), 3);
}

// --- Against a scripted peer -------------------------------------------------------------------------

struct FieldCheck {
    std::string key;
    json value;
};

// One request to send and what the peer must receive. The table gives both the expected body size
// and the way to decode it; fields holds the values checked beyond the common ones. The span does
// not own the table, which must outlive the case.
struct RequestCase {
    const char* name;
    std::function<void(ClientFrame&)> send;
    uint16_t sub;
    std::span<const client::WireField> table;
    std::vector<FieldCheck> fields;
};

// The cases run in order over one connection and build on each other. The registration leaves its
// phone number and the channel code behind, and the two logons after it must carry them. Moving a
// case changes what is expected.
TEST_F(ScriptedPeerTest, LogonRequestsCarryTheirFields) {
    auto& df = base::appdf();
    df.spreadgameid = 212674;
    df.package = "brelonix";
    // With no channel code, the first cases fall back on the default tracker.
    df.channelCode.clear();
    GlobalUserItem().googleAdid = "adid-1";
    GlobalUserItem().defaultTracker = "tracker-default";
    const std::string machine = "Z50216TTTTTTTTTTTTTTTTTTT";
    // These four fields are expected in every request, whatever its kind. Device type 16 is the
    // one for a desktop platform.
    const std::vector<FieldCheck> common = {{"wModuleID", 0xFFFF},
                                            {"dwPlazaVersion", 0x06070001},
                                            {"cbDeviceType", 16},
                                            {"szMachineID", machine}};

    const std::vector<RequestCase> cases = {
        {"account logon",
         [](ClientFrame& f) { f.sendLogon("9876543210", "pass-1"); },
         client::SUB_MB_LOGON_ACCOUNTS,
         client::CMD_MB_LogonAccounts,
         {{"szPassword", upper(native::md5("pass-1"))}, {"szAccounts", "9876543210"}, {"szMobilePhone", ""}}},
        {"guest logon",
         [](ClientFrame& f) { f.sendVisitor(); },
         client::SUB_MB_LOGON_VISITOR,
         client::CMD_MB_LogonVisitor,
         {{"dwSpreaderGameID", 212674},
          {"szAgentID", "0"},
          {"szMobilePhone", ""},
          {"szGoogleAdid", "adid-1"},
          {"szDefaultTracker", "tracker-default"},
          {"szEditionID", "brelonix"}}},
        {"social logon",
         [](ClientFrame& f) { f.onLoginByThirdParty("fb-1", "Nick", 1, client::YL::ThirdParty::FACEBOOK); },
         client::SUB_MB_LOGON_OTHERPLATFORM,
         client::CMD_MB_LogonOtherPlatform,
         {{"cbGender", 1},
          {"cbPlatformID", client::YL::ThirdParty::FACEBOOK},
          {"szUserUin", "fb-1"},
          {"szNickName", "Nick"},
          {"szCompellation", "Nick"},
          {"szAccounts", ""},
          {"szMobilePhone", ""},
          {"dwSpreaderGameID", 212674},
          {"szGoogleAdid", "adid-1"},
          {"szDefaultTracker", "tracker-default"},
          {"szEditionID", "brelonix"}}},
        {"registration",
         [&df](ClientFrame& f) {
             // Set inside the lambda because the whole list is built before the first case runs.
             // Set any earlier, it would also change the guest and social logons above.
             df.channelCode = "channel-7"; // the channel's tracker wins over the default one
             // Missing options become plain values: no gender is sent as 0. The spreader comes as
             // text and is sent as the number 100001, while text that is no number, as in the last
             // case, is sent as 0.
             f.sendRegister("9123456789", "pass-2", std::nullopt, std::string("100001"), "1234");
         },
         client::SUB_MB_REGISTER_ACCOUNTS,
         client::CMD_MB_RegisterAccounts,
         {{"szLogonPass", upper(native::md5("pass-2"))},
          {"wFaceID", 1},
          {"cbGender", 0},
          {"szAccounts", "9123456789"},
          {"szNickName", ""},
          {"dwSpreaderID", 100001},
          {"szAgentID", ""},
          {"szMobilePhone", "9123456789"},
          {"szMobileAgain", "9123456789"},
          {"szMobileCode", "1234"},
          {"szGoogleAdid", "adid-1"},
          {"szDefaultTracker", "channel-7"},
          {"szEditionID", "brelonix"}}},
        {"account logon after a registration",
         [](ClientFrame& f) { f.sendLogon("9876543210", "pass-1"); },
         client::SUB_MB_LOGON_ACCOUNTS,
         client::CMD_MB_LogonAccounts,
         {{"szMobilePhone", "9123456789"}}},
        {"guest logon after a registration",
         [](ClientFrame& f) { f.sendVisitor(); },
         client::SUB_MB_LOGON_VISITOR,
         client::CMD_MB_LogonVisitor,
         {{"szMobilePhone", "9123456789"}, {"szDefaultTracker", "channel-7"}}},
        {"registration with a spreader that is no number",
         [](ClientFrame& f) { f.sendRegister("9123456789", "pass-2", 1, std::string("abc"), "1234"); },
         client::SUB_MB_REGISTER_ACCOUNTS,
         client::CMD_MB_RegisterAccounts,
         {{"dwSpreaderID", 0}, {"cbGender", 1}}},
    };

    auto link = connect();
    ASSERT_TRUE(link);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.send(frame());
        const auto f = link->readFrame();
        ASSERT_TRUE(f);
        EXPECT_EQ(f->main, client::MDM_MB_LOGON);
        EXPECT_EQ(f->sub, c.sub);
        // The body is always the table's full fixed size, even when strings in it are empty.
        EXPECT_EQ(f->body.size(), client::wireRecordBytes(c.table));
        auto packet = native::CCmd_Data::fromBody(f->main, f->sub, f->body);
        const json record = client::ExternalFun::read_netdata(client::descriptorOf(c.table), *packet);
        for (const auto& check : common) {
            ASSERT_TRUE(record.contains(check.key)) << check.key;
            EXPECT_EQ(record[check.key], check.value) << check.key;
        }
        for (const auto& check : c.fields) {
            EXPECT_EQ(record[check.key], check.value) << check.key;
        }
    }
}

TEST_F(ScriptedPeerTest, TheLogonCompletesAtTheEndOfTheServerList) {
    auto link = connect();
    ASSERT_TRUE(link);
    frame().sendVisitor();
    ASSERT_TRUE(link->readFrame());
    // Counted after the connection's own report, so that exactly one further report can be asked
    // for at the end.
    const size_t before = reports.size();

    // The logon record alone fills the user and reports nothing.
    link->sendFrame(client::MDM_MB_LOGON, client::SUB_MB_LOGON_SUCCESS,
                    logonRecord(77).body(client::CMD_MB_LogonSuccess));
    // Since the record brings no report to wait for, the user id appearing is the sign that it was
    // handled.
    ASSERT_TRUE(env.pumpUntil([] { return GlobalUserItem().dwUserID.has_value(); }));
    auto& user = GlobalUserItem();
    EXPECT_EQ(user.dwUserID, 77u);
    EXPECT_EQ(user.szNickName, "Peer Nick");
    EXPECT_EQ(user.szMachine, frame().machineId());
    // The guest flag still has to wait for the end of the list, although the user's id and name
    // are already filled.
    EXPECT_FALSE(user.bVistor);

    // Rooms: a personal room is skipped, a list whose length is no multiple of the record is dropped
    // whole, an empty list changes nothing.
    const auto gold = roomRecord(201, 1, client::GAME_GENRE_GOLD).body(client::tagGameServer);
    const auto personal = roomRecord(201, 2, client::GAME_GENRE_PERSONAL).body(client::tagGameServer);
    const auto other = roomRecord(211, 3, client::GAME_GENRE_GOLD).body(client::tagGameServer);
    // Two records less one byte: the first is still whole, yet it must not be kept either.
    auto cut = joined({other, other});
    cut.pop_back();
    link->sendFrame(client::MDM_MB_SERVER_LIST, client::SUB_MB_LIST_SERVER, joined({gold, personal, other}));
    link->sendFrame(client::MDM_MB_SERVER_LIST, client::SUB_MB_LIST_SERVER, cut);
    link->sendFrame(client::MDM_MB_SERVER_LIST, client::SUB_MB_LIST_SERVER, {});
    link->sendFrame(client::MDM_MB_SERVER_LIST, 150, {1, 2, 3}); // an unknown sub id
    link->sendFrame(client::MDM_MB_SERVER_LIST, client::SUB_MB_LIST_FINISH, {});
    ASSERT_TRUE(waitFor(client::SUCCESS_LOGIN));
    EXPECT_EQ(reports.size(), before + 1);
    EXPECT_TRUE(user.bVistor);

    // Lists are used instead of sets so that duplicates show: if room 3 were also taken from the
    // cut list, kind 211 would hold {3, 3}.
    std::map<int, std::vector<int>> kept;
    for (const auto& [kind, rooms] : frame().tempAllRoom()) {
        for (const auto& room : rooms) {
            kept[kind].push_back(room.wServerID);
        }
    }
    EXPECT_EQ(kept, (std::map<int, std::vector<int>>{{201, {1}}, {211, {3}}}));

    // A new logon record empties the set-aside rooms.
    link->sendFrame(client::MDM_MB_LOGON, client::SUB_MB_LOGON_SUCCESS,
                    logonRecord(77).body(client::CMD_MB_LogonSuccess));
    ASSERT_TRUE(env.pumpUntil([&] { return frame().tempAllRoom().empty(); }));
}

TEST_F(ScriptedPeerTest, TheEndOfTheListWithoutAWholeLogonRecordCompletesNothing) {
    auto link = connect();
    ASSERT_TRUE(link);
    frame().sendVisitor();
    ASSERT_TRUE(link->readFrame());

    // The list ends twice, first with no logon record at all and then after a record one byte too
    // short. Neither may report success or fill the user.
    link->sendFrame(client::MDM_MB_SERVER_LIST, client::SUB_MB_LIST_FINISH, {});
    auto cutRecord = logonRecord(78).body(client::CMD_MB_LogonSuccess);
    cutRecord.resize(cutRecord.size() - 1);
    link->sendFrame(client::MDM_MB_LOGON, client::SUB_MB_LOGON_SUCCESS, cutRecord);
    link->sendFrame(client::MDM_MB_SERVER_LIST, client::SUB_MB_LIST_FINISH, {});
    // A marker the test waits for: the refusal after them.
    localplatform::Record refusal;
    refusal.set("lResultCode", int64_t{2}).set("szDescribeString", "no");
    link->sendFrame(client::MDM_MB_LOGON, client::SUB_MB_LOGON_FAILURE,
                    refusal.body(client::CMD_MB_LogonFailure));
    // Frames on one connection arrive in order, so once the refusal is reported, the ones before
    // it have been handled. That makes the absence of SUCCESS_LOGIN certain without a fixed wait.
    ASSERT_TRUE(waitFor(client::INVALID_LOGIN));
    EXPECT_EQ(codes(), (std::vector<int>{client::CONNECT_OK, client::INVALID_LOGIN}));
    EXPECT_EQ(last(client::INVALID_LOGIN)->data, "no");
    EXPECT_FALSE(GlobalUserItem().dwUserID);
    EXPECT_TRUE(link->waitClosed());
}

// The repeat of the last logon, by the connection's mode.
TEST_F(ScriptedPeerTest, QuickLogonRepeatsTheLastLogonByMode) {
    auto link = connect();
    ASSERT_TRUE(link);
    auto& user = GlobalUserItem();

    // No mode yet: nothing is sent.
    frame().onQuickLogon();
    // Silence can be shown only by waiting, so this wait is kept short.
    EXPECT_FALSE(link->readFrame(std::chrono::milliseconds(100)));

    // One earlier logon and the repeat expected after it. An empty sub means that the repeat must
    // send nothing; an empty field means that the content is not checked.
    struct Case {
        const char* name;
        std::function<void()> before; // makes the mode
        std::optional<uint16_t> sub;  // what the repeat sends
        std::optional<std::pair<std::string, std::string>> field;
        int modeAfter;
    };
    const std::vector<Case> cases = {
        {"account", [] { frame().sendLogon("acc-0", "pw-0"); }, client::SUB_MB_LOGON_ACCOUNTS,
         std::pair<std::string, std::string>{"szAccounts", "kept-account"}, 0},
        {"registration",
         [] { frame().sendRegister("9000000001", "pw-1", std::nullopt, std::nullopt, "1111"); },
         client::SUB_MB_LOGON_ACCOUNTS, std::pair<std::string, std::string>{"szAccounts", "kept-account"}, 0},
        {"guest", [] { frame().sendVisitor(); }, client::SUB_MB_LOGON_VISITOR, std::nullopt, 2},
        {"social with saved data",
         [&user] {
             // The first logon uses fb-9 and the saved data fb-saved, so the id in the repeat
             // shows that it was built from the saved data.
             frame().onLoginByThirdParty("fb-9", "N", 0, 1);
             user.thirdPartyData = client::ThirdPartyData{"fb-saved", "Saved", 1, 1};
         },
         client::SUB_MB_LOGON_OTHERPLATFORM, std::pair<std::string, std::string>{"szUserUin", "fb-saved"}, 3},
        {"social without saved data",
         [&user] {
             frame().onLoginByThirdParty("fb-9", "N", 0, 1);
             // The case before this one left saved data behind, so it has to be removed here.
             user.thirdPartyData.reset();
         },
         std::nullopt, std::nullopt, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        // Takes the first logon's own frame off the link, so that the next read sees the repeat or
        // nothing.
        ASSERT_TRUE(link->readFrame());
        // The user's account and password are changed after the first logon. The repeat must carry
        // these and not acc-0 or pw-0, which proves that it reads the user item.
        user.szAccount = "kept-account";
        user.szPassword = "kept-password";
        frame().onQuickLogon();
        // Up to 5 s are allowed for a repeat that must come, but 100 ms where none is expected, as
        // that wait runs out in full each time.
        const auto f = link->readFrame(std::chrono::milliseconds(c.sub ? 5000 : 100));
        EXPECT_EQ(f.has_value(), c.sub.has_value());
        if (f && c.sub) {
            EXPECT_EQ(f->sub, *c.sub);
            if (c.field) {
                std::span<const client::WireField> table = client::CMD_MB_LogonAccounts;
                if (*c.sub == client::SUB_MB_LOGON_OTHERPLATFORM) {
                    table = client::CMD_MB_LogonOtherPlatform;
                }
                auto packet = native::CCmd_Data::fromBody(f->main, f->sub, f->body);
                const auto record = client::ExternalFun::read_netdata(client::descriptorOf(table), *packet);
                EXPECT_EQ(record[c.field->first], c.field->second);
                if (*c.sub == client::SUB_MB_LOGON_ACCOUNTS) {
                    EXPECT_EQ(record["szPassword"], upper(native::md5("kept-password")));
                }
            }
        }
        // A registration's mode 1 becomes 0 through its repeat. The other modes stay as they were,
        // even for the social case in which nothing is sent.
        EXPECT_EQ(frame().logonMode(), c.modeAfter);
        EXPECT_EQ(user._logonMode, c.modeAfter);
    }
}

// On a phone the machine id comes from the host, and the guest logon asks for it again.
class AndroidPeerTest : public ScriptedPeerTest {
protected:
    // The base class is set up before the host exists. The reset therefore has to follow the
    // script for getUUID, so that the frame is made anew with that answer at hand, and listen()
    // has to follow the reset to serve the new frame.
    AndroidPeerTest()
        : ScriptedPeerTest(engine::TargetPlatform::Android) {
        host = std::make_shared<host::ScriptedHost>();
        host::installHost(host);
        host->script("getUUID", host::ScriptedHost::Script::returns(std::string("uuid-1")));
        ClientFrame::reset();
        listen();
    }
    // Runs before the base class is torn down. The frame goes first, while the host it was made
    // under is still installed.
    ~AndroidPeerTest() override {
        ClientFrame::reset();
        host::uninstallHost();
    }
    // Shares its name with the namespace. Code such as host::installHost still compiles because a
    // name before :: is looked up among namespaces and types, not data members.
    std::shared_ptr<host::ScriptedHost> host;
};

TEST_F(AndroidPeerTest, AGuestLogonReadsTheMachineIdAgain) {
    EXPECT_EQ(frame().machineId(), native::md5("uuid-1"));
    EXPECT_EQ(frame().deviceType(), 17);
    auto link = connect();
    ASSERT_TRUE(link);

    // The host now gives another id. The account logon that follows must still carry the md5 of
    // uuid-1, since it uses the id the frame already has.
    host->script("getUUID", host::ScriptedHost::Script::returns(std::string("uuid-2")));
    frame().sendLogon("acc", "pw");
    auto f = link->readFrame();
    ASSERT_TRUE(f);
    auto packet = native::CCmd_Data::fromBody(f->main, f->sub, f->body);
    EXPECT_EQ(client::ExternalFun::read_netdata(client::descriptorOf(client::CMD_MB_LogonAccounts),
                                                *packet)["szMachineID"],
              native::md5("uuid-1"));

    frame().sendVisitor();
    f = link->readFrame();
    ASSERT_TRUE(f);
    packet = native::CCmd_Data::fromBody(f->main, f->sub, f->body);
    const auto record =
        client::ExternalFun::read_netdata(client::descriptorOf(client::CMD_MB_LogonVisitor), *packet);
    EXPECT_EQ(record["szMachineID"], native::md5("uuid-2"));
    EXPECT_EQ(record["cbDeviceType"], 17);
    // The new id replaces the frame's own instead of going into this one request alone, so the
    // logon record that follows puts it into the user item as well.
    EXPECT_EQ(frame().machineId(), native::md5("uuid-2"));

    link->sendFrame(client::MDM_MB_LOGON, client::SUB_MB_LOGON_SUCCESS,
                    logonRecord(5).body(client::CMD_MB_LogonSuccess));
    ASSERT_TRUE(env.pumpUntil([] { return GlobalUserItem().dwUserID.has_value(); }));
    EXPECT_EQ(GlobalUserItem().szMachine, native::md5("uuid-2"));
}

} // namespace
