/*
 * Lays out one item at a time as a label with child pieces and scrolls it through the bar with a
 * single tagged action. The end of that action picks the next item, so the marquee drives itself
 * once something has started it. Queued broadcasts take their turn between system notices, and
 * finishSystemNotice decides whether the queue may go first. Each layout method leaves the item's
 * total width in width_, which startScroll needs for both the target and the duration, so it must
 * be called last.
 */
#include "client/plaza/views/layer/plaza/BroadcastLayer.h"

#include "base/NumberText.h"
#include "client/external/ExternalFunScore.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "engine/Actions.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/LabelAtlas.h"
#include "engine/Sprite.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace client {
namespace {

using Json = nlohmann::json;

constexpr engine::Color4B kOutline{0, 0, 0, 255};

// Keeps empty parts and gives at least one: "a,,b" gives "a", "" and "b", and empty text gives a
// single "". Callers can therefore read the first part without a test.
std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) {
            return parts;
        }
        start = at + 1;
    }
}

// "r,g,b" in decimal; a missing component (or one that is no number) takes 255, 250 and 255.
engine::Color3B colourOf(const std::string& text) {
    const int defaults[3] = {255, 250, 255};
    int rgb[3] = {defaults[0], defaults[1], defaults[2]};
    const auto parts = splitAt(text, ',');
    // Values outside the range are clamped, and parts after the third are ignored: "300,-5" gives
    // 255, 0 and the default 255.
    for (size_t i = 0; i < 3 && i < parts.size(); ++i) {
        if (const auto value = json::numberOf(Json(parts[i]))) {
            rgb[i] = static_cast<int>(std::clamp(*value, 0.0, 255.0));
        }
    }
    return {static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]), static_cast<uint8_t>(rgb[2])};
}

std::shared_ptr<engine::Label> makeLabel(const std::string& text, bool systemFont) {
    auto label = systemFont
                     ? engine::Label::createWithSystemFont(text, "Arial", BroadcastLayer::kFontSize)
                     : engine::Label::createWithTTF(text, BroadcastLayer::kFont, BroadcastLayer::kFontSize);
    label->enableOutline(kOutline, 1);
    // Anchoring at the lower left corner lets pieces be placed by their left edge, so each one
    // begins where the running width ends.
    label->setAnchorPoint({0, 0});
    return label;
}

} // namespace

BroadcastLayer::BroadcastLayer() = default;
BroadcastLayer::~BroadcastLayer() = default;

// Only the label is created and the lists are kept; no scroll starts here. The bar's width is read
// once, so a later resize of the bar does not change where scrolls start.
BroadcastLayer::Ptr BroadcastLayer::create(std::weak_ptr<engine::Node> owner,
                                           const std::shared_ptr<engine::Node>& bar,
                                           std::shared_ptr<nlohmann::json> notices) {
    auto layer = std::make_shared<BroadcastLayer>();
    layer->setColor({0, 0, 0});
    layer->setOpacity(0);
    layer->scene = std::move(owner);
    layer->_notify = bar;
    layer->lababgWidth = bar ? bar->getContentSize().width : 0;
    // The list is shared with the caller, not copied.
    layer->m_tabSystemNotice = notices ? std::move(notices) : std::make_shared<Json>(Json::array());
    layer->m_tabGameTips = std::make_shared<Json>(Json::array());
    layer->_notifyText = makeLabel("", false);
    layer->addChild(layer->_notifyText);
    return layer;
}

engine::Node::Ptr BroadcastLayer::cloneSelf() const {
    auto copy = std::make_shared<BroadcastLayer>();
    copy->copyNodeState(*this);
    return copy;
}

// Shows the first notice at once, whatever _sysIndex says. A list with entries holds queued
// broadcasts back until its last notice has been reached, unless a new broadcast lifts that hold;
// an empty list lets them through.
void BroadcastLayer::setNoticeData(std::shared_ptr<nlohmann::json> notices) {
    m_tabSystemNotice =
        notices && notices->is_array() ? std::move(notices) : std::make_shared<Json>(Json::array());
    finishSystemNotice = m_tabSystemNotice->empty();
    onChangeNotify(m_tabSystemNotice->empty() ? nullptr : &(*m_tabSystemNotice)[0]);
}

// Setting the flag lets the queue go first as soon as the current item has scrolled out, instead
// of after the whole list. If no tagged scroll is running, no end callback would come to take the
// record, so it is started here.
void BroadcastLayer::setGameNoticeData(const nlohmann::json& record) {
    if (record.is_null()) {
        return;
    }
    m_tabGameTips->push_back(record);
    finishSystemNotice = true;
    if (!_notifyText->getActionByTag(kScrollTag)) {
        // The record is copied out before the erase, which would leave a reference to it dangling.
        // Records leave in order of arrival.
        Json first = (*m_tabGameTips)[0];
        m_tabGameTips->erase(m_tabGameTips->begin());
        onChangeGameNotify(std::move(first));
    }
}

void BroadcastLayer::removeGamenotice() {
    *m_tabGameTips = Json::array();
}

