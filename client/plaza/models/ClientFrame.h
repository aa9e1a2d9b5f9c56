#pragma once

#include "client/external/ExternalFunNetData.h"
#include "client/plaza/models/GameServerItem.h"
#include "engine/Scheduler.h"
#include "native/ClientSocket.h"
#include "native/CmdData.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace client {

// The one connection to the logon server for the whole run: it connects to the current entry of the
// gate list (LOGONSERVER of appdf), tries again every 5 s, moves on to the next entry after repeated
// errors, sends the logon requests and the user-service requests, holds requests whose sending failed
// and sends them again once connected, and reports everything to one view callback (code, data).
//
// View callback codes (client/header/Protocol.h) and their data:
// - CONNECT_OK (null): the connection is made; held requests go out again right after the report, so a
//   logon the callback sends (onQuickLogon) goes first.
// - CONNECT_FAIL (null): a connection was to be made but no logon server is set; again on every tick
//   of the retry timer.
// - INVALID_SEND (null): a packet was not sent (refused by the socket, or a money request without one).
// - INVALID_LOGIN (the server's text, a JSON string): the logon was refused; the socket is closed.
// - SUCCESS_LOGIN (null): the logon is complete (the server list has ended).
// - a user-service sub id (a JSON object): a reply or push, as read through the record tables of
//   client/header/CMD_LogonServer.h; SUB_GP_BASEENSURE_RESULT as {success, msg}, SUB_MB_CUSTOMER as
//   {createtime, typeid 3, content}.
// The relief result (on success) and the recharge push change the user's money in GlobalUserItem and
// then post the custom event QV_USERINFO_NOTIFY with the data {"obj": "QV_MSG_USERWEALTH"}.
//
// Requests that fail to go out are held under their (main, sub) pair, one per pair (a later one
// replaces an earlier one), and sent again after the next connect. Money requests (bank deposit, bank
// take, withdrawal) are never held: a failed one is reported as INVALID_SEND and the player decides
// whether to try again. Without a view callback a failed request is dropped.
//
// Connection errors are not reported: each takes one of the five retries of the current server and
// restarts; the sixth error moves to the next entry of the gate list (the index is not wrapped: past the
// end the retry timer keeps trying the last server). The running scene's view is asked to show its wait
// at a restart when no retry timer ran, and to dismiss it when the connection is made.
//
// Main thread only. Passwords, digests and the dynamic password never reach a log line.
class ClientFrame {
public:
    using ViewCallBack = std::function<void(int code, const nlohmann::json& data)>;
    using CacheKey = std::pair<uint16_t, uint16_t>; // (main, sub)

    static constexpr int kChangeCount = 5;                      // retries on one server before the next one
    static constexpr double kRetrySeconds = 5.0;                // period of the retry timer
    static constexpr const char* kTitleCommission = "佣金到账"; // recharges to the bank
    static constexpr const char* kTitleBankGift = "银行赠送";

    // The connection, made (and initialised) on first use.
    static ClientFrame& getInstance();
    // Drops the connection: its socket, retry timer and held requests (tests, and the unloading of the
    // module). The next getInstance makes a new one.
    static void reset();

    ~ClientFrame();
    ClientFrame(const ClientFrame&) = delete;
    ClientFrame& operator=(const ClientFrame&) = delete;

    // --- Connection ------------------------------------------------------------------------------------
    // Releases the socket, clears the view callback, the server list's rooms and the held requests, sets
    // the retries back to 5 and reads the frame version, the device type and the machine id.
    void init();
    // An empty function changes nothing.
    void setViewCallBack(ViewCallBack fn);
    // True while a socket exists (connecting or connected).
    bool isConnected() const { return m_Socket != nullptr; }
    // (Re)starts the connection: closes the socket, stops a running retry timer (or, when none ran,
    // shows the running scene's wait), connects now and starts the retry timer.
    void reSetAndLogin();
    // Releases the socket; the retry timer is left as it is.
    void onCloseSocket();
    // Retries back to 5, socket closed, every held request dropped.
    void reSetAndDisconnect();
    // False without a socket (nothing reported); a refused packet reports INVALID_SEND and restarts.
    bool sendSocketData(const native::CmdDataPtr& packet);
    // The running scene's wait, when its view has one; dismissing also stops the retry timer.
    void showPopWait();
    void dismissPopWait();

