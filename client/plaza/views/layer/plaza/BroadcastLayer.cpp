#include "client/plaza/views/layer/plaza/BroadcastLayer.h"

#include "engine/Label.h"

#include <nlohmann/json.hpp>

namespace client {

BroadcastLayer::BroadcastLayer() = default;
BroadcastLayer::~BroadcastLayer() = default;

BroadcastLayer::Ptr BroadcastLayer::create(std::weak_ptr<engine::Node> owner,
                                           const std::shared_ptr<engine::Node>& bar,
                                           std::shared_ptr<nlohmann::json> notices) {
    auto layer = std::make_shared<BroadcastLayer>();
    layer->scene = std::move(owner);
    layer->_notify = bar;
    layer->m_tabSystemNotice =
        notices ? std::move(notices) : std::make_shared<nlohmann::json>(nlohmann::json::array());
    layer->m_tabGameTips = std::make_shared<nlohmann::json>(nlohmann::json::array());
    return layer;
}

void BroadcastLayer::setNoticeData(std::shared_ptr<nlohmann::json> notices) {
    m_tabSystemNotice = std::move(notices);
}
void BroadcastLayer::setGameNoticeData(const nlohmann::json&) {}
void BroadcastLayer::removeGamenotice() {}
engine::Node::Ptr BroadcastLayer::cloneSelf() const {
    return std::make_shared<BroadcastLayer>();
}
void BroadcastLayer::onChangeNotify(nlohmann::json*) {}
void BroadcastLayer::onChangeScorllNotify(const std::string&) {}
void BroadcastLayer::onChangeScorllNotifyList(const std::vector<std::string>&) {}
void BroadcastLayer::onChangeGameNotify(nlohmann::json) {}
void BroadcastLayer::startScroll(float) {}
void BroadcastLayer::onScrollEnd() {}
void BroadcastLayer::clearPieces() {}
void BroadcastLayer::showBar(bool) {}
float BroadcastLayer::addTextPiece(const std::string&, const std::string&, bool) {
    return 0;
}
float BroadcastLayer::addImagePiece(const std::string&, float, float) {
    return 0;
}

} // namespace client