void BroadcastLayer::clearPieces() {
    _notifyText->removeAllChildren();
}

// The owner is asked first. Only when it is gone, is no LabaOwner or answers false is the bar
// itself switched.
void BroadcastLayer::showBar(bool show) {
    if (auto owner = scene.lock()) {
        if (auto* laba = dynamic_cast<LabaOwner*>(owner.get()); laba && laba->setLabaVisible(show)) {
            return;
        }
    }
    if (auto bar = _notify.lock()) {
        bar->setVisible(show);
    }
}

// Clears the previous item, then chooses the layout by the content. Null, a notice without content
// and empty content all hide the bar; as no scroll is started then, the marquee rests until new
// data arrives.
void BroadcastLayer::onChangeNotify(nlohmann::json* notice) {
    _notifyText->stopAllActions();
    clearPieces();
    const Json* content =
        notice && notice->is_object() && notice->contains("content") ? &(*notice)["content"] : nullptr;
    const auto text = content ? json::textOf(*content) : std::nullopt;
    if (!text || text->empty()) {
        _notifyText->setString("");
        showBar(false);
        _sysIndex = 1;
        return;
    }
    // Line breaks and blanks go, in the notice itself.
    std::string squeezed;
    // The squeezed text is written back into the shared list. When the cycle comes round to the
    // same notice, this pass finds nothing more to remove.
    for (char c : *text) {
        if (c != '\n' && c != '\r' && c != ' ') {
            squeezed.push_back(c);
        }
    }
    (*notice)["content"] = squeezed;
    // With at least one '^' the text is a list of styled parts; without one it is a plain line.
    const auto parts = splitAt(squeezed, '^');
    if (parts.size() > 1) {
        onChangeScorllNotifyList(parts);
    } else {
        onChangeScorllNotify(squeezed);
    }
}

// Here the label itself carries the text, so its own width is the whole item. It also starts at
// the fixed design width, while the other layouts start at the bar's width.
void BroadcastLayer::onChangeScorllNotify(const std::string& text) {
    _notifyText->setString(text);
    _notifyText->setColor({255, 250, 255});
    width_ = _notifyText->getContentSize().width;
    startScroll(kPlainStartX);
}

// Appends a label at the running width and moves that width on, so the order of calls is the order
// on screen.
float BroadcastLayer::addTextPiece(const std::string& text, const std::string& colour, bool systemFont) {
    auto piece = makeLabel(text, systemFont);
    piece->setColor(colourOf(colour));
    piece->setPosition(width_, 0);
    _notifyText->addChild(piece);
    const float w = piece->getContentSize().width;
    width_ += w;
    return w;
}

// A missing or unreadable image adds nothing and takes no room, so the pieces after it close up.
float BroadcastLayer::addImagePiece(const std::string& file, float scale, float advanceLess) {
    if (file.empty() || !engine::FileUtils::getInstance().isFileExist(file)) {
        return 0;
    }
    auto image = engine::Sprite::create(file);
    if (!image) {
        return 0;
    }
    image->setScale(scale);
    const float w = image->getContentSize().width * scale;
    // The position given is the image's middle, hence half its scaled width is added to the
    // running width.
    image->setPosition(width_ + w / 2, _notifyText->getContentSize().height / 2);
    _notifyText->addChild(image);
    // A positive advanceLess makes the next piece start that much sooner: an image 100 wide at
    // scale 0.8 measures 80, and with 40 taken off the next piece starts 40 further on.
    const float advance = w - advanceLess;
    width_ += advance;
    return advance;
}

// The parts come in threes: text, colour, image. In "Hi^255,0,0^a.png^Bye^0,255,0" the label shows
// "Hi" in red, the image follows, and "Bye" is added as a green piece with no image after it.
// Missing trailing parts are tolerated.
void BroadcastLayer::onChangeScorllNotifyList(const std::vector<std::string>& parts) {
    _notifyText->setString(parts[0]);
    _notifyText->setColor(colourOf(parts.size() > 1 ? parts[1] : std::string()));
    width_ = _notifyText->getContentSize().width;
    if (parts.size() > 2) {
        addImagePiece(parts[2]);
    }
    for (size_t at = 3; at < parts.size(); at += 3) {
        addTextPiece(parts[at], at + 1 < parts.size() ? parts[at + 1] : std::string());
        if (at + 2 < parts.size()) {
            addImagePiece(parts[at + 2]);
        }
    }
    startScroll(lababgWidth);
}

