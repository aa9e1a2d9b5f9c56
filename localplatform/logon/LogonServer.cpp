/*
 * Handles the frames of client links (logons, registrations, profile and wallet requests) and
 * pushes notices to users who are logged on. A frame goes from onFrame to its link's lane, then
 * through handleFrame to onLogon or onService, whose handlers check the request, call the account
 * or bank object and send the answer. The sessions_ map, guarded by mutex_, ties links to users:
 * onOpen adds an empty entry, acceptLogon fills it, refuseLogon empties it and onClose removes it.
 * Pushes bypass the lanes and run on the caller's thread; those that carry a mail file it before
 * they send.
 */
#include "localplatform/logon/LogonServer.h"

#include "client/header/CMD_LogonServer.h"
#include "engine/Log.h"
#include "localplatform/Calendar.h"
#include "localplatform/Credentials.h"
#include "localplatform/Orders.h"
#include "localplatform/Seed.h"
#include "localplatform/Store.h"
#include "localplatform/logon/Bank.h"
#include "localplatform/logon/Records.h"
#include "localplatform/logon/Rooms.h"
#include "native/CmdData.h"
#include "native/Utf16.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace localplatform {
namespace {

using namespace client;

constexpr const char* kTextLogonFirst = "Please log on again.";
constexpr const char* kTextBadPhone = "Please enter a valid phone number.";
constexpr const char* kTextBadPassword = "The password could not be read.";
constexpr const char* kTextAccountUsed = "This phone number is registered already.";
constexpr const char* kTextNoMachine = "The device could not be identified.";
constexpr const char* kTextNoSocialId = "The social network account could not be read.";
constexpr const char* kTextWrongPassword = "The password is wrong.";
constexpr const char* kTextWrongPass = "The bank password is wrong.";
constexpr const char* kTextBadAmount = "Please enter a valid amount.";
constexpr const char* kTextSystemSender = "System";

// Titles of the deposits that go to the bank rather than to the carried score; the client books them
// the same way.
constexpr const char* kBankTitles[] = {"佣金到账", "银行赠送"};

// The longest text a push carries in its last field, in UTF-16 units: the frame must stay below its limit.
constexpr size_t kMaxPushText = 4096;

// Compares single bytes with four ASCII blanks, which do not occur inside a multi-byte UTF-8
// character, so no character is cut. The second loop stops at b, so a text of blanks gives an
// empty string.
std::string trim(std::string_view text) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    };
    size_t b = 0;
    size_t e = text.size();
    while (b < e && blank(text[b])) {
        ++b;
    }
    while (e > b && blank(text[e - 1])) {
        --e;
    }
    return std::string(text.substr(b, e - b));
}

