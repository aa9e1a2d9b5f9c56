/*
 * Runs one command-protocol connection over a native client socket and tells its owner the outcome
 * through a single callback. Opening a link leaves it in a connecting state until the socket
 * reports its connect event; only then do other packets reach the event handler. Failures on a
 * link in use converge on one step that logs the recent sends on Windows, closes the link and
 * reports code -1 with a text. After a close, a new link can be opened on the same object.
 */
#include "client/plaza/models/BaseFrame.h"

#include "base/app/models/AppDF.h"
#include "base/logger.h"
#include "client/header/Protocol.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "engine/Director.h"
#include "native/LogAsset.h"

#include <nlohmann/json.hpp>

namespace client {

BaseFrame::BaseFrame(std::weak_ptr<ViewFrame> viewFrame, CallBack callBack)
    : _viewFrame(std::move(viewFrame))
    , _callBack(std::move(callBack))
    , alive_(std::make_shared<BaseFrame*>(this)) {}

BaseFrame::~BaseFrame() {
    // Dropped before the socket is released, so an event raised during or after the release finds
    // the weak pointer expired and does not touch this object.
    alive_.reset();
    if (_socket) {
        _socket->relaseSocket();
    }
}

bool BaseFrame::isSocketServer() const {
    // Also true while the connection is still being made, since _threadid is then 0 and not empty.
    return _socket != nullptr && _threadid.has_value();
}

// Refuses while a socket exists, so the old link must be closed first. An omitted host or port
// keeps the value stored earlier.
bool BaseFrame::onCreateSocket(const std::optional<std::string>& host, const std::optional<int>& port) {
    if (_socket) {
        return false;
    }
    if (host) {
        _szServerUrl = *host;
    }
    if (port) {
        _nServerPort = *port;
    }
    std::weak_ptr<BaseFrame*> alive = alive_;
    _SocketFun = [alive](const native::CmdDataPtr& packet) {
        if (const auto self = alive.lock()) {
            (*self)->onSocketCallBack(packet);
        }
    };
    _socket = native::CClientSocket::createSocket(_SocketFun);
    _socket->setwaittime(0);
    if (_socket->connectSocket(_szServerUrl, _nServerPort, base::appdf().VALIDATE)) {
        // _threadid is empty without a link, 0 while connecting and 1 once connected.
        _threadid = 0;
        return true;
    }
    onCloseSocket();
    return false;
}

void BaseFrame::onCloseSocket() {
    if (_socket) {
        _socket->relaseSocket();
        _socket.reset();
    }
    _threadid.reset();
    _SocketFun = nullptr;
}

bool BaseFrame::sendSocketData(const native::CmdDataPtr& packet) {
    if (!_socket) {
        // Reported directly because errorStep stays silent when no link is open.
        report(-1, kTextAbnormal);
        return false;
    }
    if (!packet) {
        return false;
    }
    // Recorded before the send, so a packet whose send fails is also in the error log.
    m_tabCacheMsg.push_back(
        {packet->getmain(), packet->getsub(), packet->getlen(), GlobalUserItem().nCurGameKind});
    while (m_tabCacheMsg.size() > kSendsKept) {
        m_tabCacheMsg.pop_front();
    }
    if (!_socket->sendData(packet)) {
        onSocketError(std::string(kTextSendFailed));
        return false;
    }
    return true;
}

void BaseFrame::onSocketCallBack(const native::CmdDataPtr& packet) {
    if (!packet) {
        return;
    }
    if (!_callBack) {
        base::print{"base frame no callback"};
        onCloseSocket();
        return;
    }
    const uint16_t main = packet->getmain();
    const uint16_t sub = packet->getsub();
    if (main == MAIN_SOCKET_INFO) {
        if (sub == SUB_SOCKET_CONNECT) {
            _threadid = 1;
            onConnectCompeleted();
        } else if (sub == SUB_SOCKET_ERROR) {
            if (_threadid) {
                onSocketError(packet);
            } else {
                // With no link state there is nothing to report, so the socket is only cleaned up.
                onCloseSocket();
            }
        } else {
            onCloseSocket();
        }
        return;
    }
    // Packets that arrive before the connect event are dropped.
    if (_threadid == 1) {
        onSocketEvent(main, sub, packet);
    }
}

void BaseFrame::onSocketError() {
    errorStep(kTextAbnormal);
}

void BaseFrame::onSocketError(const std::string& text) {
    errorStep(text);
}

void BaseFrame::onSocketError(const native::CmdDataPtr& event) {
    const char* text = kTextAbnormal;
    if (event && event->getlen() >= 2) {
        const auto body = event->body();
        // The reason is a little-endian word: bytes 3, 0 give 3 and select kTextTimedOut. A body
        // under two bytes keeps the general text.
        const int reason = body[0] | (body[1] << 8);
        if (reason == 6) {
            text = kTextNoResponse;
        } else if (reason == 3) {
            text = kTextTimedOut;
        }
    }
    // A time-out of a game server leaves the logon server rotation where it is.
    errorStep(text);
}

void BaseFrame::errorStep(const std::string& text) {
    // Closing empties _threadid, so a second error from the same link ends here and the owner
    // hears of it once.
    if (!_threadid) {
        return;
    }
    if (engine::Director::getInstance().getTargetPlatform() == engine::TargetPlatform::Windows) {
        nlohmann::json sends = nlohmann::json::array();
        for (const auto& r : m_tabCacheMsg) {
            sends.push_back({{"main", r.main}, {"sub", r.sub}, {"len", r.len}, {"kindid", r.kindid}});
        }
        native::LogAsset::getInstance().logData(sends.dump(), true);
    }
    // Closed before the report, so the owner can call onCreateSocket from inside its callback.
    onCloseSocket();
    report(-1, text);
}

void BaseFrame::report(int code, const std::string& text) {
    if (_callBack) {
        // A copy: the owner may replace its callback from inside it.
        const CallBack callBack = _callBack;
        callBack(code, nlohmann::json(text));
    }
}

void BaseFrame::onConnectCompeleted() {
    base::logger::warn("BaseFrame onConnectCompeleted is not handled");
}

void BaseFrame::onSocketEvent(uint16_t main, uint16_t sub, const native::CmdDataPtr& /*packet*/) {
    base::logger::warn("BaseFrame onSocketEvent main %d sub %d is not handled", main, sub);
}

void BaseFrame::onGameSocketEvent(uint16_t main, uint16_t sub, const native::CmdDataPtr& /*packet*/) {
    base::logger::warn("BaseFrame onGameSocketEvent main %d sub %d is not handled", main, sub);
}

} // namespace client