// Fills the game's text template with the values of the win and scrolls it. The label's own text
// stays empty and all that shows is in its children, which is why width_ starts at 0. The record
// is taken by value, so the additions below stay local.
void BroadcastLayer::onChangeGameNotify(nlohmann::json record) {
    _notifyText->stopAllActions();
    clearPieces();
    _notifyText->setString("");
    _notifyText->setVisible(true);
    width_ = 0;

    auto& table = yl();
    // An absent id or one outside 0 to 65535 becomes 0, and an unusable card type becomes 0 too,
    // which leaves the card name empty.
    const int game =
        static_cast<int>(base::wholeWithin(json::number(record, "game_id"), 0, 0xFFFF).value_or(0));
    const int cardType = static_cast<int>(
        base::wholeWithin(json::number(record, "card_type"), INT32_MIN, INT32_MAX).value_or(0));
    std::string templ;
    if (const auto key = table.GAME_NOTICE_DESCR.find(game); key != table.GAME_NOTICE_DESCR.end()) {
        templ = table.getLanguage(key->second);
    }
    // An unknown game leaves the template empty, yet there is still one part, so parts[n - 1]
    // further down is valid.
    const auto parts = splitAt(templ, '$');
    const size_t n = parts.size();

    std::string cardName;
    if (cardType != 0) {
        if (const auto g = table.GAME_NOTICE_CARD_TYPE.find(game); g != table.GAME_NOTICE_CARD_TYPE.end()) {
            if (const auto c = g->second.find(cardType); c != g->second.end()) {
                cardName = table.getLanguage(c->second);
            }
        }
    }
    std::string gameName = "游戏";
    if (const auto name = table.GAME_NOTICE_TYPE.find(game); name != table.GAME_NOTICE_TYPE.end()) {
        gameName = name->second;
    }
    const std::string values[4] = {json::text(record, "name").value_or(""), cardName, gameName,
                                   ExternalFun::ChangeScore(json::number(record, "gold").value_or(0))};
    record["game_name"] = gameName;
    record["card_name"] = cardName;

    const std::string white = "255,255,255";
    // With the template "a$b$c$d$e", n is 5 and the loop adds a, name, b, card name, c, game name.
    // After it come d, the coin, the amount and e: the last '$' stands for the coin and amount,
    // however many precede it. Slots past the fourth would be filled with empty text, and the name
    // alone uses the system font.
    for (size_t i = 1; i + 2 <= n; ++i) {
        addTextPiece(parts[i - 1], white);
        addTextPiece(i <= 4 ? values[i - 1] : std::string(), white, i == 1);
    }
    // A template without '$' has only one part, which is added after the amount.
    if (n >= 2) {
        addTextPiece(parts[n - 2], white);
    }
    // The coin at 80 %, its advance 40 less than its width; then the amount in the digit image.
    addImagePiece(kCoinImage, 0.8f, 40);
    auto amount = engine::LabelAtlas::create(values[3], kDigitsImage, 18, 26, '.');
    amount->setAnchorPoint({0, 0});
    amount->setPosition(width_, 0);
    _notifyText->addChild(amount);
    width_ += amount->getContentSize().width;
    addTextPiece(parts[n - 1], white);
    startScroll(lababgWidth);
}

// Centres the label vertically in the bar, shows the bar and starts the move. Callers have stopped
// the previous action, so only one scroll runs.
void BroadcastLayer::startScroll(float fromX) {
    startX_ = fromX;
    float height = 0;
    if (auto bar = _notify.lock()) {
        height = bar->getContentSize().height;
    }
    const float y = (height - _notifyText->getContentSize().height) / 2;
    _notifyText->setPosition(fromX, y);
    _notifyText->setVisible(true);
    showBar(true);
    std::weak_ptr<BroadcastLayer> weak = std::static_pointer_cast<BroadcastLayer>(shared_from_this());
    // At x = -W the item's right edge has reached 0, so all of it has passed. A width of 860 gives
    // 10 + 5 = 15 seconds.
    auto scroll = engine::Sequence::create(engine::MoveTo::create(10.0 + width_ / 172.0, {-width_, y}),
                                           engine::CallFunc::create([weak] {
                                               // The label, a child of this layer, owns the action;
                                               // the weak reference keeps the action from holding
                                               // the layer alive in turn.
                                               if (auto self = weak.lock()) {
                                                   self->onScrollEnd();
                                               }
                                           }));
    // setGameNoticeData looks for this tag to tell whether something is scrolling.
    scroll->setTag(kScrollTag);
    _notifyText->runAction(scroll);
}

// Picks what follows an item that has scrolled out. A broadcast leaves _sysIndex alone, so the
// system list later resumes after the notice it broke off at.
void BroadcastLayer::onScrollEnd() {
    if (!m_tabGameTips->empty() && finishSystemNotice) {
        clearPieces();
        Json first = (*m_tabGameTips)[0];
        m_tabGameTips->erase(m_tabGameTips->begin());
        onChangeGameNotify(std::move(first));
        return;
    }
    const int count = static_cast<int>(m_tabSystemNotice->size());
    // The index counts from 1 and wraps. With three notices it goes 2, 3, 1, and reaching 3 opens
    // the way for queued broadcasts once that notice ends. With one notice it goes to 2, wraps to
    // 1 and repeats it.
    _sysIndex += 1;
    if (_sysIndex > count) {
        _sysIndex = 1;
    }
    if (_sysIndex == count) {
        finishSystemNotice = true;
    }
    clearPieces();
    // With an empty list the null argument hides the bar, which ends the chain after the last
    // broadcast.
    onChangeNotify(count > 0 ? &(*m_tabSystemNotice)[static_cast<size_t>(_sysIndex) - 1] : nullptr);
}

} // namespace client