// The platform's phone-number accounts: ten digits, the first 6, 7, 8 or 9.
bool isPhoneAccount(std::string_view text) {
    // The length is tested first, which makes text[0] valid for the tests that follow.
    if (text.size() != 10 || text[0] < '6' || text[0] > '9') {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// A nickname the profile screen would send: not blank, no control characters or characters outside the
// basic plane, and at most 12 width units without its blanks (a single-byte character counts 1, any
// other 2).
bool isNickname(std::string_view name) {
    if (trim(name).empty()) {
        return false;
    }
    const std::u16string units = native::utf16::fromUtf8(name);
    // The limit on the unit count includes blanks, unlike the width below, so a short name padded
    // with many blanks still fails. A name of exactly LEN_NICKNAME units is refused.
    if (units.size() >= static_cast<size_t>(LEN_NICKNAME)) {
        return false;
    }
    int width = 0;
    for (char16_t u : units) {
        // A character outside the basic plane becomes two surrogate units, so refusing either half
        // refuses the character.
        if (u < 0x20 || u == 0x7F || u == native::utf16::kReplacement || native::utf16::isHighSurrogate(u) ||
            native::utf16::isLowSurrogate(u)) {
            return false;
        }
        if (u == ' ') {
            continue;
        }
        // Two letters, a blank and two Chinese characters give 1 + 1 + 0 + 2 + 2 = 6. An accented
        // Latin letter lies above 0x7F and counts 2 as well.
        width += u < 0x80 ? 1 : 2;
    }
    return width <= 12;
}

// An amount of the protocol (a double) as whole score units: finite, whole and at least 1.
std::optional<double> wholeAmount(double value) {
    // The ceiling equals the bank's largest balance. 2.5 fails because its floor is 2. The bank
    // still compares the amount with the balances, so a value that passes here can be refused
    // there.
    if (!std::isfinite(value) || value < 1 || value > 1e15 || std::floor(value) != value) {
        return std::nullopt;
    }
    return value;
}

double configNumber(const nlohmann::json& config, const char* key, double fallback) {
    // Has to come before the lookup: operator[] on a const JSON object must not be given a key
    // that is absent.
    if (!config.contains(key)) {
        return fallback;
    }
    const auto& v = config[key];
    if (v.is_number()) {
        return v.get<double>();
    }
    if (v.is_string()) {
        // std::stod reads the number at the start of the text, so "12abc" gives 12. It throws when
        // there is no number or the number is out of range, and the fallback is then used.
        try {
            return std::stod(v.get<std::string>());
        } catch (const std::exception&) {
        }
    }
    return fallback;
}

std::vector<uint8_t> bodyOf(std::span<const WireField> table, const Record& r) {
    return r.body(table);
}

void checkPushText(const std::string& text) {
    // Counts after conversion, since UTF-8 bytes would overstate the length of non-Latin text. It
    // throws rather than cuts, so the push methods call it before they credit or file anything; a
    // text that is too long then leaves no trace in the store.
    if (native::utf16::fromUtf8(text).size() > kMaxPushText) {
        throw std::invalid_argument("push text longer than " + std::to_string(kMaxPushText) + " characters");
    }
}

// An amount as the texts show it: whole numbers without a point.
std::string money(double v) {
    // The size test keeps the cast within the range of int64_t, outside which it would be
    // undefined. 250 becomes "250" and 12.5 becomes "12.50".
    if (std::floor(v) == v && std::fabs(v) < 1e15) {
        return std::to_string(static_cast<int64_t>(v));
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// The replies to a deposit, a bank take and a withdrawal share this layout and differ in their sub
// command. A refusal carries balances too, so callers pass the wallet as it stands.
Record insureResult(bool ok, const Wallet& w, const std::string& text) {
    Record r;
    r.set("bSuccess", int64_t{ok ? 1 : 0})
        .set("lUserScore", w.score)
        .set("lUserInsure", w.insure)
        .set("szError", text);
    return r;
}

std::string moneyError(Bank::Error e) {
    // There is no default label, so compilers that check switches over enums can report an error
    // value without a text. The return after the switch covers values outside the enum.
    switch (e) {
    case Bank::Error::None:
        return "";
    case Bank::Error::NoAccount:
        return kTextLogonFirst;
    case Bank::Error::BadAmount:
        return kTextBadAmount;
    case Bank::Error::NotEnough:
        return "The balance is not enough.";
    case Bank::Error::DuplicateOrder:
        return "This withdrawal order was submitted already.";
    case Bank::Error::NotNeeded:
        return "Free gold is only for players whose gold is low.";
    case Bank::Error::LimitReached:
        return "Today's free gold is used up, please come again tomorrow.";
    }
    return "";
}

} // namespace

LogonServer::Settings LogonServer::Settings::fromSeed(const Seed& seed) {
    Settings s;
    s.guestMarker = seed.setting("guestMarker");
    s.exchangePass = seed.setting("exchangePass");
    // A missing or unreadable number becomes 0. With a relief limit of 0 the bank answers
    // LimitReached to the first claim, so relief is off until it is configured. The cast of the
    // limit drops a fraction: 2.9 becomes 2.
    const auto& config = seed.serverConfig();
    s.registerGrant = configNumber(config, "registerGrantGold", 0);
    s.reliefCondition = configNumber(config, "subsistenceCondition", 0);
    s.reliefLimit = static_cast<int>(configNumber(config, "subsistenceNumber", 0));
    s.reliefGold = configNumber(config, "subsistenceGold", 0);
    return s;
}

// The logon server's worker threads. A link always goes to the same lane, so its frames are handled in
// the order they came; links on different lanes are handled at the same time.
class LogonServer::Lanes {
public:
    static constexpr size_t kLanes = 8;

    // Builds the lanes before the first thread starts. Each Lane sits behind a unique_ptr because
    // its mutex cannot be moved, and because the thread keeps a raw pointer that must stay valid
    // while the vector grows.
    Lanes() {
        for (size_t i = 0; i < kLanes; ++i) {
            lanes_.push_back(std::make_unique<Lane>());
        }
        for (auto& lane : lanes_) {
            lane->thread = std::thread([l = lane.get()] { run(*l); });
        }
    }
    ~Lanes() { stop(); }
    Lanes(const Lanes&) = delete;
    Lanes& operator=(const Lanes&) = delete;

    void post(SessionId session, std::function<void()> fn) {
        // With 8 lanes, links 3 and 11 share lane 3 and wait for each other, while link 4 runs
        // beside them on lane 4.
        Lane& lane = *lanes_[session % lanes_.size()];
        {
            std::lock_guard lock(lane.mutex);
            // Work posted after the stop is dropped without a word to the caller, so a lane's
            // queue can only shrink from then on and its thread comes to an end.
            if (lane.stopping) {
                return;
            }
            lane.queue.push_back(std::move(fn));
        }
        // Notifies after the mutex is released, so the woken thread need not wait for it again.
        lane.wake.notify_one();
    }

    // Flags the lanes first and joins afterwards, so they finish their queues at the same time
    // rather than one after another. A later call finds no joinable thread and returns, which lets
    // shutdown and both destructors use it. It must not run on a lane's own thread, because a
    // thread cannot join itself.
    void stop() {
        for (auto& lane : lanes_) {
            {
                std::lock_guard lock(lane->mutex);
                lane->stopping = true;
            }
            lane->wake.notify_one();
        }
        for (auto& lane : lanes_) {
            if (lane->thread.joinable()) {
                lane->thread.join();
            }
        }
    }

private:
    struct Lane {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> queue; // guarded by mutex
        bool stopping = false;                   // guarded by mutex
        std::thread thread;
    };

    // Runs what is queued, and what is still queued once stopping.
    static void run(Lane& lane) {
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock lock(lane.mutex);
                // The predicate is tested under the mutex before sleeping and after waking, so a
                // notification sent early is not lost and a spurious wake-up does no harm.
                lane.wake.wait(lock, [&] { return lane.stopping || !lane.queue.empty(); });
                // An empty queue at this point means the lane is stopping, as the wait ends for no
                // other reason without work.
                if (lane.queue.empty()) {
                    return;
                }
                fn = std::move(lane.queue.front());
                lane.queue.pop_front();
            }
            try {
                // Runs without the lane's mutex, so more work can be queued meanwhile. An
                // exception leaving a thread function would end the process; catching it here
                // costs the one request, and the lane goes on with the next. No answer is sent for
                // the failed request from here.
                fn();
            } catch (const std::exception& e) {
                engine::log(engine::LogLevel::Error, std::string("logon server: request failed: ") + e.what());
            }
        }
    }

    std::vector<std::unique_ptr<Lane>> lanes_;
};

LogonServer::LogonServer(FrameServer& server, Store& store, Accounts& accounts, Bank& bank, Orders& orders,
                         const Calendar& calendar, RoomSource rooms, Settings settings)
    : server_(server)
    , store_(store)
    , accounts_(accounts)
    , bank_(bank)
    , orders_(orders)
    , calendar_(calendar)
    , rooms_(std::move(rooms))
    , settings_(std::move(settings))
    , lanes_(std::make_unique<Lanes>()) {}

// Queued work uses this object's members through the captured pointer, so the lanes must be empty
// and joined before the members are destroyed.
LogonServer::~LogonServer() {
    shutdown();
}

// Returns once the work queued so far has run. Frames that come later are dropped, while the push
// methods do not depend on the lanes.
void LogonServer::shutdown() {
    lanes_->stop();
}

void LogonServer::onOpen(FrameServer&, SessionId session) {
    // Goes through the lane instead of touching the map at once, so the entry exists before the
    // link's first frame is handled.
    lanes_->post(session, [this, session] {
        std::lock_guard lock(mutex_);
        sessions_[session] = Session{};
    });
}

void LogonServer::onClose(FrameServer&, SessionId session) {
    // Queued behind the frames the link sent earlier. Erasing at once could let a logon still
    // waiting in the lane put the entry back, and pushes would then go to a closed link.
    lanes_->post(session, [this, session] {
        std::lock_guard lock(mutex_);
        sessions_.erase(session);
    });
}

void LogonServer::onFrame(FrameServer& server, SessionId session, const native::frame::Frame& frame) {
    // The frame is captured by value because the reference is good for this call alone, while the
    // work runs later on another thread. The server is captured by reference and so must outlive
    // the queued work.
    lanes_->post(session, [this, &server, session, frame] { handleFrame(server, session, frame); });
}

void LogonServer::handleFrame(FrameServer& server, SessionId session, const native::frame::Frame& frame) {
    auto packet = native::CCmd_Data::fromBody(frame.main, frame.sub, frame.body);
    switch (frame.main) {
    case MDM_MB_LOGON:
        onLogon(server, session, frame.sub, *packet);
        break;
    case MDM_GP_USER_SERVICE:
        onService(server, session, frame.sub, *packet);
        break;
    default:
        // An unknown command leaves the link open and gets no answer.
        engine::log(engine::LogLevel::Warn, "logon server: command " + std::to_string(frame.main) + ":" +
                                                std::to_string(frame.sub) + " ignored");
        break;
    }
}

// --- Logon ---------------------------------------------------------------------------------------------

void LogonServer::refuseLogon(FrameServer& server, SessionId session, int code, const std::string& text) {
    engine::log(engine::LogLevel::Info, "logon server: logon refused on link " + std::to_string(session) +
                                            " (code " + std::to_string(code) + ")");
    {
        std::lock_guard lock(mutex_);
        // The entry is emptied, not erased, since onClose removes it. A link that was logged on
        // and fails a new logon thereby loses its user, and its later service requests are
        // refused. Using find avoids adding an entry for a link that has none.
        if (auto it = sessions_.find(session); it != sessions_.end()) {
            it->second = Session{};
        }
    }
    Record r;
    r.set("lResultCode", int64_t{code}).set("szDescribeString", text);
    // The failure goes out before the close, so that the client can learn the reason.
    server.send(session, MDM_MB_LOGON, SUB_MB_LOGON_FAILURE, bodyOf(CMD_MB_LogonFailure, r));
    server.close(session);
}

void LogonServer::onLogon(FrameServer& server, SessionId session, uint16_t sub, native::CCmd_Data& packet) {
    // The sub command picks the field layout first, so the body is read and checked in one place
    // for the four kinds. Their handling below must cover the same four commands: whatever is not
    // matched by an if is treated as a social logon.
    std::span<const WireField> table;
    switch (sub) {
    case SUB_MB_LOGON_ACCOUNTS:
        table = CMD_MB_LogonAccounts;
        break;
    case SUB_MB_LOGON_VISITOR:
        table = CMD_MB_LogonVisitor;
        break;
    case SUB_MB_REGISTER_ACCOUNTS:
        table = CMD_MB_RegisterAccounts;
        break;
    case SUB_MB_LOGON_OTHERPLATFORM:
        table = CMD_MB_LogonOtherPlatform;
        break;
    default:
        engine::log(engine::LogLevel::Warn,
                    "logon server: logon command " + std::to_string(sub) + " ignored");
        return;
    }
    const auto request = Record::read(packet, table);
    if (!request) {
        refuseLogon(server, session, LOGON_FAIL_BAD_REQUEST, kTextBadRequest);
        return;
    }

    if (sub == SUB_MB_LOGON_ACCOUNTS) {
        const std::string& digest = request->text("szPassword");
        const std::string& name = request->text("szAccounts");
        // The text is tried as an account name first and as a mobile number second, so an account
        // name wins when both would match.
        auto account = accounts_.findByAccount(name);
        if (!account) {
            account = accounts_.findByMobile(name);
        }
        // The guest marker is every guest's and social account's password and known to every client:
        // those accounts log on by their own kinds, never by name and marker.
        const bool marker = credentials::sameDigest(digest, credentials::md5Upper(settings_.guestMarker));
        // The test for a missing account comes first because the last test uses its user id. The
        // cases share one code and text, so the client cannot tell an unknown name from a wrong
        // password.
        if (!account || marker || !credentials::isMd5Hex(digest) ||
            !accounts_.passwordMatches(account->userId, digest)) {
            refuseLogon(server, session, LOGON_FAIL_CREDENTIALS, kTextCredentials);
            return;
        }
        acceptLogon(server, session, *account, request->text("szMachineID"), "account");
        return;
    }

    if (sub == SUB_MB_REGISTER_ACCOUNTS) {
        const std::string& phone = request->text("szAccounts");
        const std::string& digest = request->text("szLogonPass");
        const std::string nickname = trim(request->text("szNickName"));
        if (!isPhoneAccount(phone)) {
            refuseLogon(server, session, LOGON_FAIL_INVALID, kTextBadPhone);
            return;
        }
        if (!credentials::isMd5Hex(digest)) {
            refuseLogon(server, session, LOGON_FAIL_INVALID, kTextBadPassword);
            return;
        }
        // An empty nickname passes here although isNickname would refuse it; the account is then
        // created with the name prefix and an empty nickname.
        if (!nickname.empty() && !isNickname(nickname)) {
            refuseLogon(server, session, LOGON_FAIL_INVALID, "The nickname is not allowed.");
            return;
        }
        AccountSpec spec;
        spec.account = phone;
        spec.namePrefix = "Player";
        spec.nickname = nickname;
        spec.machineId = request->text("szMachineID");
        spec.mobile = phone;
        // Whatever is not GENDER_MANKIND, unknown values included, is stored as GENDER_FEMALE.
        spec.gender = request->integer("cbGender") == GENDER_MANKIND ? GENDER_MANKIND : GENDER_FEMALE;
        spec.spreaderGameId = request->integer("dwSpreaderID");
        spec.score = settings_.registerGrant;
        std::optional<Account> account;
        bool taken = false;
        // Checking the number, using up the code, creating the account and storing the password
        // belong to one transaction. Apart, two registrations of the same number could both pass
        // the check. The lambda reports through taken and account, which live outside it.
        store_.transaction([&] {
            // The number may be in use as an account name or as another account's mobile, so both
            // are looked up. This precedes consumeCode, so a number that is taken does not use up
            // a code.
            if (accounts_.findByAccount(phone) || accounts_.findByMobile(phone)) {
                taken = true;
                return;
            }
            // The code the registration's code request sent to the number, taken once.
            if (!accounts_.consumeCode(phone, CodePurpose::Registration,
                                       trim(request->text("szMobileCode")))) {
                return;
            }
            account = accounts_.create(spec);
            accounts_.setPasswordDigest(account->userId, digest);
        });
        if (taken) {
            refuseLogon(server, session, LOGON_FAIL_ACCOUNT_USED, kTextAccountUsed);
            return;
        }
        // Neither taken nor created means that the code did not match, the one remaining way out
        // of the transaction.
        if (!account) {
            refuseLogon(server, session, LOGON_FAIL_INVALID, "Wrong or expired verification code.");
            return;
        }
        acceptLogon(server, session, *account, spec.machineId, "registration");
        return;
    }

    if (sub == SUB_MB_LOGON_VISITOR) {
        const std::string machine = trim(request->text("szMachineID"));
        // The machine id is the key a guest is found by, so a guest without one could not be
        // recognised again.
        if (machine.empty()) {
            refuseLogon(server, session, LOGON_FAIL_INVALID, kTextNoMachine);
            return;
        }
        // A returning guest's logon writes only its dynamic password, in one statement. A new guest's
        // password is derived before the transaction, which then holds the store only for its writes;
        // the logon's writes (the account if new, the dynamic password) commit at once.
        const auto known = accounts_.findGuest(machine);
        if (known) {
            // When no renewed password comes back, the code falls through to the transaction
            // below, which looks the guest up again.
            if (auto renewed = accounts_.renewDynamicPassword(known->userId)) {
                acceptLogon(server, session, *known, machine, "guest", *renewed);
                return;
            }
        }
        AccountSpec spec;
        spec.namePrefix = "Guest";
        spec.machineId = machine;
        spec.guest = true;
        spec.score = settings_.registerGrant;
        // Hashing is skipped for a known guest, as no account is expected to be created. Should
        // the guest turn out to be missing in the transaction after all, the empty hash makes it
        // pass the plain marker to create instead.
        if (!known) {
            spec.passwordHash = credentials::hashDigest(Accounts::passwordDigest(settings_.guestMarker));
        }
        std::optional<Account> account;
        std::string dynamic;
        store_.transaction([&] {
            // Looked up again because another lane may have created a guest for the same machine
            // since the first lookup. Without this, two links from one device could end up with
            // two accounts.
            account = accounts_.findGuest(machine);
            if (!account) {
                if (spec.passwordHash.empty()) {
                    spec.password = settings_.guestMarker;
                }
                account = accounts_.create(spec);
            }
            dynamic = accounts_.issueDynamicPassword(account->userId);
        });
        acceptLogon(server, session, *account, machine, "guest", dynamic);
        return;
    }

    // SUB_MB_LOGON_OTHERPLATFORM
    const int platform = static_cast<int>(request->integer("cbPlatformID"));
    const std::string uin = trim(request->text("szUserUin"));
    if (uin.empty()) {
        refuseLogon(server, session, LOGON_FAIL_INVALID, kTextNoSocialId);
        return;
    }
    std::optional<Account> account;
    // Lookup, creation and linking stay together. The link is what the next findBySocial matches;
    // an account created without it would not be found, and the next logon would create another.
    store_.transaction([&] {
        account = accounts_.findBySocial(platform, uin);
        if (!account) {
            AccountSpec spec;
            spec.namePrefix = "Player";
            spec.password = settings_.guestMarker;
            spec.nickname = trim(request->text("szNickName"));
            spec.machineId = request->text("szMachineID");
            spec.gender = request->integer("cbGender") == GENDER_MANKIND ? GENDER_MANKIND : GENDER_FEMALE;
            spec.score = settings_.registerGrant;
            account = accounts_.create(spec);
            accounts_.linkSocial(account->userId, platform, uin);
            account->social = true;
        }
    });
    acceptLogon(server, session, *account, request->text("szMachineID"), "social");
}

void LogonServer::acceptLogon(FrameServer& server, SessionId session, const Account& account,
                              const std::string& machineId, const char* kind,
                              std::optional<std::string> issued) {
    // The guest path has issued its password already and passes it in; a second one here would
    // mean another write. The other kinds pass nothing and get theirs now.
    const std::string dynamic = issued ? *issued : accounts_.issueDynamicPassword(account.userId);
    // A missing wallet shows as zero balances rather than failing the logon.
    const Wallet wallet = bank_.wallet(account.userId).value_or(Wallet{});
    const int alms = bank_.reliefCount(account.userId, calendar_.today());
    // This holds the server and kind of a room, which go into the reply; it is not a mutex guard.
    const auto lock = accounts_.lockRoom(account.userId);
    auto bindings = accounts_.bindings(account.userId);
    {
        std::lock_guard guard(mutex_);
        // Set before the reply goes out, so pushes from other threads can reach the user by the
        // time the client knows it is logged on. A link that logs on again gets the new user in
        // place of the old one. The block ends here so that the mutex is not held while sending.
        sessions_[session] = Session{account.userId, machineId};
    }
    Record r;
    r.set("wFaceID", int64_t{account.faceId})
        .set("cbGender", int64_t{account.gender})
        .set("dwCustomID", account.customId)
        .set("dwUserID", account.userId)
        .set("dwGameID", account.gameId)
        .set("dwSpreaderID", account.spreaderGameId)
        .set("dwExperience", int64_t{0})
        .set("szAccount", account.account)
        .set("szNickName", account.nickname)
        .set("szAliPayAcccount", bindings["alipay"])
        .set("bankid", bindings["bank"])
        .set("szDynamicPass", dynamic)
        .set("szMobilePhone", account.mobile)
        .set("lUserScore", wallet.score)
        .set("lUserInsure", wallet.insure)
        .set("cbInsureEnabled", int64_t{1})
        .set("cbIsAgent", int64_t{0})
        .set("cbLockMachine", int64_t{0})
        .set("TodayAlmsCount", int64_t{alms})
        .set("dwLockServerID", lock.serverId)
        .set("dwLockKindID", lock.kindId)
        .set("szFaceBook", bindings["facebook"]);
    server.send(session, MDM_MB_LOGON, SUB_MB_LOGON_SUCCESS, bodyOf(CMD_MB_LogonSuccess, r));
    engine::log(engine::LogLevel::Info, std::string("logon server: ") + kind + " logon of user " +
                                            std::to_string(account.userId) + " on link " +
                                            std::to_string(session));
    sendServerList(server, session);
}

void LogonServer::sendServerList(FrameServer& server, SessionId session) {
    // As many whole records as a frame holds go into one message.
    constexpr size_t kPerMessage = native::frame::kMaxBodySize / SIZE_tagGameServer;
    // An unset room source counts as an empty list. The finish message is still sent, so the
    // client is told that the list has ended.
    const auto rooms = rooms_ ? rooms_() : std::vector<Room>{};
    for (size_t i = 0; i < rooms.size(); i += kPerMessage) {
        native::CCmd_Data packet;
        for (size_t j = i; j < rooms.size() && j < i + kPerMessage; ++j) {
            rooms[j].record().write(packet, tagGameServer);
        }
        server.send(session, MDM_MB_SERVER_LIST, SUB_MB_LIST_SERVER,
                    {packet.body().begin(), packet.body().end()});
    }
    server.send(session, MDM_MB_SERVER_LIST, SUB_MB_LIST_FINISH, {});
}

// --- User services -----------------------------------------------------------------------------------

std::optional<int64_t> LogonServer::requester(SessionId session, const Record& request) const {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(session);
    // The user id in the request must be the one this link logged on with, so a client cannot act
    // for another user by writing a different id. User id 0 marks a link without a logon and is
    // tested separately; otherwise a request with id 0 would match it.
    if (it == sessions_.end() || it->second.userId == 0 || it->second.userId != request.integer("dwUserID")) {
        return std::nullopt;
    }
    return it->second.userId;
}

void LogonServer::onService(FrameServer& server, SessionId session, uint16_t sub, native::CCmd_Data& packet) {
    struct Route {
        uint16_t sub;
        std::span<const WireField> table;
        void (LogonServer::*handle)(FrameServer&, SessionId, const Record&);
    };
    // A row ties a sub command to the field layout of its body and to its handler. The two must
    // agree, because the handler asks the record for fields by name. A new service needs a row
    // here and a method with the same signature.
    static const Route kRoutes[] = {
        {SUB_GP_BASEENSURE_TAKE, CMD_GP_BaseEnsureTake, &LogonServer::reliefTake},
        {SUB_GP_MODIFY_INDIVIDUAL, CMD_GP_ModifyIndividual, &LogonServer::modifyNickname},
        {SUB_GP_SYSTEM_FACE_INFO, CMD_GP_SystemFaceInfo, &LogonServer::systemFace},
        {SUB_GP_USER_SAVE_SCORE, CMD_GP_UserSaveScore, &LogonServer::saveScore},
        {SUB_GP_USER_TAKE_SCORE, CMD_GP_UserTakeScore, &LogonServer::takeScore},
        {SUB_GP_EXCHANGE_BANK_SCORE, CMD_GP_ExchangeBankScore, &LogonServer::exchangeScore},
        {SUB_GP_QUERY_TRADABLE_SCORE, CMD_GP_QueryTradableScore, &LogonServer::queryTradable},
    };
    for (const auto& route : kRoutes) {
        if (route.sub != sub) {
            continue;
        }
        const auto request = Record::read(packet, route.table);
        // Unlike a logon, a service request that cannot be read gets no answer and leaves the link
        // open.
        if (!request) {
            engine::log(engine::LogLevel::Warn, "logon server: user service " +
                                                    std::to_string(MDM_GP_USER_SERVICE) + ":" +
                                                    std::to_string(sub) + " dropped: short body");
            return;
        }
        (this->*route.handle)(server, session, *request);
        return;
    }
    engine::log(engine::LogLevel::Warn, "logon server: user service " + std::to_string(sub) + " ignored");
}

void LogonServer::reliefTake(FrameServer& server, SessionId session, const Record& request) {
    // The relief replies go through this lambda, so refusals and success carry the same fields:
    // the score, the day's claims and a text.
    const auto send = [&](bool ok, const Wallet& w, int count, const std::string& text) {
        Record r;
        r.set("success", int64_t{ok ? 1 : 0})
            .set("lScore", w.score)
            .set("TodayAlmsCount", int64_t{count})
            .set("msg", text);
        server.send(session, MDM_GP_USER_SERVICE, SUB_GP_BASEENSURE_RESULT,
                    bodyOf(CMD_GP_BaseEnsureResult, r));
    };
    const auto user = requester(session, request);
    if (!user) {
        send(false, {}, 0, kTextLogonFirst);
        return;
    }
    // Taken once and used for the whole request, so a change of day in the middle cannot count a
    // claim on one day and report the other.
    const int64_t day = calendar_.today();
    // Read outside the relief transaction and used for the refusals up to that call. The relief
    // itself reads the wallet again and decides on those values.
    const Wallet before = bank_.wallet(*user).value_or(Wallet{});
    if (!accounts_.passwordMatches(*user, request.text("szPassword"))) {
        send(false, before, bank_.reliefCount(*user, day), kTextWrongPassword);
        return;
    }
    const auto account = accounts_.find(*user);
    // A guest is refused before the bank is asked, so no claim is counted.
    if (!account || account->guest) {
        send(false, before, bank_.reliefCount(*user, day), "Free gold is for registered players.");
        return;
    }
    const auto result =
        bank_.relief(*user, day, settings_.reliefCondition, settings_.reliefGold, settings_.reliefLimit);
    // The bank has filled in the wallet and, where it got that far, the count, so the refusal
    // shows the values the decision was based on.
    if (!result.ok()) {
        send(false, result.wallet, result.count, moneyError(result.error));
        return;
    }
    engine::log(engine::LogLevel::Info,
                "logon server: relief " + std::to_string(result.count) + " of user " + std::to_string(*user));
    send(true, result.wallet, result.count, "You received " + money(settings_.reliefGold) + " free gold.");
}

void LogonServer::modifyNickname(FrameServer& server, SessionId session, const Record& request) {
    const auto send = [&](bool ok, const std::string& nickname, const std::string& text) {
        Record r;
        r.set("bSuccessed", int64_t{ok ? 1 : 0}).set("szNickName", nickname).set("szNotifyContent", text);
        server.send(session, MDM_GP_USER_SERVICE, SUB_GP_INDIVIDUAL_RESULT,
                    bodyOf(CMD_GP_INDIVIDUAL_RESULT, r));
    };
    const auto user = requester(session, request);
    if (!user) {
        send(false, "", kTextLogonFirst);
        return;
    }
    const auto account = accounts_.find(*user);
    // Refusals after this point send the present nickname back, so the client can show the name
    // that is still valid.
    const std::string current = account ? account->nickname : "";
    if (!accounts_.passwordMatches(*user, request.text("szPassword"))) {
        send(false, current, kTextWrongPassword);
        return;
    }
    const std::string& name = request.text("szNickName");
    // An empty name is refused here, whereas a registration accepts one.
    if (!isNickname(name)) {
        send(false, current, "The nickname is not allowed: 1 to 12 letters or digits, or 6 wide characters.");
        return;
    }
    accounts_.setNickname(*user, name);
    send(true, name, "The nickname was changed.");
}

void LogonServer::systemFace(FrameServer& server, SessionId session, const Record& request) {
    const auto send = [&](bool ok, int face, int64_t custom, const std::string& text) {
        Record r;
        r.set("bSuccessed", int64_t{ok ? 1 : 0})
            .set("wFaceID", int64_t{face})
            .set("dwCustomID", custom)
            .set("szNotifyContent", text);
        server.send(session, MDM_GP_USER_SERVICE, SUB_GP_USER_FACE_INFO, bodyOf(CMD_GP_UserFaceInfo, r));
    };
    const auto user = requester(session, request);
    if (!user) {
        send(false, 0, 0, kTextLogonFirst);
        return;
    }
    // The present head goes back with a refusal, so the client can return to it after a choice
    // that was not accepted.
    const auto account = accounts_.find(*user);
    const int face = account ? account->faceId : 0;
    const int64_t custom = account ? account->customId : 0;
    if (!accounts_.passwordMatches(*user, request.text("szPassword"))) {
        send(false, face, custom, kTextWrongPassword);
        return;
    }
    const int64_t wanted = request.integer("wFaceID");
    // Tested on the 64-bit value before it is narrowed to int, so a large number cannot wrap into
    // the valid range of 0 to SYSTEM_FACE_COUNT - 1.
    if (wanted < 0 || wanted >= SYSTEM_FACE_COUNT) {
        send(false, face, custom, "There is no such head.");
        return;
    }
    accounts_.setSystemFace(*user, static_cast<int>(wanted));
    // The reply gives 0 as the custom id, since the user now has one of the system heads.
    send(true, static_cast<int>(wanted), 0, "The head was changed.");
}

void LogonServer::saveScore(FrameServer& server, SessionId session, const Record& request) {
    const auto user = requester(session, request);
    const auto reply = [&](bool ok, const Wallet& w, const std::string& text) {
        server.send(session, MDM_GP_USER_SERVICE, SUB_GP_USER_SAVE_RESULT,
                    bodyOf(CMD_GP_UserInsureResult, insureResult(ok, w, text)));
    };
    if (!user) {
        reply(false, {}, kTextLogonFirst);
        return;
    }
    const auto amount = wholeAmount(request.real("lSaveScore"));
    // The wallet is read just for this refusal; the normal path takes its balances from the result
    // of save, which reads them inside its transaction. A deposit asks for no password, unlike the
    // two requests that take money out of the bank or the platform.
    if (!amount) {
        reply(false, bank_.wallet(*user).value_or(Wallet{}), kTextBadAmount);
        return;
    }
    const auto result = bank_.save(*user, *amount);
    engine::log(engine::LogLevel::Info, "logon server: deposit of user " + std::to_string(*user) +
                                            (result.ok() ? " done" : " refused"));
    reply(result.ok(), result.wallet, result.ok() ? "Deposit succeeded." : moneyError(result.error));
}

void LogonServer::takeScore(FrameServer& server, SessionId session, const Record& request) {
    const auto user = requester(session, request);
    const auto reply = [&](bool ok, const Wallet& w, const std::string& text) {
        server.send(session, MDM_GP_USER_SERVICE, SUB_GP_USER_TAKE_RESULT,
                    bodyOf(CMD_GP_UserInsureResult, insureResult(ok, w, text)));
    };
    if (!user) {
        reply(false, {}, kTextLogonFirst);
        return;
    }
    // Serves the refusals that come before the bank is called. It may be out of date by the time
    // take runs, so the final reply uses the wallet in the result.
    const Wallet before = bank_.wallet(*user).value_or(Wallet{});
    // The request carries a digest, so the configured bank password is turned into one for the
    // comparison. It comes from the settings, not from the user's account, whose own password is
    // not asked for here.
    if (!credentials::sameDigest(request.text("szPassword"), credentials::md5Upper(settings_.exchangePass))) {
        reply(false, before, kTextWrongPass);
        return;
    }
    const auto amount = wholeAmount(request.real("lTakeScore"));
    if (!amount) {
        reply(false, before, kTextBadAmount);
        return;
    }
    const auto result = bank_.take(*user, *amount);
    engine::log(engine::LogLevel::Info, "logon server: bank take of user " + std::to_string(*user) +
                                            (result.ok() ? " done" : " refused"));
    reply(result.ok(), result.wallet,
          result.ok() ? "Withdrawal from the bank succeeded." : moneyError(result.error));
}

void LogonServer::exchangeScore(FrameServer& server, SessionId session, const Record& request) {
    const auto user = requester(session, request);
    const auto reply = [&](bool ok, const Wallet& w, const std::string& text) {
        server.send(session, MDM_GP_USER_SERVICE, SUB_GP_EXCHANGESCORE_RESULT,
                    bodyOf(CMD_GP_UserInsureResult, insureResult(ok, w, text)));
    };
    if (!user) {
        reply(false, {}, kTextLogonFirst);
        return;
    }
    // As in takeScore, this copy is for early refusals, and exchange decides on a fresh read.
    const Wallet before = bank_.wallet(*user).value_or(Wallet{});
    if (!credentials::sameDigest(request.text("szPassword"), credentials::md5Upper(settings_.exchangePass))) {
        reply(false, before, kTextWrongPass);
        return;
    }
    const auto amount = wholeAmount(request.real("lExchangeScore"));
    // Trimmed before use, so ids that differ just in outer blanks count as the same order when the
    // bank looks for a duplicate.
    const std::string orderId = trim(request.text("szOrderID"));
    // A missing order id is answered with the text for a bad amount.
    if (!amount || orderId.empty()) {
        reply(false, before, kTextBadAmount);
        return;
    }
    // The order id makes a resend harmless: the second request with the same id comes back as
    // DuplicateOrder with the balances unchanged.
    const auto result = bank_.exchange(*user, *amount, orderId, request.integer("dwKind"));
    engine::log(engine::LogLevel::Info, "logon server: payout order of user " + std::to_string(*user) +
                                            (result.ok() ? " recorded" : " refused"));
    reply(result.ok(), result.wallet,
          result.ok() ? "Your withdrawal request was submitted." : moneyError(result.error));
}

void LogonServer::queryTradable(FrameServer& server, SessionId session, const Record& request) {
    const auto user = requester(session, request);
    // This request has no failure reply: a mismatch is logged and the client hears nothing.
    if (!user) {
        engine::log(engine::LogLevel::Warn,
                    "logon server: withdrawable score query for another user dropped");
        return;
    }
    const Wallet w = bank_.wallet(*user).value_or(Wallet{});
    Record r;
    r.set("dwUserID", *user).set("TradableScore", w.tradable);
    server.send(session, MDM_GP_USER_SERVICE, SUB_GP_USER_TRADABLE_SCORE,
                bodyOf(CMD_GP_UserTradableScore, r));
}

// --- Pushes ------------------------------------------------------------------------------------------

std::vector<SessionId> LogonServer::sessionsOf(int64_t userId) const {
    std::vector<SessionId> out;
    std::lock_guard lock(mutex_);
    for (const auto& [id, s] : sessions_) {
        // Links without a logon hold user id 0, so a call for user 0 would match them if it were
        // not excluded.
        if (userId != 0 && s.userId == userId) {
            out.push_back(id);
        }
    }
    // The ids are copied out under the mutex and the caller sends after it is released, so a slow
    // send does not hold up logons. A user may have several links, hence a list.
    return out;
}

std::optional<int64_t> LogonServer::userOf(SessionId session) const {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(session);
    // A link without a logon gives the same empty result as an unknown link.
    if (it == sessions_.end() || it->second.userId == 0) {
        return std::nullopt;
    }
    return it->second.userId;
}

size_t LogonServer::sendToUser(int64_t userId, uint16_t sub, const std::vector<uint8_t>& body) {
    size_t reached = 0;
    for (SessionId s : sessionsOf(userId)) {
        // A link may close after its id was copied; the send then does not count. The result is
        // the number of sends that were accepted, and it is 0 for a user who is not logged on.
        if (server_.send(s, MDM_GP_USER_SERVICE, sub, body)) {
            ++reached;
        }
    }
    return reached;
}

LogonServer::Filed LogonServer::fileMail(int64_t userId, const std::string& title, const std::string& sender,
                                         const std::string& content) {
    Filed f;
    f.id = accounts_.sendMail(userId, title, sender, content);
    // The time is read back from the stored row, so the push shows the same time as the mailbox
    // does later. The present time stands in if the row is not found.
    auto row = store_.prepare("SELECT sent_at FROM mails WHERE mail_id = ?1");
    row.bind(1, f.id);
    f.sendTime = calendar_.text(row.step() ? row.integer(0) : calendar_.now());
    return f;
}

// Tells the user of a deposit that is booked already. It moves no money and passes the wallet
// through, so callers must credit first and hand in the balances after that.
std::optional<LogonServer::Delivery>
LogonServer::announceRecharge(int64_t userId, double amount, const std::string& title,
                              const std::string& content, const std::string& sender, const Wallet& wallet) {
    const std::string mailTitle = title.empty() ? "Deposit" : title;
    const std::string mailSender = sender.empty() ? kTextSystemSender : sender;
    const std::string mailContent =
        content.empty() ? "Your deposit of " + money(amount) + " has arrived." : content;
    // The mail is filed whether or not the user is logged on, so one who is away still finds the
    // notice. The push below carries the same texts and the mail's id, which lets the client match
    // the two.
    const Filed mail = fileMail(userId, mailTitle, mailSender, mailContent);
    Record r;
    r.set("nID", mail.id)
        .set("nStatus", int64_t{0})
        .set("dRechargeScore", amount)
        .set("szTitle", mailTitle)
        .set("szSender", mailSender)
        .set("szSendTime", mail.sendTime)
        .set("szContent", mailContent);
    Delivery d{mail.id, sendToUser(userId, SUB_MB_RECHARGESUCCESS, bodyOf(CMD_CS_S_RechageSuccess, r)),
               wallet};
    engine::log(engine::LogLevel::Info, "logon server: deposit booked for user " + std::to_string(userId) +
                                            ", " + std::to_string(d.sessions) + " live session(s)");
    return d;
}

std::optional<LogonServer::Delivery> LogonServer::pushRecharge(int64_t userId, double amount,
                                                               const std::string& title,
                                                               const std::string& content,
                                                               const std::string& sender) {
    // Comes before the credit, so a text that is too long stops the push while the balances are
    // still untouched.
    checkPushText(content);
    bool toInsure = false;
    for (const char* t : kBankTitles) {
        // The whole title must match, byte for byte. A title that merely contains one of them, or
        // is empty, books the deposit to the carried score.
        toInsure = toInsure || title == t;
    }
    const auto credited = bank_.credit(userId, amount, toInsure);
    // A refused credit ends here, so no mail tells of money that did not arrive.
    if (!credited.ok()) {
        return std::nullopt;
    }
    return announceRecharge(userId, amount, title, content, sender, credited.wallet);
}

std::optional<LogonServer::Delivery> LogonServer::pushRechargeOrder(const std::string& orderId) {
    // Looked up first for the user id, because complete returns just the amount credited.
    const auto order = orders_.find(orderId);
    if (!order) {
        return std::nullopt;
    }
    // An empty result means that nothing was credited by this call, so nothing is announced.
    const auto credited = orders_.complete(orderId);
    if (!credited) {
        return std::nullopt;
    }
    // The empty content and sender make announceRecharge use its own texts: an order of 500 reads
    // "Your deposit of 500 has arrived." The wallet is read after complete, so that the returned
    // balances follow the booking.
    return announceRecharge(order->userId, *credited, "Recharge", {}, {},
                            bank_.wallet(order->userId).value_or(Wallet{}));
}

std::optional<LogonServer::Delivery> LogonServer::pushMail(int64_t userId, const std::string& title,
                                                           const std::string& content,
                                                           const std::string& sender) {
    checkPushText(content);
    // The user must exist before the mail is filed; whether the user is logged on does not matter.
    if (!accounts_.find(userId)) {
        return std::nullopt;
    }
    const std::string mailSender = sender.empty() ? kTextSystemSender : sender;
    const Filed mail = fileMail(userId, title, mailSender, content);
    Record r;
    r.set("nID", mail.id)
        .set("nStatus", int64_t{0})
        .set("szTitle", title)
        .set("szSender", mailSender)
        .set("szSendTime", mail.sendTime)
        .set("szContent", content);
    // A mail moves no money; the wallet is read so that the result has the same shape as that of
    // the other pushes.
    return Delivery{mail.id, sendToUser(userId, SUB_MB_NOTIFYIDNEWMAIL, bodyOf(CMD_MB_NotifyidNewMail, r)),
                    bank_.wallet(userId).value_or(Wallet{})};
}

std::optional<LogonServer::Delivery> LogonServer::pushRefuseCharge(const std::string& orderId,
                                                                   const std::string& reason) {
    checkPushText(reason);
    // The money goes back before the user is told. Refusing the same order again gives an empty
    // result, so a repeated call files no second mail.
    const auto refused = bank_.refuseCashOrder(orderId, reason);
    if (!refused) {
        return std::nullopt;
    }
    // These names refer into refused, which therefore has to live until the end of the method.
    const auto& [order, wallet] = *refused;
    const std::string title = "Withdrawal refused";
    std::string content =
        "Your withdrawal of " + money(order.amount) + " was refused; the amount is back in your balance.";
    if (!reason.empty()) {
        content += " " + reason;
    }
    const Filed mail = fileMail(order.userId, title, kTextSystemSender, content);
    Record r;
    // Both balances go along with the mail because both changed, so the client can update them
    // without asking.
    r.set("nID", mail.id)
        .set("nStatus", int64_t{0})
        .set("lTradableScore", wallet.tradable)
        .set("lScore", wallet.score)
        .set("szOrderID", order.orderId)
        .set("szTitle", title)
        .set("szSender", kTextSystemSender)
        .set("szSendTime", mail.sendTime)
        .set("szContent", content);
    Delivery d{mail.id, sendToUser(order.userId, SUB_MB_REFUSECHARGE, bodyOf(CMD_MB_RefuseCharge, r)),
               wallet};
    engine::log(engine::LogLevel::Info, "logon server: withdrawal of user " + std::to_string(order.userId) +
                                            " refused and given back");
    return d;
}

// No mail is filed, so a user without a live link does not get the message later. The result is
// then 0, which tells the caller that nobody was reached.
size_t LogonServer::pushCustomer(int64_t userId, const std::string& content) {
    checkPushText(content);
    Record r;
    r.set("content", content);
    return sendToUser(userId, SUB_MB_CUSTOMER, bodyOf(CMD_MB_CustomerMessage, r));
}

size_t LogonServer::pushRadio(uint16_t kindId, uint8_t cardType, double gold, const std::string& name) {
    checkPushText(name);
    Record r;
    r.set("game_id", int64_t{kindId}).set("card_type", int64_t{cardType}).set("gold", gold).set("name", name);
    // Encoded once and sent to the links unchanged, as nothing in the body depends on the
    // receiver.
    const auto body = bodyOf(CMD_MB_RadioMessage, r);
    std::vector<SessionId> all;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, s] : sessions_) {
            // Links that have not logged on yet are left out. The ids are collected first and the
            // sends follow without the mutex, so a broadcast to many links does not block the
            // lanes. A user with two links gets the message on both, and both count.
            if (s.userId != 0) {
                all.push_back(id);
            }
        }
    }
    size_t reached = 0;
    for (SessionId s : all) {
        if (server_.send(s, MDM_GP_USER_SERVICE, SUB_MB_RADIO_MESSAGE, body)) {
            ++reached;
        }
    }
    return reached;
}

} // namespace localplatform
