/*
 * Keeps one socket to the logon server going and moves packets over it. contentAndLogin opens the
 * socket, whose events enter onSocketCallBack and go by main command to the connect and error
 * steps here or to the logon, server-list and user-service handlers. A connect stops the retry
 * timer, reports, then sends what m_sendCache holds; an error spends a retry or changes server and
 * comes back through reSetAndLogin. Much rests on m_Socket: while it is set no second attempt
 * starts, and once it is empty incoming events are dropped.
 */
#include "client/plaza/models/ClientFrame.h"

#include "base/app/models/AppDF.h"
#include "base/logger.h"
#include "base/packages/mvc/ViewBase.h"
#include "client/external/platform/MultiPlatform.h"
#include "client/header/Protocol.h"
#include "client/plaza/models/yl.h"
#include "engine/Director.h"
#include "engine/Guard.h"
#include "engine/Scene.h"

#include <nlohmann/json.hpp>

namespace client {

namespace {

std::unique_ptr<ClientFrame>& instanceSlot() {
    static std::unique_ptr<ClientFrame> instance;
    return instance;
}

engine::Scheduler& scheduler() {
    return engine::Director::getInstance().getScheduler();
}

// The view of the running scene, when the scene framework put one there.
std::shared_ptr<base::ViewBase> runningView() {
    const auto& scene = engine::Director::getInstance().getRunningScene();
    if (!scene) {
        return nullptr;
    }
    const auto* view = scene->getViewAs<std::weak_ptr<base::ViewBase>>();
    return view ? view->lock() : nullptr;
}

} // namespace

ClientFrame& ClientFrame::getInstance() {
    auto& slot = instanceSlot();
    if (!slot) {
        // The slot is filled before init runs, so a getInstance call made during init finds this
        // object instead of building a second one.
        slot.reset(new ClientFrame());
        slot->init();
    }
    return *slot;
}

void ClientFrame::reset() {
    instanceSlot().reset();
}

ClientFrame::ClientFrame()
    : alive_(std::make_shared<ClientFrame*>(this)) {}

ClientFrame::~ClientFrame() {
    // The token goes first: a timer tick or socket event that arrives during the teardown below
    // then fails to lock it and leaves the half-destroyed object alone.
    alive_.reset();
    stopRetryTimer();
    onCloseSocket();
}

void ClientFrame::init() {
    onCloseSocket();
    _viewCallBack = nullptr;
    _tempAllRoom.clear();
    m_sendCache.clear();
    m_nChangeCount = kChangeCount;
    _plazaVersion = base::VersionValue(6, 7, 0, 1);
    const auto platform = static_cast<int>(engine::Director::getInstance().getTargetPlatform());
    const auto& devices = yl().DEVICE_TYPE_LIST;
    const auto device = devices.find(platform);
    _deviceType = device != devices.end() ? device->second : DEVICE_TYPE;
    _szMachine = MultiPlatform::getInstance().getMachineId();
}

void ClientFrame::setViewCallBack(ViewCallBack fn) {
    if (fn) {
        _viewCallBack = std::move(fn);
    }
}

void ClientFrame::onCloseSocket() {
    if (m_Socket) {
        m_Socket->relaseSocket();
        m_Socket.reset();
    }
}

void ClientFrame::reSetAndDisconnect() {
    m_nChangeCount = kChangeCount;
    onCloseSocket();
    m_sendCache.clear();
}

void ClientFrame::reSetAndLogin() {
    onCloseSocket();
    // A stored handle means a retry cycle is already going, so the wait is not asked for again.
    if (_scheduler) {
        stopRetryTimer();
    } else {
        showPopWait();
    }
    contentAndLogin();
    startRetryTimer();
}

bool ClientFrame::isRetryTimerRunning() const {
    // A stored handle alone does not prove a running timer; the scheduler must still know it.
    return _scheduler && engine::Director::getInstance().getScheduler().isScheduled(*_scheduler);
}

void ClientFrame::startRetryTimer() {
    // A restart made from inside the connect step's report has started one already: keep exactly one.
    stopRetryTimer();
    std::weak_ptr<ClientFrame*> alive = alive_;
    _scheduler = scheduler().schedule(
        [alive](double) {
            if (const auto self = alive.lock()) {
                (*self)->contentAndLogin();
            }
        },
        kRetrySeconds);
}

void ClientFrame::stopRetryTimer() {
    if (_scheduler) {
        scheduler().unschedule(*_scheduler);
        _scheduler.reset();
    }
}

void ClientFrame::contentAndLogin() {
    const auto& df = base::appdf();
    if (!df.LOGONSERVER) {
        onCloseSocket();
        report(CONNECT_FAIL);
        return;
    }
    // Timer ticks come through here too, so a slow connect is left alone; a new attempt needs the
    // old socket closed first.
    if (m_Socket) {
        return; // an attempt is under way
    }
    // A logon record accepted on the previous connection must not let a list end on this one
    // complete the logon.
    logonAccepted_ = false;
    std::weak_ptr<ClientFrame*> alive = alive_;
    auto socket = native::CClientSocket::createSocket([alive](const native::CmdDataPtr& packet) {
        if (const auto self = alive.lock()) {
            (*self)->onSocketCallBack(packet);
        }
    });
    // Stored before connecting, because onSocketCallBack drops events while m_Socket is empty. The
    // local pointer keeps the socket alive through connectSocket even if an event closes the
    // member meanwhile.
    m_Socket = socket;
    if (!socket->connectSocket(df.LOGONSERVER->host, df.LOGONSERVER->port, df.VALIDATE)) {
        base::printf("logon server connect did not start %s:%d", df.LOGONSERVER->host.c_str(),
                     df.LOGONSERVER->port);
        // Emptying m_Socket lets the next timer tick try again; a start that fails this way spends
        // none of the retries.
        onCloseSocket();
    }
}

void ClientFrame::onSocketCallBack(const native::CmdDataPtr& packet) {
    if (!packet || !m_Socket) {
        return;
    }
    const uint16_t main = packet->getmain();
    const uint16_t sub = packet->getsub();
    switch (main) {
    case MAIN_SOCKET_INFO:
        if (sub == SUB_SOCKET_CONNECT) {
            onConnectCompeleted();
        } else if (sub == SUB_SOCKET_ERROR) {
            onSocketError();
        } else {
            // Other socket events end the link without spending a retry or starting the timer.
            onCloseSocket();
        }
        break;
    case MDM_MB_LOGON:
        onSubLogonEvent(sub, packet);
        break;
    case MDM_MB_SERVER_LIST:
        onRoomListEvent(sub, packet);
        break;
    case MDM_GP_USER_SERVICE:
        onSubUserService(sub, packet);
        break;
    default:
        break;
    }
}

void ClientFrame::onConnectCompeleted() {
    m_Socket->setdelaytime(0);
    dismissPopWait();
    report(CONNECT_OK);
    popCacheMessage();
}

void ClientFrame::popCacheMessage() {
    // The view callback may hold or send requests while this runs: walk a snapshot of the keys and drop
    // an entry only when it still holds the packet that went out.
    std::vector<CacheKey> keys = cachedKeys();
    // Keys come in ascending (main, sub) order, not in the order the requests were made. An entry
    // whose send fails stays for the next connect.
    for (const auto& key : keys) {
        const auto it = m_sendCache.find(key);
        if (it == m_sendCache.end()) {
            continue;
        }
        const native::CmdDataPtr packet = it->second;
        if (sendSocketData(packet)) {
            const auto again = m_sendCache.find(key);
            if (again != m_sendCache.end() && again->second == packet) {
                m_sendCache.erase(again);
            }
        }
    }
}

void ClientFrame::onSocketError() {
    // From 5, five errors leave 4, 3, 2, 1 and 0, each restarting on the same server; the sixth
    // finds 0, refills the count and moves on. A successful connect does not refill it, so errors
    // before and after one draw on the same count.
    if (m_nChangeCount > 0) {
        --m_nChangeCount;
        reSetAndLogin();
        return;
    }
    m_nChangeCount = kChangeCount;
    auto& df = base::appdf();
    df.CURRENT_INDEX += 1;
    if (df.CURRENT_INDEX > df.TOTAL_COUNT) {
        // The list is not wrapped: the retry timer goes on with the last server. An established link
        // that broke had stopped the timer when it connected; without it nothing would reconnect and
        // pushes would be lost, so it runs again.
        onCloseSocket();
        if (!isRetryTimerRunning()) {
            startRetryTimer();
        }
        return;
    }
    // CURRENT_INDEX counts from 1: moving from 1 to 2 picks SERVER_LIST[1]. When TOTAL_COUNT
    // exceeds the list's real size, the check prevents a read past its end and the previous server
    // stays.
    if (df.CURRENT_INDEX >= 1 && static_cast<size_t>(df.CURRENT_INDEX) <= df.SERVER_LIST.size()) {
        df.LOGONSERVER = df.SERVER_LIST[static_cast<size_t>(df.CURRENT_INDEX) - 1];
    }
    reSetAndLogin();
}

bool ClientFrame::sendSocketData(const native::CmdDataPtr& packet) {
    if (!m_Socket) {
        return false;
    }
    if (m_Socket->sendData(packet)) {
        return true;
    }
    base::printf("logon server send refused main==>%d sub==>%d", packet ? packet->getmain() : 0,
                 packet ? packet->getsub() : 0);
    report(INVALID_SEND);
    reSetAndLogin();
    return false;
}

bool ClientFrame::sendRequest(const native::CmdDataPtr& packet, Resend resend) {
    // Sampled before the send, because a refusal inside sendSocketData closes and reopens the
    // socket; afterwards the two kinds of failure could not be told apart.
    const bool hadSocket = m_Socket != nullptr;
    if (sendSocketData(packet)) {
        return true;
    }
    if (!_viewCallBack) {
        return false; // nobody to tell: the request is dropped
    }
    if (resend == Resend::Held) {
        m_sendCache[{packet->getmain(), packet->getsub()}] = packet;
    } else if (!hadSocket) {
        // A refused packet was reported by the send step already.
        report(INVALID_SEND);
    }
    // Without a socket sendSocketData did nothing, so the restart falls to this step. It follows
    // the hold above, so the next connect finds the request in the cache.
    if (!hadSocket) {
        reSetAndLogin();
    }
    return false;
}

std::vector<ClientFrame::CacheKey> ClientFrame::cachedKeys() const {
    std::vector<CacheKey> keys;
    keys.reserve(m_sendCache.size());
    for (const auto& entry : m_sendCache) {
        keys.push_back(entry.first);
    }
    return keys;
}

void ClientFrame::showPopWait() {
    if (const auto view = runningView()) {
        engine::guarded("ClientFrame showPopWait", [&view] { view->showPopWait(); });
    }
}

void ClientFrame::dismissPopWait() {
    if (const auto view = runningView()) {
        engine::guarded("ClientFrame dismissPopWait", [&view] { view->dismissPopWait(); });
    }
    // Outside the view check on purpose: the timer has to stop even when no scene view is there to
    // dismiss a wait.
    stopRetryTimer();
}

const NetDataDescriptor& ClientFrame::described(std::span<const WireField> table) {
    static std::map<const WireField*, NetDataDescriptor> made;
    // The table's address is the key, so a table must live as long as the program; another one at
    // a reused address would get the old description. Map nodes do not move, so returned
    // references stay valid as tables are added.
    auto it = made.find(table.data());
    if (it == made.end()) {
        it = made.emplace(table.data(), descriptorOf(table)).first;
    }
    return it->second;
}

void ClientFrame::report(int code) {
    report(code, nlohmann::json());
}

void ClientFrame::report(int code, const nlohmann::json& data) {
    if (!_viewCallBack) {
        return;
    }
    // A copy: the scene may register another callback from inside this one.
    const ViewCallBack callBack = _viewCallBack;
    engine::guarded("ClientFrame view callback", [&] { callBack(code, data); });
}

} // namespace client
