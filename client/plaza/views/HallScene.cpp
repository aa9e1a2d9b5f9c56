#include "client/plaza/views/HallScene.h"

#include "base/app/MyApp.h"
#include "base/app/views/layer/other/PopWait.h"
#include "client/external/HeadSprite.h"
#include "client/plaza/models/GameFrameEngine.h"
#include "client/plaza/models/GlobalUserItem.h"

#include <nlohmann/json.hpp>

namespace client {

struct HallScene::Private {};

HallScene::HallScene(base::AppBase& app, std::string name)
    : ViewBase(app, std::move(name))
    , d_(std::make_unique<Private>()) {}

HallScene::~HallScene() = default;

std::shared_ptr<base::MyApp> HallScene::myApp() const {
    if (auto app = std::dynamic_pointer_cast<base::MyApp>(getAppPtr())) {
        return app;
    }
    return base::currentApp();
}

HallScene::Ptr HallScene::self() {
    return std::static_pointer_cast<HallScene>(shared_from_this());
}

int& HallScene::GlobalPopWaitCount() {
    static int count = 0;
    return count;
}

void HallScene::onCreate() {}
void HallScene::onEnterTransitionFinish() {}
void HallScene::onExit() {}
void HallScene::showPopWait(std::optional<double>, std::optional<int>, std::optional<bool>) {}
bool HallScene::showPopWait() {
    return true;
}
bool HallScene::dismissPopWait() {
    return true;
}
void HallScene::updateInfomation() {}
bool HallScene::setLabaVisible(bool) {
    return true;
}
std::pair<std::shared_ptr<BroadcastLayer>, std::shared_ptr<engine::Node>>
HallScene::createLaba(const std::shared_ptr<engine::Node>&) {
    return {};
}
void HallScene::onButtonClickedEvent(int, engine::Widget*) {}
void HallScene::openBindingLayer(int, std::optional<bool>) {}
void HallScene::openBindingGiftLayer(int, std::optional<bool>) {}
void HallScene::openFreeGoldLayer() {}
void HallScene::openKeFuContactLayer() {}
void HallScene::openBindIntroduct() {}
void HallScene::onBackgroundCallBack(bool) {}
void HallScene::releasePublicRes() {}
void HallScene::RefreshmoveBottomBtn() {}
void HallScene::refreshLayer() {}
void HallScene::ShowgamelistLayerBack(bool) {}
void HallScene::onChangeShowMode(std::optional<int>, std::any, std::shared_ptr<base::GameListItem>) {}
void HallScene::onChangeShowMode(int page) {
    onChangeShowMode(std::optional<int>(page));
}
std::shared_ptr<engine::Node> HallScene::getTagLayer(int, const std::any&,
                                                     std::shared_ptr<base::GameListItem>) {
    return nullptr;
}
bool HallScene::onKeyBack() {
    return true;
}
void HallScene::onDeviceBack() {}
void HallScene::ExitClient() {}
std::shared_ptr<engine::Node> HallScene::getPage(int) const {
    return nullptr;
}
std::optional<int> HallScene::topPage() const {
    return std::nullopt;
}
void HallScene::onLogonCallBack(int, const nlohmann::json&) {}
void HallScene::queryUserScoreInfo(std::function<void(bool)>, bool) {}
void HallScene::onUserInfoChange(const engine::EventCustom&) {}
void HallScene::onStartGame() {}
void HallScene::onReStartGame() {}
void HallScene::updateEnterGameInfo(std::shared_ptr<base::GameListItem>) {}
std::shared_ptr<EnterGameInfo> HallScene::getEnterGameInfo() const {
    return GlobalUserItem().m_tabEnterGame;
}
std::shared_ptr<base::GameListItem> HallScene::getGameInfo(int) const {
    return nullptr;
}
void HallScene::addGameSearchpath(std::optional<int>) {}
void HallScene::reSetGameSearchPath(std::optional<int>) {}
void HallScene::cleanPackageLoaded(int) {}
void HallScene::saveEnterCountWithRoomid(std::optional<int>) {}
void HallScene::onGameCallBack(int, const nlohmann::json&) {}
void HallScene::reconnectToGameScoket(int) {}
void HallScene::quickStartGame() {}
bool HallScene::roomEnterCheck(const GameServerItem&) {
    return true;
}
bool HallScene::updateGame(int) {
    return false;
}
bool HallScene::loadGameList(int) {
    return false;
}
std::string HallScene::gameFolder(int) {
    return {};
}
std::string HallScene::gameModule(int) {
    return {};
}
void HallScene::onEnterTable() {}
void HallScene::onReQueryFailure(int, const std::string&) {}
bool HallScene::onLockReGameScoket() {
    return true;
}
bool HallScene::onLogonRoomGoldFail(const std::string&) {
    return true;
}
void HallScene::getPayChannel() {}
void HallScene::requestSpreadUrl() {}
void HallScene::requestNotice() {}
void HallScene::CheckNotic() {}
void HallScene::getSocketNewMassge() {}
void HallScene::sendTradableScore() {}
void HallScene::getCustomid() {}
void HallScene::getActivityConfig() {}
void HallScene::refreshRoomList() {}
void HallScene::openPopLayer(const std::string&) {}
void HallScene::showFirstRecharge(const std::shared_ptr<engine::Node>&, std::shared_ptr<nlohmann::json>) {}
void HallScene::onNoticeReply(bool, const nlohmann::json&) {}
void HallScene::onActivityReply(bool, const nlohmann::json&) {}
void HallScene::onRoomListReply(bool, const nlohmann::json&) {}

} // namespace client
