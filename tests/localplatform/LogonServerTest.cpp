/*
 * Tests the logon server over real links: logons of guests, phone accounts and social users, the
 * user services that follow, and the messages the platform pushes. A test opens a link, logs on
 * through it, and sends its service requests on that same link, since the server ties a session to
 * the link. What comes back is compared field by field, and then the store, the accounts or the
 * bank are read directly to see that the change was really made or really refused. Links, HTTP
 * interface and store belong to one running platform, which the fixture starts and a test can
 * restart.
 */
#include "LogonClient.h"
#include "RouteFixture.h"
#include "client/header/CMD_LogonServer.h"
#include "engine/Log.h"
#include "native/Digest.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>

namespace {

using namespace client;
using lptest::json;
using lptest::LogonLink;
using lptest::LogonOutcome;
using lptest::RouteTest;
using lptest::valid;

// The logon requests carry digests in upper case, while native::md5 gives lower case. The
// conversion through unsigned char matters because toupper is undefined for negative values, which
// a plain char can hold.
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Accepts both cases of the letters but only the exact length of 32.
bool isHex32(const std::string& s) {
    return s.size() == 32 && std::all_of(s.begin(), s.end(),
                                         [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// --- User-service requests, in the client's field order --------------------------------------------------

native::CCmd_Data saveRequest(uint32_t user, double amount) {
    // A deposit carries no pass. The body is 4 + 8 + 66 = 78 bytes, with the machine field taking
    // 33 units of two bytes.
    native::CCmd_Data p;
    p.pushdword(user);
    p.pushdouble(amount);
    p.pushstring("machine-1", 33);
    return p;
}

// Taking from the bank needs the digest of the exchange pass, in a field between the amount and
// the machine id.
native::CCmd_Data takeRequest(uint32_t user, double amount, const std::string& passDigest) {
    native::CCmd_Data p;
    p.pushdword(user);
    p.pushdouble(amount);
    p.pushstring(passDigest, 33);
    p.pushstring("machine-1", 33);
    return p;
}

// The order id comes from the client, and the server uses it to know a withdrawal again, so a test
// that wants a new withdrawal has to send a new id.
native::CCmd_Data exchangeRequest(uint32_t user, double amount, const std::string& passDigest,
                                  const std::string& orderId) {
    native::CCmd_Data p;
    p.pushdword(user);
    p.pushdouble(amount);
    p.pushstring(passDigest, LEN_PASSWORD);
    p.pushstring(orderId, LEN_PASSWORD);
    p.pushdword(0);
    return p;
}

// The digest here is that of the account's own password, not of the exchange pass that the bank
// requests carry.
native::CCmd_Data reliefRequest(uint32_t user, const std::string& passwordDigest) {
    native::CCmd_Data p;
    p.pushdword(user);
    p.pushstring(passwordDigest, LEN_PASSWORD);
    p.pushstring("machine-1", LEN_MACHINE_ID);
    return p;
}

native::CCmd_Data nicknameRequest(uint32_t user, const std::string& passwordDigest, const std::string& name) {
    native::CCmd_Data p;
    p.pushdword(user);
    p.pushstring(passwordDigest, 33);
    p.pushstring(name, LEN_NICKNAME);
    return p;
}

// The face comes before the user id, unlike in the other service requests, which begin with the
// user.
native::CCmd_Data faceRequest(int face, uint32_t user, const std::string& passwordDigest) {
    native::CCmd_Data p;
    p.pushword(face);
    p.pushdword(user);
    p.pushstring(passwordDigest, LEN_PASSWORD);
    p.pushstring("machine-1", LEN_MACHINE_ID);
    return p;
}

native::CCmd_Data tradableRequest(uint32_t user) {
    native::CCmd_Data p;
    p.pushdword(user);
    return p;
}

// The platform's clock starts at 2026-01-10 12:00:00 UTC; its zone is UTC+5:30, so the local time is
// 17:30.
class LogonServerTest : public RouteTest {
protected:
    // Called by the base fixture for the configuration it starts with, so the zone is set before
    // any time is written.
    void configure(localplatform::Config& config) override { config.zoneOffsetSeconds = kZone; }

    // The new run works on the same data, so what is found afterwards came from the store. Links
    // opened before are dead and have to be opened again.
    void restart() {
        platform.stop();
        start();
    }

    // The port is asked for at every call, so it is right after a restart too. The link is
    // returned by pointer because LogonLink can be neither copied nor moved, and resetting the
    // pointer closes it.
    std::unique_ptr<LogonLink> link() {
        auto l = std::make_unique<LogonLink>(platform.logonPort(), platform.seed().validation());
        EXPECT_TRUE(l->connected());
        return l;
    }

    // The machine id is the only thing that tells guests apart: the same text gives the same
    // account again.
    LogonOutcome guest(LogonLink& l, const std::string& machine) {
        return lptest::runLogon(l, SUB_MB_LOGON_VISITOR, lptest::visitorRequest(machine));
    }

    // A registration with the code the platform sent to the number.
    LogonOutcome registerPhone(LogonLink& l, const std::string& phone, const std::string& password) {
        // The code is taken straight from the accounts instead of from a message to the phone.
        // Each call issues a fresh one, so a registration refused after this is refused for some
        // other reason than its code.
        const std::string code =
            platform.accounts().issueCode(phone, localplatform::CodePurpose::Registration);
        return lptest::runLogon(
            l, SUB_MB_REGISTER_ACCOUNTS,
            lptest::registerRequest(phone, upper(native::md5(password)), "machine-1", code));
    }

    localplatform::Wallet wallet(int64_t user) {
        // A user without a wallet gives a default Wallet, so the checks fail on a number instead
        // of on an empty optional.
        return platform.bank().wallet(user).value_or(localplatform::Wallet{});
    }

    void setWallet(int64_t user, double score, double insure) {
        // Writes past the bank and its rules, to set up amounts a test needs. The withdrawable
        // score stays as it was, and a user without a wallet row is left without one.
        platform.store()
            .prepare("UPDATE wallets SET score = ?2, insure = ?3 WHERE user_id = ?1")
            .bind(1, user)
            .bind(2, score)
            .bind(3, insure)
            .run();
    }

    lptest::InsureResult bankCall(LogonLink& l, uint16_t sub, uint16_t replySub,
                                  const native::CCmd_Data& request) {
        // The result has to be the next frame on the link. A push still waiting there would be
        // taken for it and fail the check, so tests read their pushes before the next call.
        l.send(MDM_GP_USER_SERVICE, sub, request);
        return lptest::readInsureResult(*l.expect(MDM_GP_USER_SERVICE, replySub));
    }

    // Digests of the two texts that all clients share through the launch file: the exchange pass
    // guards the bank, and the guest marker stands in for a guest's password.
    std::string passDigest() { return native::md5(platform.seed().setting("exchangePass")); }
    std::string markerDigest() { return native::md5(platform.seed().setting("guestMarker")); }
    // The score a new account starts with, read from the seed so that a changed grant does not
    // break the tests.
    double grant() { return platform.seed().serverConfig()["registerGrantGold"].get<double>(); }

    // A mail of the store: its owner, title and content.
    std::tuple<int64_t, std::string, std::string> mail(int64_t id) {
        auto row = platform.store().prepare("SELECT user_id, title, content FROM mails WHERE mail_id = ?1");
        row.bind(1, id);
        if (!row.step()) {
            // No such mail: the owner 0 matches no user a test compares it with.
            return {0, "", ""};
        }
        return {row.integer(0), row.text(1), row.text(2)};
    }

    // 5.5 hours of 3600 seconds are 19800, and 12:00 UTC plus that is the 17:30 of kLocalTime.
    static constexpr int kZone = 19800;
    static constexpr const char* kLocalTime = "2026-01-10 17:30:00";
};

TEST_F(LogonServerTest, GuestLogonSendsTheUserRecordThenTheRoomsThenTheEnd) {
    auto l = link();
    const LogonOutcome out = guest(*l, "machine-guest-1");
    ASSERT_TRUE(out.accepted);
    const auto& s = out.success;

    EXPECT_EQ(s.bodySize, 412u + 2 * LEN_MOBILE_PHONE);
    EXPECT_TRUE(s.readWhole);
    const auto account = platform.accounts().find(s.userId);
    ASSERT_TRUE(account);
    EXPECT_TRUE(account->guest);
    // The record is compared with the account as the platform holds it, so values the server makes
    // up, such as the game id, need no fixed expectation.
    EXPECT_EQ(s.gameId, account->gameId);
    EXPECT_EQ(s.account, account->account);
    EXPECT_FALSE(s.account.empty());
    EXPECT_EQ(s.nickname, account->nickname);
    EXPECT_FALSE(s.nickname.empty());
    EXPECT_EQ(s.faceId, 0);
    EXPECT_EQ(s.customId, 0u);
    EXPECT_EQ(s.score, static_cast<double>(grant()));
    EXPECT_EQ(s.insure, 0.0);
    EXPECT_EQ(s.insureEnabled, 1);
    EXPECT_EQ(s.almsToday, 0);
    EXPECT_EQ(s.lockServerId, 0u);
    // The dynamic password is fresh, kept for the HTTP signature check, and only in the record.
    EXPECT_TRUE(isHex32(s.dynamicPass)) << "dynamic password form";
    EXPECT_EQ(account->dynamicPassword, s.dynamicPass);

    // Every seeded room, each record exactly 195 bytes, on its own game server of this platform.
    ASSERT_TRUE(out.finished);
    for (size_t size : out.listBodySizes) {
        EXPECT_EQ(size % LEN_GAME_SERVER_ITEM, 0u);
    }
    // Maps each room to the index of its game server, as stored. The port in the room record is
    // then checked against the port that server really listens on.
    std::map<uint16_t, size_t> serverOf;
    auto seeded = platform.store().prepare("SELECT server_id, game_server FROM rooms");
    while (seeded.step()) {
        serverOf[static_cast<uint16_t>(seeded.integer(0))] = static_cast<size_t>(seeded.integer(1));
    }
    ASSERT_FALSE(serverOf.empty());
    // Together with the check further down that all ids differ, this shows that each stored room
    // is listed exactly once.
    ASSERT_EQ(out.rooms.size(), serverOf.size());
    std::set<uint16_t> kinds;
    std::set<uint16_t> ids;
    for (const auto& r : out.rooms) {
        kinds.insert(r.kindId);
        ids.insert(r.serverId);
        EXPECT_EQ(r.addr, "127.0.0.1");
        // Has to stop the test here: the lookup below would add a missing room with index 0 and
        // compare the wrong port.
        ASSERT_TRUE(serverOf.contains(r.serverId));
        EXPECT_EQ(r.serverPort, platform.gamePort(serverOf[r.serverId]));
        EXPECT_EQ(r.serverType, GAME_GENRE_GOLD);
        EXPECT_FALSE(r.name.empty());
        EXPECT_GT(r.tableCount, 0);
    }
    EXPECT_EQ(kinds, (std::set<uint16_t>{201, 211}));
    EXPECT_EQ(ids.size(), out.rooms.size());
    // Finds the first room of the kind by its sort id rather than by its place in the list.
    const auto first = std::find_if(out.rooms.begin(), out.rooms.end(),
                                    [](const auto& r) { return r.kindId == 201 && r.sortId == 1; });
    ASSERT_NE(first, out.rooms.end());
    EXPECT_EQ(first->enterScore, 0.0);
    EXPECT_EQ(first->cellScore, 1.0);
}

TEST_F(LogonServerTest, ALogonWaitingForTheStoreHoldsUpNeitherTheGameServersNorOtherLinks) {
    // The store's writer is taken by another thread: a guest logon waits for it.
    std::promise<void> held;
    std::promise<void> release;
    // Takes the writer and keeps it until released. The 20 seconds are longer than the 5 a link
    // waits, so a stalled server shows as a failed check below before the writer comes free by
    // itself, and the thread still ends if it is never released.
    std::thread holder([&] {
        platform.store().transaction([&] {
            held.set_value();
            release.get_future().wait_for(std::chrono::seconds(20));
        });
    });
    // Waits until the writer is really held. Without this the guest logon could get in first and
    // would not have to wait at all.
    held.get_future().wait();
    auto waiting = link();
    waiting->send(MDM_MB_LOGON, SUB_MB_LOGON_VISITOR, lptest::visitorRequest("machine-waiting"));

    // Meanwhile the io thread that every listener shares goes on: a game server and the logon server
    // still close links whose validation is wrong.
    LogonLink game(platform.gamePort(), "not the validation text");
    // closedByPeer is false when a link times out, so this fails if the logon above blocks the
    // thread that serves the listeners.
    EXPECT_TRUE(game.closedByPeer());
    LogonLink logon(platform.logonPort(), "not the validation text");
    EXPECT_TRUE(logon.closedByPeer());

    release.set_value();
    // The thread has to be joined before it goes out of scope, as destroying a joinable thread
    // ends the program. The waiting logon can only finish after the release, so its reply is read
    // last.
    holder.join();
    const LogonOutcome out = lptest::readLogon(*waiting);
    EXPECT_TRUE(out.accepted);
    EXPECT_TRUE(out.finished);
}

TEST_F(LogonServerTest, AMachineKeepsItsGuestAccountAcrossLogonsAndRestarts) {
    // Each block below has a link of its own, which closes at the end of the block, so each logon
    // is a new session.
    int64_t userId = 0;
    std::string firstDynamic;
    {
        auto l = link();
        const auto out = guest(*l, "machine-A");
        ASSERT_TRUE(out.accepted);
        userId = out.success.userId;
        firstDynamic = out.success.dynamicPass;
    }
    {
        auto l = link();
        const auto again = guest(*l, "machine-A");
        ASSERT_TRUE(again.accepted);
        EXPECT_EQ(again.success.userId, userId);
        EXPECT_NE(again.success.dynamicPass, firstDynamic) << "a new logon brings a new dynamic password";
        // The stored value follows the latest logon, so requests signed with the earlier password
        // no longer match.
        EXPECT_EQ(platform.accounts().find(userId)->dynamicPassword, again.success.dynamicPass);
    }
    {
        auto l = link();
        const auto other = guest(*l, "machine-B");
        ASSERT_TRUE(other.accepted);
        EXPECT_NE(other.success.userId, userId);
        EXPECT_NE(other.success.gameId, 0u);
    }
    // The accounts now have to come back from the store, not from memory.
    restart();
    auto l = link();
    const auto later = guest(*l, "machine-A");
    ASSERT_TRUE(later.accepted);
    EXPECT_EQ(later.success.userId, userId);
}

TEST_F(LogonServerTest, AReturningGuestsRecordCarriesItsBindings) {
    int64_t userId = 0;
    {
        auto l = link();
        const auto first = guest(*l, "machine-bound");
        ASSERT_TRUE(first.accepted);
        userId = first.success.userId;
        EXPECT_EQ(first.success.walletAccount, "");
        EXPECT_EQ(first.success.bankAccount, "");
        EXPECT_EQ(first.success.facebook, "");
    }
    // The rows go straight into the store. The kind decides the field: "alipay" shows up as the
    // wallet account, "bank" as the bank account and "facebook" in the last text of the record.
    for (const auto& [kind, value] : std::vector<std::pair<std::string, std::string>>{
             {"alipay", "pay@example.org"}, {"bank", "6222020000001234"}, {"facebook", "fb-77"}}) {
        platform.store()
            .prepare("INSERT INTO bindings(user_id, kind, value, bound_at) VALUES (?1, ?2, ?3, 0)")
            .bind(1, userId)
            .bind(2, kind)
            .bind(3, value)
            .run();
    }
    auto l = link();
    const auto again = guest(*l, "machine-bound");
    ASSERT_TRUE(again.accepted);
    EXPECT_EQ(again.success.userId, userId);
    EXPECT_EQ(again.success.walletAccount, "pay@example.org");
    EXPECT_EQ(again.success.bankAccount, "6222020000001234");
    EXPECT_EQ(again.success.facebook, "fb-77");
}

TEST_F(LogonServerTest, AGuestLogonWithoutMachineIdIsRefused) {
    auto l = link();
    // An id of blanks counts as none. Were it accepted, all machines sending blanks would share
    // one guest account.
    const auto out = guest(*l, "  ");
    EXPECT_FALSE(out.accepted);
    EXPECT_EQ(out.failureCode, LOGON_FAIL_INVALID);
    EXPECT_FALSE(out.failureText.empty());
    EXPECT_TRUE(l->closedByPeer());
}

TEST_F(LogonServerTest, RegistrationThenAccountLogonReachTheSameAccount) {
    int64_t userId = 0;
    {
        auto l = link();
        const auto out = registerPhone(*l, "9876543210", "secret12");
        ASSERT_TRUE(out.accepted) << out.failureText;
        ASSERT_TRUE(out.finished);
        userId = out.success.userId;
        EXPECT_EQ(out.success.account, "9876543210");
        EXPECT_EQ(out.success.mobile, "9876543210");
        EXPECT_EQ(out.success.score, static_cast<double>(grant()));
        // A registered account is not a guest, which is what later opens logon by name and relief
        // to it.
        EXPECT_FALSE(platform.accounts().find(userId)->guest);
    }
    // The logon requests carry the digest in upper case; the user services as the digest operation gives it.
    for (const std::string& digest : {upper(native::md5("secret12")), native::md5("secret12")}) {
        auto l = link();
        const auto out = lptest::runLogon(*l, SUB_MB_LOGON_ACCOUNTS,
                                          lptest::accountRequest("9876543210", digest, "machine-2"));
        ASSERT_TRUE(out.accepted) << out.failureText;
        EXPECT_TRUE(out.finished);
        EXPECT_EQ(out.success.userId, userId);
    }
    // The phone is taken now.
    auto l = link();
    // This attempt has a valid code of its own, so the number being in use is the reason for the
    // refusal, and a different password does not change that.
    const auto twice = registerPhone(*l, "9876543210", "other123");
    EXPECT_FALSE(twice.accepted);
    EXPECT_EQ(twice.failureCode, LOGON_FAIL_ACCOUNT_USED);
    EXPECT_FALSE(twice.failureText.empty());
    EXPECT_TRUE(l->closedByPeer());
}

TEST_F(LogonServerTest, ARegistrationNeedsTheCodeSentToTheNumber) {
    const std::string phone = "9876501234";
    const std::string digest = upper(native::md5("secret12"));
    const std::string code = platform.accounts().issueCode(phone, localplatform::CodePurpose::Registration);
    // Picks a code sure to be wrong: "0000", unless that is the one issued, and then "1111".
    const std::string wrong = code == "0000" ? "1111" : "0000";
    const std::string forBinding =
        platform.accounts().issueCode("9876501235", localplatform::CodePurpose::Binding);
    struct Case {
        const char* what;
        std::string phone;
        std::string code;
    };
    // The first two cases fail for the number whose right code is used afterwards. The third uses
    // another number, whose only code was issued for binding.
    const Case refused[] = {{"wrong code", phone, wrong},
                            {"no code", phone, ""},
                            {"a code of another purpose", "9876501235", forBinding}};
    for (const auto& c : refused) {
        auto l = link();
        const auto out = lptest::runLogon(*l, SUB_MB_REGISTER_ACCOUNTS,
                                          lptest::registerRequest(c.phone, digest, "machine-1", c.code));
        EXPECT_FALSE(out.accepted) << c.what;
        EXPECT_EQ(out.failureCode, LOGON_FAIL_INVALID) << c.what;
        EXPECT_TRUE(l->closedByPeer()) << c.what;
    }
    {
        auto l = link();
        // The right code still works after the two refusals, so a wrong or empty one does not use
        // it up.
        const auto out = lptest::runLogon(*l, SUB_MB_REGISTER_ACCOUNTS,
                                          lptest::registerRequest(phone, digest, "machine-1", code));
        EXPECT_TRUE(out.accepted) << out.failureText;
    }
    EXPECT_FALSE(platform.accounts().findByAccount("9876501235")) << "no account without its code";
}

TEST_F(LogonServerTest, ARegistrationOfAnInvalidPhoneIsRefused) {
    // Ten digits beginning with 5, eleven digits, a letter among the digits, and nothing at all.
    // The numbers that other tests register have ten digits and begin with 7, 8 or 9.
    for (const char* phone : {"5876543210", "98765432101", "98765x3210", ""}) {
        auto l = link();
        const auto out = registerPhone(*l, phone, "secret12");
        EXPECT_FALSE(out.accepted) << phone;
        EXPECT_EQ(out.failureCode, LOGON_FAIL_INVALID) << phone;
        EXPECT_TRUE(l->closedByPeer()) << phone;
    }
}

TEST_F(LogonServerTest, AWrongLogonIsRefusedWithTheServerTextAndTheLinkClosed) {
    {
        auto l = link();
        // This account gives the wrong password below something real to fail against.
        ASSERT_TRUE(registerPhone(*l, "9123456789", "secret12").accepted);
    }
    std::string guestAccount;
    {
        auto l = link();
        const auto g = guest(*l, "machine-G");
        ASSERT_TRUE(g.accepted);
        guestAccount = g.success.account;
    }
    struct Case {
        const char* what;
        std::string account;
        std::string digest;
    };
    // All of these get the same code and the same text, so the answer does not tell whether the
    // account exists. The third sends the right password as plain text, which is refused because
    // only its digest is accepted.
    const Case cases[] = {
        {"wrong password", "9123456789", upper(native::md5("secret13"))},
        {"unknown account", "9000000000", upper(native::md5("secret12"))},
        {"not a digest", "9123456789", "secret12"},
        // A guest account's password is the marker every client shares: it logs on only as a guest.
        {"guest account by name", guestAccount, upper(markerDigest())},
    };
    for (const auto& c : cases) {
        auto l = link();
        const auto out = lptest::runLogon(*l, SUB_MB_LOGON_ACCOUNTS,
                                          lptest::accountRequest(c.account, c.digest, "machine-3"));
        EXPECT_FALSE(out.accepted) << c.what;
        EXPECT_EQ(out.failureCode, LOGON_FAIL_CREDENTIALS) << c.what;
        EXPECT_EQ(out.failureText, localplatform::LogonServer::kTextCredentials) << c.what;
        EXPECT_TRUE(l->closedByPeer()) << c.what;
    }
}

TEST_F(LogonServerTest, ATruncatedLogonRequestIsRefusedAndClosed) {
    auto l = link();
    native::CCmd_Data cut;
    const auto full = lptest::visitorRequest("machine-cut");
    // Copies all bytes but the last: for a body of n bytes, i runs from 0 to n - 2. Being one byte
    // short is enough for the request to be refused as a whole.
    for (size_t i = 0; i + 1 < full.getlen(); ++i) {
        cut.pushbyte(full.body()[i]);
    }
    const auto out = lptest::runLogon(*l, SUB_MB_LOGON_VISITOR, cut);
    EXPECT_FALSE(out.accepted);
    EXPECT_EQ(out.failureCode, LOGON_FAIL_BAD_REQUEST);
    EXPECT_TRUE(l->closedByPeer());
}

TEST_F(LogonServerTest, ASocialUserKeepsOneAccountPerNetwork) {
    int64_t userId = 0;
    {
        auto l = link();
        const auto out = lptest::runLogon(*l, SUB_MB_LOGON_OTHERPLATFORM,
                                          lptest::socialRequest("fb-1001", "Asha", 0, 1, "m-s"));
        // The gender is sent as 0 and comes back as GENDER_FEMALE; the last logon of this test
        // sends 1 and gets GENDER_MANKIND.
        ASSERT_TRUE(out.accepted) << out.failureText;
        EXPECT_TRUE(out.finished);
        EXPECT_EQ(out.success.nickname, "Asha");
        EXPECT_EQ(out.success.gender, GENDER_FEMALE);
        userId = out.success.userId;
        EXPECT_TRUE(platform.accounts().find(userId)->social);
    }
    {
        auto l = link();
        // Only the machine differs from the first logon, and it plays no part in finding the
        // account.
        const auto again = lptest::runLogon(*l, SUB_MB_LOGON_OTHERPLATFORM,
                                            lptest::socialRequest("fb-1001", "Asha", 0, 1, "m-t"));
        ASSERT_TRUE(again.accepted);
        EXPECT_EQ(again.success.userId, userId);
    }
    auto l = link();
    // The same uin on network 2 is another person's account, so a lookup by uin alone would fail
    // here.
    const auto otherNetwork = lptest::runLogon(*l, SUB_MB_LOGON_OTHERPLATFORM,
                                               lptest::socialRequest("fb-1001", "Asha", 1, 2, "m-s"));
    ASSERT_TRUE(otherNetwork.accepted);
    EXPECT_NE(otherNetwork.success.userId, userId);
    EXPECT_EQ(otherNetwork.success.gender, GENDER_MANKIND);
}

TEST_F(LogonServerTest, DepositAndTakeMoveTheWalletInTheStore) {
    auto l = link();
    const auto out = guest(*l, "machine-bank");
    ASSERT_TRUE(out.accepted);
    const int64_t user = out.success.userId;
    // All amounts below are relative to the grant, which has to be at least 600 for the two
    // deposits.
    const double start = grant();

    auto r = bankCall(*l, SUB_GP_USER_SAVE_SCORE, SUB_GP_USER_SAVE_RESULT, saveRequest(user, 300));
    EXPECT_TRUE(r.success) << r.text;
    // The reply carries the wallet after the move, and the store has to agree with it.
    EXPECT_EQ(r.score, static_cast<double>(start - 300));
    EXPECT_EQ(r.insure, 300.0);
    EXPECT_EQ(wallet(user).score, start - 300);
    EXPECT_EQ(wallet(user).insure, 300);

    // Each request the server receives applies once.
    r = bankCall(*l, SUB_GP_USER_SAVE_SCORE, SUB_GP_USER_SAVE_RESULT, saveRequest(user, 300));
    EXPECT_TRUE(r.success);
    EXPECT_EQ(wallet(user).score, start - 600);
    EXPECT_EQ(wallet(user).insure, 600);

    r = bankCall(*l, SUB_GP_USER_TAKE_SCORE, SUB_GP_USER_TAKE_RESULT, takeRequest(user, 100, passDigest()));
    EXPECT_TRUE(r.success) << r.text;
    EXPECT_EQ(r.score, static_cast<double>(start - 500));
    EXPECT_EQ(r.insure, 500.0);
    EXPECT_EQ(wallet(user).score, start - 500);
    EXPECT_EQ(wallet(user).insure, 500);

    // Refusals change nothing and say why.
    struct Refusal {
        const char* what;
        uint16_t sub;
        uint16_t reply;
        native::CCmd_Data request;
    };
    // At this point the player carries start - 500 and has 500 in the bank. Depositing start is
    // therefore 500 too much, and taking 501 is one too much. The last case names a user other
    // than the one logged on.
    const Refusal refusals[] = {
        {"deposit above the carried score", SUB_GP_USER_SAVE_SCORE, SUB_GP_USER_SAVE_RESULT,
         saveRequest(user, static_cast<double>(start))},
        {"deposit of a fraction", SUB_GP_USER_SAVE_SCORE, SUB_GP_USER_SAVE_RESULT, saveRequest(user, 12.5)},
        {"deposit of 0", SUB_GP_USER_SAVE_SCORE, SUB_GP_USER_SAVE_RESULT, saveRequest(user, 0)},
        {"take above the bank", SUB_GP_USER_TAKE_SCORE, SUB_GP_USER_TAKE_RESULT,
         takeRequest(user, 501, passDigest())},
        {"take with a wrong pass", SUB_GP_USER_TAKE_SCORE, SUB_GP_USER_TAKE_RESULT,
         takeRequest(user, 100, native::md5("wrong-pass"))},
        {"deposit for another user", SUB_GP_USER_SAVE_SCORE, SUB_GP_USER_SAVE_RESULT,
         saveRequest(user + 1, 10)},
    };
    // All refusals go over one link, so this also shows that a refused service request, unlike a
    // refused logon, leaves the link open.
    for (const auto& c : refusals) {
        r = bankCall(*l, c.sub, c.reply, c.request);
        EXPECT_FALSE(r.success) << c.what;
        EXPECT_FALSE(r.text.empty()) << c.what;
        EXPECT_EQ(wallet(user).score, start - 500) << c.what;
        EXPECT_EQ(wallet(user).insure, 500) << c.what;
    }
}

TEST_F(LogonServerTest, AServiceRequestBeforeLogonIsRefused) {
    auto owner = link();
    const auto out = guest(*owner, "machine-owner");
    ASSERT_TRUE(out.accepted);
    const int64_t user = out.success.userId;

    auto stranger = link();
    // The link has passed validation but has not logged on, and the user id in the request is a
    // real one. The id alone gives no right to that wallet.
    const auto r =
        bankCall(*stranger, SUB_GP_USER_SAVE_SCORE, SUB_GP_USER_SAVE_RESULT, saveRequest(user, 10));
    EXPECT_FALSE(r.success);
    EXPECT_EQ(wallet(user).score, grant());
}

TEST_F(LogonServerTest, AShortServiceRequestIsDroppedAndTheLinkStaysUsable) {
    auto l = link();
    const auto out = guest(*l, "machine-short");
    ASSERT_TRUE(out.accepted);
    const int64_t user = out.success.userId;
    native::CCmd_Data cut;
    // Only 12 bytes, the user and the amount; the machine field is missing.
    cut.pushdword(user);
    cut.pushdouble(10);
    l->send(MDM_GP_USER_SERVICE, SUB_GP_USER_SAVE_SCORE, cut);
    // Sent right behind the short request. A dropped request gets no reply, so the next frame has
    // to be the answer to this query; a save result in its place would fail the expect below.
    l->send(MDM_GP_USER_SERVICE, SUB_GP_QUERY_TRADABLE_SCORE, tradableRequest(user));
    auto reply = l->expect(MDM_GP_USER_SERVICE, SUB_GP_USER_TRADABLE_SCORE);
    EXPECT_EQ(reply->readdword(), user);
    EXPECT_EQ(reply->readdouble(), 0.0);
    EXPECT_EQ(wallet(user).score, grant());
}

TEST_F(LogonServerTest, AWithdrawalTakesWithdrawableScoreOnceAndARefusalGivesItBack) {
    auto l = link();
    const auto out = guest(*l, "machine-payout");
    ASSERT_TRUE(out.accepted);
    const int64_t user = out.success.userId;
    const double start = grant();
    // Raises only the withdrawable part and leaves the carried score at the grant. A withdrawal
    // lowers both, so 200 out of 500 leaves 300 withdrawable and start - 200 carried.
    ASSERT_TRUE(platform.bank().addTradable(user, 500).ok());

    const std::string order = "TX" + std::to_string(out.success.gameId) + "69A1B12345";
    auto r = bankCall(*l, SUB_GP_EXCHANGE_BANK_SCORE, SUB_GP_EXCHANGESCORE_RESULT,
                      exchangeRequest(user, 200, passDigest(), order));
    EXPECT_TRUE(r.success) << r.text;
    EXPECT_EQ(r.score, static_cast<double>(start - 200));
    EXPECT_EQ(r.insure, 0.0);
    EXPECT_EQ(wallet(user).score, start - 200);
    EXPECT_EQ(wallet(user).tradable, 300);
    // The withdrawal is listed among the player's cash orders, as the HTTP withdrawal records show them.
    const auto account = *platform.accounts().find(user);
    // Gives the only entry of the list, or an empty value when the reply is not valid or does not
    // hold exactly one entry. The checks on the entry then fail instead of indexing into nothing.
    const auto listed = [&] {
        const json reply = interfaceGet("GetCashList", account);
        EXPECT_TRUE(valid(reply)) << reply.dump();
        return valid(reply) && reply["data"]["list"].size() == 1 ? reply["data"]["list"][0] : json();
    };
    json entry = listed();
    EXPECT_EQ(entry["OrderID"], order);
    EXPECT_EQ(entry["SellMoney"], 200);
    EXPECT_EQ(entry["Status"], localplatform::Bank::kCashPending);

    // The same order once more, more than is withdrawable, a wrong pass: refused, nothing moves.
    struct Refusal {
        const char* what;
        native::CCmd_Data request;
    };
    // Apart from the first, each case has an order id not seen before or none, so a repeated id
    // cannot be the reason. 300 is withdrawable by now, which makes 301 one too much.
    const Refusal refusals[] = {
        {"same order id", exchangeRequest(user, 200, passDigest(), order)},
        {"above the withdrawable score", exchangeRequest(user, 301, passDigest(), order + "X")},
        {"wrong pass", exchangeRequest(user, 10, native::md5("nope"), order + "Y")},
        {"no order id", exchangeRequest(user, 10, passDigest(), "")},
    };
    for (const auto& c : refusals) {
        r = bankCall(*l, SUB_GP_EXCHANGE_BANK_SCORE, SUB_GP_EXCHANGESCORE_RESULT, c.request);
        EXPECT_FALSE(r.success) << c.what;
        EXPECT_FALSE(r.text.empty()) << c.what;
        EXPECT_EQ(wallet(user).score, start - 200) << c.what;
        EXPECT_EQ(wallet(user).tradable, 300) << c.what;
    }

    // Asks the server as the client does, so its answer is checked as well as the bank's own
    // figure.
    l->send(MDM_GP_USER_SERVICE, SUB_GP_QUERY_TRADABLE_SCORE, tradableRequest(user));
    auto q = l->expect(MDM_GP_USER_SERVICE, SUB_GP_USER_TRADABLE_SCORE);
    EXPECT_EQ(q->readdword(), user);
    EXPECT_EQ(q->readdouble(), 300.0);

    // The operator refuses the payout: the amount comes back and the live session hears of it.
    const auto refused = platform.logon().pushRefuseCharge(order);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->sessions, 1u);
    auto push = l->expect(MDM_GP_USER_SERVICE, SUB_MB_REFUSECHARGE);
    EXPECT_EQ(push->readdword(), refused->mailId);
    EXPECT_EQ(push->readint(), 0);
    // The withdrawable score after the return, 300 + 200, and then the carried score, which is
    // back at start.
    EXPECT_EQ(push->readdouble(), 500.0);
    EXPECT_EQ(push->readdouble(), static_cast<double>(start));
    EXPECT_EQ(push->readstring(LEN_PASSWORD), order);
    EXPECT_FALSE(push->readstring(LEN_MAIL_TITLE).empty());
    EXPECT_FALSE(push->readstring(LEN_MAIL_SENDER).empty());
    EXPECT_EQ(push->readstring(LEN_MAIL_TIME), kLocalTime);
    // The content has no fixed width and runs to the end of the body, so it is read last, and the
    // overrun check after it covers the whole record.
    EXPECT_FALSE(push->readstring().empty());
    EXPECT_FALSE(push->overrun());
    EXPECT_EQ(wallet(user).score, start);
    EXPECT_EQ(wallet(user).tradable, 500);
    // Still a single entry, now with another status: the refusal changes the order and does not
    // add one.
    entry = listed();
    EXPECT_EQ(entry["Status"], localplatform::Bank::kCashRefused);
    EXPECT_FALSE(platform.logon().pushRefuseCharge(order)) << "a refused withdrawal is given back once";
}

TEST_F(LogonServerTest, ReliefIsPaidUpToTheDailyCountAndOnlyWhenGoldIsLow) {
    // The rules come from the seed: how much is paid, below what total, and how many times a day.
    const auto& config = platform.seed().serverConfig();
    const int64_t gold = config["subsistenceGold"].get<int64_t>();
    const int64_t condition = config["subsistenceCondition"].get<int64_t>();
    const int limit = config["subsistenceNumber"].get<int>();
    ASSERT_GT(limit, 0);

    auto l = link();
    const auto out = registerPhone(*l, "8123456789", "secret12");
    ASSERT_TRUE(out.accepted);
    const int64_t user = out.success.userId;
    const std::string digest = native::md5("secret12");

    // Sends one claim and reads its answer. Values in a braced list are evaluated from left to
    // right, so the four reads happen in the order of the fields on the wire; moving a member
    // would break that.
    const auto claim = [&] {
        l->send(MDM_GP_USER_SERVICE, SUB_GP_BASEENSURE_TAKE, reliefRequest(user, digest));
        auto p = l->expect(MDM_GP_USER_SERVICE, SUB_GP_BASEENSURE_RESULT);
        struct {
            bool ok;
            double score;
            int count;
            std::string msg;
        } r{p->readbool(), p->readdouble(), p->readint(), p->readstring()};
        return r;
    };

    // Carried and bank gold together are not low yet.
    setWallet(user, condition - 1, 1);
    // Carried and banked gold add up to exactly the condition. The carried part alone is below it,
    // so this fails if the bank is left out of the sum or if the limit itself counts as low.
    auto r = claim();
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.msg.empty());
    EXPECT_EQ(wallet(user).score, condition - 1);

    for (int i = 1; i <= limit; ++i) {
        // Emptied before each claim, since the gold just paid could lift the player above the
        // condition and hide the count.
        setWallet(user, 0, 0);
        r = claim();
        EXPECT_TRUE(r.ok) << r.msg;
        EXPECT_EQ(r.score, static_cast<double>(gold));
        EXPECT_EQ(r.count, i);
        EXPECT_EQ(wallet(user).score, gold);
    }
    setWallet(user, 0, 0);
    // The wallet is empty again, so only the count can stand in the way. The refused claim does
    // not raise it.
    r = claim();
    EXPECT_FALSE(r.ok) << "the day's claims are used up";
    EXPECT_EQ(r.count, limit);
    EXPECT_EQ(wallet(user).score, 0);

    // The count is today's in the logon record, and a new local day starts afresh.
    {
        auto again = link();
        // A second session of the same player; the first link stays logged on and is used again
        // below.
        const auto logon = lptest::runLogon(*again, SUB_MB_LOGON_ACCOUNTS,
                                            lptest::accountRequest("8123456789", upper(digest), "machine-1"));
        ASSERT_TRUE(logon.accepted);
        EXPECT_EQ(logon.success.almsToday, limit);
    }
    // 17:30 plus 12 hours passes local midnight. The wallet is still empty from the refused claim,
    // so the player qualifies again, and the count restarts at 1.
    advance(12 * 3600); // 05:30 of the next local day
    r = claim();
    EXPECT_TRUE(r.ok) << r.msg;
    EXPECT_EQ(r.count, 1);

    // A wrong password digest is refused.
    setWallet(user, 0, 0);
    // The wallet was just emptied, so the player is low on gold and the digest of a different
    // password is what is wrong with this claim.
    l->send(MDM_GP_USER_SERVICE, SUB_GP_BASEENSURE_TAKE, reliefRequest(user, native::md5("secret13")));
    auto p = l->expect(MDM_GP_USER_SERVICE, SUB_GP_BASEENSURE_RESULT);
    EXPECT_FALSE(p->readbool());
    EXPECT_EQ(wallet(user).score, 0);
}

TEST_F(LogonServerTest, ReliefIsForRegisteredPlayers) {
    auto l = link();
    const auto out = guest(*l, "machine-relief");
    ASSERT_TRUE(out.accepted);
    setWallet(out.success.userId, 0, 0);
    // The wallet is empty and the digest is the right one for a guest, so being a guest is what
    // rules the claim out.
    l->send(MDM_GP_USER_SERVICE, SUB_GP_BASEENSURE_TAKE, reliefRequest(out.success.userId, markerDigest()));
    auto p = l->expect(MDM_GP_USER_SERVICE, SUB_GP_BASEENSURE_RESULT);
    EXPECT_FALSE(p->readbool());
    EXPECT_EQ(wallet(out.success.userId).score, 0);
}

TEST_F(LogonServerTest, NicknameAndHeadChangesAreCheckedAndStored) {
    auto l = link();
    const auto out = guest(*l, "machine-profile");
    ASSERT_TRUE(out.accepted);
    const int64_t user = out.success.userId;
    const std::string digest = markerDigest(); // a guest's user services carry the marker's digest

    struct NameCase {
        std::string name;
        bool accepted;
    };
    // A name may take 12 units, and a wide character counts as two: six of them make 12 and pass,
    // seven make 14 and do not. Blanks alone and control characters are refused whatever the
    // length.
    const NameCase names[] = {
        {"Raj Kumar", true},
        {"ABCDEFGHIJKL", true},    // 12 units
        {"ABCDEFGHIJKLM", false},  // 13 units
        {"六个汉字名字", true},    // 6 wide characters
        {"七个汉字的名字", false}, // 7 wide characters
        {"   ", false},
        {"bad\x01name", false},
    };
    // The name the account should have at this moment. A refused change answers with the name that
    // stays, so the client can put it back.
    std::string current = out.success.nickname;
    for (const auto& c : names) {
        l->send(MDM_GP_USER_SERVICE, SUB_GP_MODIFY_INDIVIDUAL, nicknameRequest(user, digest, c.name));
        auto p = l->expect(MDM_GP_USER_SERVICE, SUB_GP_INDIVIDUAL_RESULT);
        EXPECT_EQ(p->readbool(), c.accepted) << c.name;
        if (c.accepted) {
            current = c.name;
        }
        EXPECT_EQ(p->readstring(LEN_NICKNAME), current) << c.name;
        // There is a text for the player in both cases, not only on a refusal.
        EXPECT_FALSE(p->readstring().empty()) << c.name;
        EXPECT_EQ(platform.accounts().find(user)->nickname, current) << c.name;
    }
    l->send(MDM_GP_USER_SERVICE, SUB_GP_MODIFY_INDIVIDUAL, nicknameRequest(user, native::md5("x"), "Other"));
    EXPECT_FALSE(l->expect(MDM_GP_USER_SERVICE, SUB_GP_INDIVIDUAL_RESULT)->readbool()) << "wrong digest";

    struct FaceCase {
        int face;
        bool accepted;
    };
    // The order matters: 7 is accepted just before 8 is refused, so the answer to the refusal has
    // to carry the 7 that was kept.
    for (const FaceCase c : {FaceCase{3, true}, FaceCase{7, true}, FaceCase{8, false}}) {
        l->send(MDM_GP_USER_SERVICE, SUB_GP_SYSTEM_FACE_INFO, faceRequest(c.face, user, digest));
        auto p = l->expect(MDM_GP_USER_SERVICE, SUB_GP_USER_FACE_INFO);
        EXPECT_EQ(p->readbool(), c.accepted) << c.face;
        EXPECT_EQ(p->readword(), c.accepted ? c.face : 7) << c.face;
        EXPECT_EQ(p->readdword(), 0u);
        EXPECT_FALSE(p->readstring().empty());
    }
    EXPECT_EQ(platform.accounts().find(user)->faceId, 7);

    // The next logon carries the changes.
    auto next = link();
    // The same machine id leads back to the same guest, this time with the stored name and face in
    // the logon record.
    const auto again = guest(*next, "machine-profile");
    EXPECT_EQ(again.success.nickname, current);
    EXPECT_EQ(again.success.faceId, 7);
}

TEST_F(LogonServerTest, PushesReachEveryLiveSessionOfTheUser) {
    auto a = link();
    const auto out = guest(*a, "machine-push");
    ASSERT_TRUE(out.accepted);
    const int64_t user = out.success.userId;
    auto b = link();
    // Logging on with the same machine makes a second session of the same user; a new logon does
    // not push out the earlier one.
    ASSERT_TRUE(guest(*b, "machine-push").accepted);
    auto other = link();
    ASSERT_TRUE(guest(*other, "machine-other").accepted);
    EXPECT_EQ(platform.logon().sessionsOf(user).size(), 2u);
    const double start = grant();

    // A deposit to the carried score, then one to the bank by its title.
    struct Deposit {
        std::string title;
        double amount;
        double score;
        double insure;
    };
    // The title decides where the money goes. The first deposit raises the carried score by 250;
    // the second has the title for the bank, so it adds 40 there and the carried score does not
    // move.
    const Deposit deposits[] = {{"Recharge", 250, start + 250, 0}, {"银行赠送", 40, start + 250, 40}};
    for (const auto& d : deposits) {
        const auto delivered = platform.logon().pushRecharge(user, d.amount, d.title, "Thanks");
        ASSERT_TRUE(delivered) << d.title;
        EXPECT_EQ(delivered->sessions, 2u);
        EXPECT_EQ(delivered->wallet.score, d.score);
        EXPECT_EQ(wallet(user).score, d.score);
        EXPECT_EQ(wallet(user).insure, d.insure);
        // Both links have to be read for each push. A frame left on one of them would be taken for
        // the next push.
        for (auto* l : {a.get(), b.get()}) {
            auto p = l->expect(MDM_GP_USER_SERVICE, SUB_MB_RECHARGESUCCESS);
            EXPECT_EQ(p->readdword(), delivered->mailId);
            EXPECT_EQ(p->readint(), 0);
            EXPECT_EQ(p->readdouble(), static_cast<double>(d.amount));
            EXPECT_EQ(p->readstring(LEN_MAIL_TITLE), d.title);
            EXPECT_FALSE(p->readstring(LEN_MAIL_SENDER).empty());
            EXPECT_EQ(p->readstring(LEN_MAIL_TIME), kLocalTime);
            EXPECT_EQ(p->readstring(), "Thanks");
            EXPECT_FALSE(p->overrun());
        }
        // The push and the stored mail share one id, so a player who missed the push can still
        // find the message.
        const auto [owner, title, content] = mail(delivered->mailId);
        EXPECT_EQ(owner, user);
        EXPECT_EQ(title, d.title);
        EXPECT_EQ(content, "Thanks");
    }

    const auto newMail = platform.logon().pushMail(user, "Welcome", "Hello there", "Support");
    ASSERT_TRUE(newMail);
    EXPECT_EQ(newMail->sessions, 2u);
    for (auto* l : {a.get(), b.get()}) {
        auto p = l->expect(MDM_GP_USER_SERVICE, SUB_MB_NOTIFYIDNEWMAIL);
        EXPECT_EQ(p->readdword(), newMail->mailId);
        EXPECT_EQ(p->readint(), 0);
        EXPECT_EQ(p->readstring(LEN_MAIL_TITLE), "Welcome");
        EXPECT_EQ(p->readstring(LEN_MAIL_SENDER), "Support");
        EXPECT_EQ(p->readstring(LEN_MAIL_TIME), kLocalTime);
        EXPECT_EQ(p->readstring(), "Hello there");
    }

    // Gives the number of sessions reached directly, where the pushes that store a mail give a
    // delivery record.
    EXPECT_EQ(platform.logon().pushCustomer(user, "We are here to help"), 2u);
    for (auto* l : {a.get(), b.get()}) {
        EXPECT_EQ(l->expect(MDM_GP_USER_SERVICE, SUB_MB_CUSTOMER)->readstring(), "We are here to help");
    }

    // The win broadcast goes to every logged-on session.
    EXPECT_EQ(platform.logon().pushRadio(201, 5, 1234.5, "Asha"), 3u);
    // For the third link this is the first frame since its logon, so the check also shows that
    // none of the pushes above reached another user.
    for (auto* l : {a.get(), b.get(), other.get()}) {
        auto p = l->expect(MDM_GP_USER_SERVICE, SUB_MB_RADIO_MESSAGE);
        EXPECT_EQ(p->readword(), 201);
        EXPECT_EQ(p->readbyte(), 5);
        EXPECT_EQ(p->readdouble(), 1234.5);
        EXPECT_EQ(p->readstring(), "Asha");
    }

    // A user without a live session still gets the deposit; an unknown user gets nothing.
    a.reset();
    b.reset();
    // The links were closed on this side, and the server notices that in its own time, so no
    // session count is checked. The carried score is 250 from before plus these 10.
    const auto offline = platform.logon().pushRecharge(user, 10, "Recharge");
    ASSERT_TRUE(offline);
    EXPECT_EQ(wallet(user).score, start + 260);
    // A user id that no account has gives an empty result, for a deposit as well as for a mail.
    EXPECT_FALSE(platform.logon().pushRecharge(999999, 10, "Recharge"));
    EXPECT_FALSE(platform.logon().pushMail(999999, "x", "y"));
}

TEST_F(LogonServerTest, ThePaymentOfAPayOrderIsCreditedOnceAndAnnounced) {
    auto l = link();
    const auto out = guest(*l, "machine-order");
    ASSERT_TRUE(out.accepted);
    const int64_t user = out.success.userId;
    // An order for 100 with 5 on top, so paying it credits 105.
    const auto order = platform.orders().create(user, "shop", 100, 5, "UPI");

    // Only the order id is given: the user and the amount come from the stored order.
    const auto paid = platform.logon().pushRechargeOrder(order.orderId);
    ASSERT_TRUE(paid);
    EXPECT_EQ(paid->sessions, 1u);
    EXPECT_EQ(wallet(user).score, grant() + 105);
    auto p = l->expect(MDM_GP_USER_SERVICE, SUB_MB_RECHARGESUCCESS);
    EXPECT_EQ(p->readdword(), paid->mailId);
    EXPECT_EQ(p->readint(), 0);
    EXPECT_EQ(p->readdouble(), 105.0);
    const std::string title = p->readstring(LEN_MAIL_TITLE);
    // The titles compared here have a meaning of their own, as the bank title in the push test
    // shows. A paid order must not carry one, or its money would be taken for another kind of
    // deposit.
    EXPECT_NE(title, "佣金到账");
    EXPECT_NE(title, "银行赠送");

    // A payment reported twice credits nothing the second time, which the wallet check below
    // confirms along with the unknown order.
    EXPECT_FALSE(platform.logon().pushRechargeOrder(order.orderId)) << "an order is paid once";
    EXPECT_FALSE(platform.logon().pushRechargeOrder("no-such-order"));
    EXPECT_EQ(wallet(user).score, grant() + 105);
}

// The logon server and the HTTP interface share the accounts: the logon's dynamic password signs the
// HTTP requests, and a guest that binds a mobile number over HTTP logs on with it afterwards.
TEST_F(LogonServerTest, TheHttpInterfaceKnowsTheLoggedOnUser) {
    auto l = link();
    const auto out = guest(*l, "machine-bind");
    ASSERT_TRUE(out.accepted);
    const int64_t user = out.success.userId;

    localplatform::Account signer = *platform.accounts().find(user);
    // Signs with the password as the client received it in the logon record, so the HTTP check
    // passes only if both servers mean the same one.
    signer.dynamicPassword = out.success.dynamicPass;
    const json score = interfaceGet("GetScoreInfo", signer);
    ASSERT_TRUE(valid(score)) << score.dump();
    EXPECT_EQ(score["data"]["Score"], out.success.score);

    const std::string mobile = "9988776655";
    // Binding needs a code issued for that purpose and sets the password of the account, given as
    // a lower-case digest. The logon below sends the same digest in upper case.
    const json bound = interfaceGet(
        "BindAccounts", signer,
        {{"Mobile", mobile},
         {"VerifyCode", platform.accounts().issueCode(mobile, localplatform::CodePurpose::Binding)},
         {"PassWord", native::md5("newpass1")},
         {"MachineID", "machine-bind"},
         {"DevType", "1"}},
        "signa");
    ASSERT_TRUE(valid(bound)) << bound.dump();

    auto again = link();
    const auto byPhone = lptest::runLogon(
        *again, SUB_MB_LOGON_ACCOUNTS, lptest::accountRequest(mobile, upper(native::md5("newpass1")), "m"));
    ASSERT_TRUE(byPhone.accepted) << byPhone.failureText;
    // Still the guest's user id, now with the number as its account name, so the player keeps the
    // wallet and everything else tied to that id.
    EXPECT_EQ(byPhone.success.userId, user);
    EXPECT_EQ(byPhone.success.account, mobile);
    // The machine's next guest logon makes a new guest account.
    auto guestAgain = link();
    // The bound account is no longer a guest, so the machine id does not lead to it any more.
    const auto fresh = guest(*guestAgain, "machine-bind");
    ASSERT_TRUE(fresh.accepted);
    EXPECT_NE(fresh.success.userId, user);
}

TEST_F(LogonServerTest, NoSecretReachesTheLog) {
    // The server logs from threads of its own, so the list of lines is guarded.
    std::mutex mutex;
    std::vector<std::string> lines;
    engine::setLogSink([&](engine::LogLevel, std::string_view message, const std::source_location&) {
        std::lock_guard lock(mutex);
        lines.emplace_back(message);
    });
    std::string dynamic;
    {
        auto l = link();
        const auto out = registerPhone(*l, "7123456789", "secret12");
        ASSERT_TRUE(out.accepted);
        dynamic = out.success.dynamicPass;
        // Its result does not matter here: the request is sent so that the digest of the exchange
        // pass goes through the server while the log is watched.
        bankCall(*l, SUB_GP_USER_TAKE_SCORE, SUB_GP_USER_TAKE_RESULT,
                 takeRequest(out.success.userId, 1, passDigest()));
        auto bad = link();
        // A refused logon is the likeliest place for a log line to repeat what the client sent.
        lptest::runLogon(*bad, SUB_MB_LOGON_ACCOUNTS,
                         lptest::accountRequest("7123456789", upper(native::md5("wrong")), "m"));
    }
    // The sink refers to this test's mutex and lines, so it is taken out before they are read and
    // long before they are destroyed.
    engine::resetLogSink();
    // The search minds the case of letters, so the digest is listed both as the client sends it
    // and as native::md5 gives it.
    const std::string secrets[] = {dynamic,
                                   upper(native::md5("secret12")),
                                   native::md5("secret12"),
                                   upper(native::md5("wrong")),
                                   passDigest(),
                                   platform.seed().setting("exchangePass"),
                                   platform.seed().setting("guestMarker")};
    std::lock_guard lock(mutex);
    // With no lines at all the loop below would pass without having checked anything.
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) {
        for (const auto& secret : secrets) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
    // Nor does the store hold the password digest itself.
    auto stmt = platform.store().prepare("SELECT password_digest FROM accounts WHERE account = '7123456789'");
    ASSERT_TRUE(stmt.step());
    // Both sides are put in upper case, so the digest would be found in whichever case it was
    // stored.
    EXPECT_EQ(upper(stmt.text(0)).find(upper(native::md5("secret12"))), std::string::npos);
}

} // namespace
