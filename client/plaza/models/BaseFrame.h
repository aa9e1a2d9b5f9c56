#pragma once

#include "client/plaza/models/ViewFrame.h"
#include "native/ClientSocket.h"
#include "native/CmdData.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace client {

// The connection base of the game-server connection: creates and connects the socket, routes its
// events, sends, closes, turns socket errors into the texts the owner's callback receives, and keeps
// the last five sends for diagnosis. Main thread only.
class BaseFrame {
public:
    // The owner's callback: (code, data); -1 with a text for every failure.
    using CallBack = std::function<void(int code, const nlohmann::json& data)>;

    // One record of the sends log.
    struct SendRecord {
        uint16_t main = 0;
        uint16_t sub = 0;
        size_t len = 0;
        int kindid = 0; // nCurGameKind of the logged-on user at the send
        bool operator==(const SendRecord&) const = default;
    };
    static constexpr size_t kSendsKept = 5;

    // The texts the owner receives.
    static constexpr const char* kTextAbnormal = "The network is abnormal, please check the network again";
    static constexpr const char* kTextNoResponse =
        "No response for a long time, the network is disconnected!";
    static constexpr const char* kTextTimedOut = "Network connection timed out, please try again!";
    static constexpr const char* kTextSendFailed = "Sending data failed!";

    BaseFrame(std::weak_ptr<ViewFrame> viewFrame, CallBack callBack);
    virtual ~BaseFrame();
    BaseFrame(const BaseFrame&) = delete;
    BaseFrame& operator=(const BaseFrame&) = delete;

    void setViewFrame(std::weak_ptr<ViewFrame> viewFrame) { _viewFrame = std::move(viewFrame); }
    std::shared_ptr<ViewFrame> getViewFrame() const { return _viewFrame.lock(); }
    void setCallBack(CallBack callBack) { _callBack = std::move(callBack); }
    void setSocketEvent(std::shared_ptr<void> object) { socketEvent_ = std::move(object); }

    // True while a socket exists and the connection is connecting or connected.
    bool isSocketServer() const;

    // Starts a connection to host and port (an absent one keeps the previous value). False, with
    // nothing changed, while a socket exists; false, closed quietly, when the attempt does not start.
    bool onCreateSocket(const std::optional<std::string>& host = std::nullopt,
                        const std::optional<int>& port = std::nullopt);
    // Releases the socket, marks the connection closed and drops the forwarding function. Reports
    // nothing; nothing changes when closed already.
    void onCloseSocket();
    // Hands the packet to the socket and logs the send. Without a socket the owner hears (-1, the
    // abnormal-network text); a refused packet closes the connection through the error step.
    bool sendSocketData(const native::CmdDataPtr& packet);

    // The routing of every packet the socket delivers.
    void onSocketCallBack(const native::CmdDataPtr& packet);

    // The error step: closes the connection and tells the owner (-1, text). The reason is none, a text,
    // or the error event packet (its word 3: time-out, 6: no answer for a long time). Nothing at all
    // when the connection is closed.
    void onSocketError();
    void onSocketError(const std::string& text);
    void onSocketError(const native::CmdDataPtr& event);

    // For the derived connection: the connection is made; a server message on a connected socket; a
    // game message (never called). The base versions write a warning line.
    virtual void onConnectCompeleted();
    virtual void onSocketEvent(uint16_t main, uint16_t sub, const native::CmdDataPtr& packet);
    virtual void onGameSocketEvent(uint16_t main, uint16_t sub, const native::CmdDataPtr& packet);

    // State, for the derived connection and for tests.
    const std::optional<int>& threadId() const { return _threadid; }
    const std::deque<SendRecord>& sendsLog() const { return m_tabCacheMsg; }
    const std::string& serverUrl() const { return _szServerUrl; }
    int serverPort() const { return _nServerPort; }
    const std::shared_ptr<native::CClientSocket>& socket() const { return _socket; }

protected:
    std::weak_ptr<ViewFrame> _viewFrame;
    CallBack _callBack;
    std::shared_ptr<native::CClientSocket> _socket;
    std::optional<int> _threadid; // none closed, 0 connecting, 1 connected
    std::string _szServerUrl;
    int _nServerPort = 0;
    native::CClientSocket::Callback _SocketFun;
    std::deque<SendRecord> m_tabCacheMsg;

private:
    void errorStep(const std::string& text);
    void report(int code, const std::string& text);

    std::shared_ptr<void> socketEvent_;
    // Tells the forwarding function that this object is gone.
    std::shared_ptr<BaseFrame*> alive_;
};

} // namespace client