    // --- Logon -----------------------------------------------------------------------------------------
    // Each request sets the logon mode, keeps its data and sends; true when the packet went out now.
    bool sendLogon(const std::string& account, const std::string& password);   // mode 0
    bool sendRegister(const std::string& account, const std::string& password, // mode 1
                      std::optional<int> gender, const std::optional<std::string>& spreader,
                      const std::string& code);
    bool sendVisitor(); // mode 2
    bool onLoginByThirdParty(const std::string& account, const std::string& nickName, int gender,
                             int platform); // mode 3
    // Repeats the last logon: an account logon (also after a registration) with szAccount and
    // szPassword of the logged-on user, a guest logon, or the social logon of thirdPartyData; nothing
    // before the first request (or for a social logon without saved data).
    void onQuickLogon();

    // --- User services ---------------------------------------------------------------------------------
    // True when the packet went out now.
    bool sendBaseEnsureTake();
    bool sendModifyUserInfo(const std::string& nickName);
    bool sendModifySystemHead(int faceId);
    bool sendSaveScore(double amount);
    bool sendTakeScore(double amount, const std::string& bankPass);
    bool sendExchangeScore(double amount, int64_t kind);
    bool sendTradableScore(uint32_t userID);

    // --- State, for the scenes and tests ---------------------------------------------------------------
    int changeCount() const { return m_nChangeCount; }
    bool isRetryTimerRunning() const;
    std::vector<CacheKey> cachedKeys() const;
    const std::map<int, std::vector<GameServerItem>>& tempAllRoom() const { return _tempAllRoom; }
    std::optional<int> logonMode() const { return _logonMode; }
    uint32_t plazaVersion() const { return _plazaVersion; }
    uint8_t deviceType() const { return _deviceType; }
    const std::string& machineId() const { return _szMachine; }
    const std::shared_ptr<native::CClientSocket>& socket() const { return m_Socket; }

private:
    ClientFrame();

    // Whether a request may be held and sent again after a reconnect.
    enum class Resend { Held, Never };

    // Connection steps.
    void contentAndLogin();
    void startRetryTimer();
    void stopRetryTimer();
    void onSocketCallBack(const native::CmdDataPtr& packet);
    void onConnectCompeleted();
    void popCacheMessage();
    void onSocketError();
    // Sends a request; on failure holds it (or, for money, reports it) and restarts as the rules say.
    bool sendRequest(const native::CmdDataPtr& packet, Resend resend);
    // The description of a protocol header table, made once per table.
    static const NetDataDescriptor& described(std::span<const WireField> table);
    void report(int code);
    void report(int code, const nlohmann::json& data);

    // Logon protocol (ClientFrameLogon.cpp).
    void onSubLogonEvent(uint16_t sub, const native::CmdDataPtr& packet);
    void onRoomListEvent(uint16_t sub, const native::CmdDataPtr& packet);
    void onSubRoomListInfo(const native::CmdDataPtr& packet);
    void onLogonFinish();
    native::CmdDataPtr newPacket(uint16_t main, uint16_t sub, size_t room) const;
    std::string tracker() const;

    // User services (ClientFrameUserService.cpp).
    void onSubUserService(uint16_t sub, const native::CmdDataPtr& packet);
    void onSubBaseEnsureResult(const native::CmdDataPtr& packet);
    void onSubChongZhiResult(const native::CmdDataPtr& packet);
    // The record of a reply or push, or nothing (logged by ids) when its body ends before the record's
    // fixed part does.
    static std::optional<nlohmann::json> readRecord(std::span<const WireField> table,
                                                    const native::CmdDataPtr& packet);
    static void postWealthEvent();

    ViewCallBack _viewCallBack;
    std::shared_ptr<native::CClientSocket> m_Socket;
    int m_nChangeCount = kChangeCount;
    uint32_t _plazaVersion = 0;
    uint8_t _deviceType = 0;
    std::string _szMachine;
    std::optional<engine::ScheduleHandle> _scheduler;
    std::map<CacheKey, native::CmdDataPtr> m_sendCache;
    std::map<int, std::vector<GameServerItem>> _tempAllRoom;

    // The logon being made.
    std::optional<int> _logonMode;
    std::string _szAccount;
    std::string _szPassword; // never logged
    std::string _szRegAccount;
    std::string _szRegPassword; // never logged
    int _cbRegGender = 0;
    std::string _szSpreader;
    std::string _szRegNickName;
    std::string _szMobilePhone; // the registration's phone, sent with every later logon of the run
    std::string _szNickName;
    int _cbLoginGender = 0;
    int _cbPlatform = 0;
    // A whole logon-success record arrived on this connection; only then does the end of the server
    // list complete the logon.
    bool logonAccepted_ = false;

    // Tells the socket's callback that this object is gone.
    std::shared_ptr<ClientFrame*> alive_;
};

} // namespace client
