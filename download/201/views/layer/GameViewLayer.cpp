// The Teen Patti table view: resources and construction, the seats and their players, the labels, the
// cards and hand labels, the waiting tips, the reset between hands and the exit. The animations are in
// GameViewAnimations.cpp, the betting controls in GameViewControls.cpp.

#include "download/201/views/layer/GameViewLayer.h"

#include "base/app/models/AppDF.h"
#include "base/external/ExternalFun.h"
#include "base/external/ExternalFunFit.h"
#include "base/external/ExternalFunLayout.h"
#include "base/NumberText.h"
#include "base/logger.h"
#include "client/external/ExternalFunAnimation.h"
#include "client/external/ExternalFunScore.h"
#include "client/external/ExternalFunSound.h"
#include "client/external/Utils.h"
#include "client/plaza/models/GlobalSwitch.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"
#include "download/201/header/CMD_Game.h"
#include "download/201/views/GameLayer.h"
#include "engine/Button.h"
#include "engine/CheckBox.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Label.h"
#include "engine/LabelAtlas.h"
#include "engine/ProgressTimer.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Text.h"
#include "engine/TextureCache.h"

#include <nlohmann/json.hpp>

namespace game201 {

using base::print;
using client::INVALID_CHAIR;
namespace ExternalFun = client::ExternalFun;

namespace {

// Takes the list by value because FixScalePoint changes the points in place through the pointer.
std::vector<engine::Vec2> fitted(std::vector<engine::Vec2> points) {
    // Seat 3 (index 2) keeps its place; the others follow the screen's height.
    base::FixScalePoint(&points, 2);
    return points;
}

// Copies as many points as both sides have: a shorter list leaves the remaining seats at the
// default point, a longer one is cut.
std::array<engine::Vec2, GameViewLayer::kSeats> toArray(const std::vector<engine::Vec2>& points) {
    std::array<engine::Vec2, GameViewLayer::kSeats> out{};
    for (size_t i = 0; i < out.size() && i < points.size(); ++i) {
        out[i] = points[i];
    }
    return out;
}

// Loading in initplist and removal in releaseResources both build their paths here, so the keys
// match and the sheets can be found again for removal.
std::string sheetPath(const char* name) {
    return std::string(tp201::RES) + name;
}

void setShown(const std::shared_ptr<engine::Node>& node, bool shown) {
    if (node) {
        node->setVisible(shown);
    }
}

// The text of an amount on the limits panel: the optional rupee sign, then the amount.
std::string limitText(std::optional<double> value) {
    // The sign depends on a client switch that is read on each call, so a changed switch takes
    // effect when the label is next set.
    const std::string sign = client::GlobalSwitch().getValue("rupee") ? "₹" : "";
    if (!value) {
        return sign + "0";
    }
    return sign + ExternalFun::ChangeScorePoint(*value, 2, ",");
}

// Width of the head box for which the clock ring is drawn at scale 1; init scales the ring by the
// real width over this one.
constexpr float kHeadBoxWidth = 145;
constexpr float kCompareWidth = 144;
constexpr float kCompareHeight = 210;
// This position and the two after it are relative to the node that holds the sprite or label: the
// head box, the tip background and the score background.
constexpr engine::Vec2 kWaitSeatPos{58, 142};
constexpr engine::Vec2 kTipLabPos{65, 35};
constexpr engine::Vec2 kScoreGamePos{86, 20};
constexpr float kAniLayerRise = 50;

} // namespace

// The animations that loadResource has in memory before the sheets are loaded and the table is
// built.
const std::vector<std::string>& GameViewLayer::armatureFiles() {
    static const std::vector<std::string> files = {
        "GamePublic/headani/bairenniuniu_touxiangteiao.ExportJson",
        "animation/VS/VS.ExportJson",
        "animation/WIIN/WIIN.ExportJson",
        "animation/startgame/qiangzhuangniuniu_kaishi.ExportJson",
        "animation/BP/BP.ExportJson",
        "animation/QY/QY.ExportJson",
        "animation/CP/CP.ExportJson",
    };
    return files;
}

// Points are indexed by view seat minus 1. They are fitted once, on the first call, and kept from
// then on, so the screen size must be settled before anything asks for them. The same holds for
// the three tables below.
const std::array<engine::Vec2, GameViewLayer::kSeats>& GameViewLayer::seatPoints() {
    static const auto points = toArray(fitted({{100, 530}, {100, 290}, {520, 181}, {1234, 290}, {1234, 530}}));
    return points;
}

const std::array<engine::Vec2, GameViewLayer::kSeats>& GameViewLayer::chipPoints() {
    static const auto points = toArray(fitted({{180, 490}, {180, 250}, {537, 137}, {1024, 250}, {1024, 490}}));
    return points;
}

const std::array<engine::Vec2, GameViewLayer::kSeats>& GameViewLayer::showCardPoints() {
    static const auto points = toArray(fitted({{215, 510}, {215, 270}, {646, 180}, {1037, 270}, {1037, 510}}));
    return points;
}

const std::array<engine::Vec2, GameViewLayer::kSeats>& GameViewLayer::chatPoints() {
    static const auto points = toArray(fitted({{175, 635}, {175, 395}, {474, 312}, {1159, 395}, {1159, 635}}));
    return points;
}

// --- Construction -------------------------------------------------------------------------------------

GameViewLayer::Ptr GameViewLayer::create(const std::shared_ptr<GameLayer>& scene) {
    // The view has to be owned by a shared pointer before it is used, because its callbacks rely
    // on weak_from_this. That is why loading is a separate step, loadResource, and not part of the
    // constructor.
    auto view = std::make_shared<GameViewLayer>(scene);
    view->setName("GameViewLayer");
    return view;
}

GameViewLayer::GameViewLayer(const std::shared_ptr<GameLayer>& scene)
    : _scene(scene) {}

GameViewLayer::~GameViewLayer() = default;

std::shared_ptr<GameViewLayer> GameViewLayer::selfPtr() {
    // shared_from_this yields the base node type; the cast is sound because the object is this
    // very view.
    return std::static_pointer_cast<GameViewLayer>(shared_from_this());
}

GameViewLayer::NodePtr GameViewLayer::child(const NodePtr& parent, const std::string& name) const {
    // A null parent returns null without a message, so one missing panel is logged once and not
    // again for each control inside it.
    if (!parent) {
        return nullptr;
    }
    auto found = parent->getChildByName(name);
    if (!found) {
        print{"GameViewLayer: the layout lacks", name};
    }
    return found;
}

// Starts a chain in which each step begins when the one before has finished: animations, then the
// sprite sheets in initplist, then build. Until build has run, the members for the table's nodes
// are unset, and the update hooks that test built_ do nothing.
void GameViewLayer::loadResource() {
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // Loading may outlast the table, so the callback holds the view weakly and just logs when it
    // is gone.
    ExternalFun::addArmatureCacheAsync(armatureFiles(), [weak] {
        if (auto node = weak.lock()) {
            static_cast<GameViewLayer&>(*node).initplist();
        } else {
            print{"GameViewLayer: the table left before its animations were loaded"};
        }
    });
}

// Second step of the chain. The cards and chips take their pictures from these two sheets, so
// build waits for both.
void GameViewLayer::initplist() {
    std::weak_ptr<engine::Node> weak = weak_from_this();
    ExternalFun::addSpriteFramesCacheAsync(
        {{sheetPath("poker.plist"), sheetPath("poker.png")}, {sheetPath("bet_chip.plist"), sheetPath("bet_chip.png")}},
        [weak] {
            if (auto node = weak.lock()) {
                static_cast<GameViewLayer&>(*node).build();
            } else {
                print{"GameViewLayer: the table left before its sheets were loaded"};
            }
        });
}

void GameViewLayer::build() {
    // built_ stops a second run, which would create every node twice. released_ covers a table
    // that was left while loading: the view may still be alive then, but its sheets have been
    // given back.
    if (built_ || released_) {
        return;
    }
    // The order matters. initUINodes finds the root and the holder nodes, initTop needs ui_bg and
    // node_add from it, and init fills node_player, node_bet, node_card and node_add.
    initUINodes();
    initTop();
    initBottom();
    init();
    // Set before afterBuild and the callback, because OnUpdateUser, OnUpdateUserScore and
    // SetUserCard return at once while it is false, and updates that arrive from there would be
    // lost.
    built_ = true;
    afterBuild();
    if (auto scene = controller(); scene && scene->sceneCallback()) {
        // Kept in a local, so both calls go to the same function even if the first one makes the
        // scene change its callback.
        const auto callback = scene->sceneCallback();
        callback(1);
        callback(0);
    }
}

void GameViewLayer::initUINodes() {
    m_scbNode = base::loadCSB(kLayout, this);
    if (!m_scbNode) {
        print{"GameViewLayer: the table layout did not load"};
        // An empty root stands in for a layout that failed to load. Every lookup below then logs
        // and returns null, and the view goes on without those controls.
        m_scbNode = engine::Node::create();
        addChild(m_scbNode);
    }
    ui_bg = child(m_scbNode, "desk");
    base::autoScaleUI(ui_bg);
    node_player = child(m_scbNode, "node_player");
    node_bet = child(m_scbNode, "node_bet");
    node_card = child(m_scbNode, "node_card");
    node_add = child(m_scbNode, "node_add");
    initChat();
}

void GameViewLayer::initTop() {
    top_Panel = child(m_scbNode, "top_Panel");
    back_btn = std::dynamic_pointer_cast<engine::Button>(child(top_Panel, "btn_menu"));
    // The layout calls this button btn_menu, but it is wired to leaving the table: the tap reaches
    // onQueryExitGame.
    wireButton(back_btn, BT_EXIT);
    btn_classic = std::dynamic_pointer_cast<engine::Button>(child(top_Panel, "btn_classic"));
    panel_classic = child(top_Panel, "panel_classic");
    panel_menu = child(top_Panel, "panel_menu");
    panel_mask = child(top_Panel, "panel_mask");
    base::autoScaleUI(panel_classic);
    setShown(panel_classic, false);
    setShown(panel_menu, false);
    setShown(panel_mask, false);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    wirePlainButton(btn_classic, [weak] {
        if (auto node = weak.lock()) {
            // The limits panel is switched on and off directly here, without slidePanel, so the
            // mask stays hidden.
            setShown(static_cast<GameViewLayer&>(*node).panel_classic, true);
        }
    });
    btn_classic_back = std::dynamic_pointer_cast<engine::Button>(child(panel_classic, "btn_back"));
    wirePlainButton(btn_classic_back, [weak] {
        if (auto node = weak.lock()) {
            setShown(static_cast<GameViewLayer&>(*node).panel_classic, false);
        }
    });
    help_btn = std::dynamic_pointer_cast<engine::Button>(child(panel_menu, "btn_help"));
    wireButton(help_btn, BT_CARDTYPE);
    sound_btn = std::dynamic_pointer_cast<engine::CheckBox>(child(panel_menu, "btn_setting"));
    if (sound_btn) {
        const auto& user = client::GlobalUserItem();
        // The box is ticked when at least one of the two audio flags is on. Its tap opens the
        // settings layer through CBT_VOICE.
        sound_btn->setSelected(user.bVoiceAble || user.bSoundAble);
    }
    wireButton(sound_btn, CBT_VOICE);
    if (auto mask = std::dynamic_pointer_cast<engine::Widget>(panel_mask)) {
        mask->setTouchEnabled(true);
        // The mask gets its own listener instead of wireButton, as it should neither shrink nor
        // click when touched.
        mask->addTouchEventListener([weak](engine::Widget*, engine::Widget::TouchEventType type) {
            if (type != engine::Widget::TouchEventType::Ended) {
                return;
            }
            if (auto node = weak.lock()) {
                auto& view = static_cast<GameViewLayer&>(*node);
                // Both panels are asked to close, since the mask does not know which is open; the
                // call for a hidden panel returns at once.
                view.ShowMenuPanel(false);
                view.ShowClassicPanel(false);
            }
        });
    }

    // The table's music replaces what was playing; releaseResources starts the lobby music again
    // if the user has it on.
    ExternalFun::playBackgroudAudio(kMusic);

    txt_CellScore = std::dynamic_pointer_cast<engine::Text>(child(panel_classic, "txt_amount"));
    txt_MaxBlinds = std::dynamic_pointer_cast<engine::Text>(child(panel_classic, "txt_blinds"));
    txt_ChaalLimit = std::dynamic_pointer_cast<engine::Text>(child(panel_classic, "txt_chaal_limit"));
    txt_PotLimit = std::dynamic_pointer_cast<engine::Text>(child(panel_classic, "txt_pot_limit"));
    text_roundcount = std::dynamic_pointer_cast<engine::Text>(child(ui_bg, "text_roundcount"));
    setShown(text_roundcount, false);
    text_totalcount = std::dynamic_pointer_cast<engine::Text>(child(child(ui_bg, "img"), "text_totalcount"));
    initWaitingTip();
    initLaba();
}

void GameViewLayer::initWaitingTip() {
    // Without this holder the tips stay null. setShown, waitOtherTimer and waitNextGame all accept
    // that.
    if (!node_add) {
        return;
    }
    const engine::Size screen = engine::Director::getInstance().getVisibleSize();
    auto tip = [this](const char* image, engine::Vec2 at, int z) {
        auto sprite = engine::Sprite::create(image);
        // Anchored at the left middle, so the text keeps its start while waitOtherTimer and
        // waitNextGame widen the visible part to the right.
        sprite->setAnchorPoint({0, 0.5f});
        sprite->setPosition(at);
        sprite->setVisible(false);
        node_add->addChild(sprite, z);
        return sprite;
    };
    wait_others = tip("public/wait_others.png", {screen.width / 2 - 220, screen.height / 2}, 11);
    wait_others->setName("wait_others");
    wait_nex_game = tip("public/wait_nex_gamet.png", {667, 55}, 0);
    wait_nex_game->setName("wait_nex_game");
    will_start_game = tip("public/will_start_game.png", {screen.width / 2 - 250, screen.height / 2}, 0);
    will_start_game->setName("will_start_game");
    // The picture is a strip of cells 27 by 34 that starts with the digit 0, so the text set here
    // may hold just characters that the strip contains.
    startgame_atlas = engine::LabelAtlas::create("", "public/clocknumber.png", 27, 34, "0");
    startgame_atlas->setName("startgame_atlas");
    const engine::Size size = will_start_game->getContentSize();
    // Placed 10 to the right of the tip and added to it as a child, so the countdown appears and
    // disappears together with the tip.
    startgame_atlas->setPosition(size.width + 10, size.height / 2 - 18);
    will_start_game->addChild(startgame_atlas);
}

void GameViewLayer::init() {
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // The chip pool and the dim layer of the opponent choice.
    nodeChipPool = engine::Node::create();
    nodeChipPool->setName("nodeChipPool");
    // The pool must always have a parent, so without node_bet it hangs on the view itself.
    if (node_bet) {
        node_bet->addChild(nodeChipPool, 9);
    } else {
        addChild(nodeChipPool, 9);
    }
    blackLayer = engine::LayerColor::create({0, 0, 0, 150});
    blackLayer->setName("blackLayer");
    const engine::Size screen = engine::Director::getInstance().getVisibleSize();
    auto choose = engine::Label::createWithTTF("请选择比牌玩家", kFont, 40);
    choose->setPosition(screen.width / 2, screen.height / 2);
    blackLayer->addChild(choose);
    blackLayer->setVisible(false);
    addChild(blackLayer, kDimZ);

    for (int seat = 1; seat <= kSeats; ++seat) {
        auto& slot = nodePlayer[seat - 1];
        slot.panel = child(node_player, "Panel" + std::to_string(seat));
        // A seat without a panel is skipped and its head members stay null. The hooks check the
        // panel, or each member, before they use them.
        if (!slot.panel) {
            continue;
        }
        // Seats stay hidden until OnUpdateUser brings a player.
        slot.panel->setVisible(false);
        slot.begpos = slot.panel->getPosition();
        slot.realPeople = seat == MY_VIEWID;
        // The touch box for choosing an opponent, centred on the panel's position: a panel at
        // (100, 290) gets x from 28 to 172 and y from 185 to 395. It is worked out once, so it
        // would not follow a panel that is moved later.
        slot.compareRect = {slot.begpos.x - kCompareWidth / 2, slot.begpos.y - kCompareHeight / 2, kCompareWidth,
                            kCompareHeight};

        auto& head = m_UserHead[seat - 1];
        head.bg = child(slot.panel, "headbox");
        head.headNode = child(slot.panel, "headNode");
        head.name = std::dynamic_pointer_cast<engine::Text>(child(slot.panel, "name"));
        head.score = std::dynamic_pointer_cast<engine::Text>(child(slot.panel, "money"));
        setShown(head.score, false);
        if (seat == MY_VIEWID) {
            head.txt_my_score = std::dynamic_pointer_cast<engine::Text>(child(slot.panel, "txt_my_score"));
        }
        head.curscore = 0;
        head.wait_seat = engine::Sprite::create("wait_seat.png");
        head.wait_seat->setName("wait_seat");
        head.wait_seat->setPosition(kWaitSeatPos);
        head.wait_seat->setVisible(false);
        if (head.bg) {
            head.bg->addChild(head.wait_seat, 10);
        }
        head.tip_bg = child(slot.panel, "tip_bg");
        setShown(head.tip_bg, false);
        head.tip_lab = engine::Sprite::create("tip_follow.png");
        head.tip_lab->setPosition(kTipLabPos);
        if (head.tip_bg) {
            head.tip_bg->addChild(head.tip_lab);
        }
        head.score_bg = child(slot.panel, "score_bg");
        setShown(head.score_bg, false);
        head.score_game = engine::Label::createWithTTF("", kFont, 26);
        head.score_game->setTextColor({250, 250, 250, 255});
        head.score_game->setAlignment(engine::TextHAlignment::Center, engine::TextVAlignment::Center);
        head.score_game->setPosition(kScoreGamePos);
        if (head.score_bg) {
            head.score_bg->addChild(head.score_game);
        }
        head.aniLayer = engine::Node::create();
        head.aniLayer->setName("aniLayer");
        const engine::Size panelSize = slot.panel->getContentSize();
        // Animations of the seat stand above the middle of the panel: for a panel 200 high that is
        // y 150.
        head.aniLayer->setPosition(panelSize.width / 2, panelSize.height / 2 + kAniLayerRise);
        slot.panel->addChild(head.aniLayer);

        auto ring = engine::ProgressTimer::create(engine::Sprite::create("game_time_progress.png"));
        ring->setName("clock_ring");
        // The ring starts full and hidden. It is kept in m_TimeProgress by seat, and OnResetView
        // hides it and stops its actions.
        ring->setType(engine::ProgressTimerType::Radial);
        ring->setReverseDirection(true);
        ring->setPercentage(100);
        ring->setVisible(false);
        if (head.bg) {
            // Fits the ring to the head box of this seat: a box 116 wide gives a scale of 0.8.
            ring->setScale(head.bg->getContentSize().width / kHeadBoxWidth);
        }
        if (head.headNode) {
            // Level 5 keeps the ring above the head picture, which OnUpdateUser adds to the same
            // node at level 0.
            head.headNode->addChild(ring, 5);
        }
        m_TimeProgress[seat - 1] = ring;
    }

    for (int seat = 1; seat <= kSeats; ++seat) {
        auto& cards = userCard[seat - 1];
        // The layout's card nodes serve as models. Their position, scale and rotation are copied
        // to the real cards, and the models are hidden, so the look of a hand is changed in the
        // layout.
        auto holder = child(node_card, "Node" + std::to_string(seat));
        cards.area = engine::Node::create();
        cards.area->setName("area" + std::to_string(seat));
        cards.area->setVisible(false);
        if (holder) {
            // The area takes the holder's position, so that positions copied from the holder's
            // children are right inside the area as well.
            cards.area->setPosition(holder->getPosition());
        }
        if (node_card) {
            node_card->addChild(cards.area);
        }
        for (int i = 1; i <= 3; ++i) {
            auto card = TPoker::create();
            card->setName("card" + std::to_string(i));
            auto& place = cards.place[static_cast<size_t>(i - 1)];
            if (auto model = child(holder, "card" + std::to_string(i))) {
                // Remembered because the deal moves the cards; placeCard uses this record to put
                // them back.
                place = {model->getPosition(), model->getScaleX(), model->getScaleY(), model->getRotation()};
                model->setVisible(false);
            }
            card->setPosition(place.position);
            card->setScale(place.scaleX, place.scaleY);
            card->setRotation(place.rotation);
            card->setVisible(false);
            cards.area->addChild(card, i);
            cards.card[static_cast<size_t>(i - 1)] = card;
        }
        const engine::Vec2 middle = cards.card[1]->getPosition();
        // Labels sit a little below the middle of the second card: 30 lower for the own seat and
        // 20 for the others.
        const engine::Vec2 place{middle.x, middle.y - (seat == MY_VIEWID ? 30.0f : 20.0f)};
        cards.lab_bg = engine::Sprite::create("lab_bg.png");
        cards.lab_bg->setName("lab_bg");
        cards.lab_bg->setPosition(place);
        if (seat == MY_VIEWID) {
            cards.lab_bg->setScale(1, 1.1f);
        }
        cards.lab_bg->setVisible(false);
        // At level 100 both the background and the label are above the cards at 1 to 3. The
        // background is added first, so of the two the label is drawn on top.
        cards.area->addChild(cards.lab_bg, 100);
        cards.cardLab = engine::Sprite::create("card_type_0.png");
        cards.cardLab->setName("cardLab");
        cards.cardLab->setPosition(place);
        cards.cardLab->setVisible(false);
        cards.area->addChild(cards.cardLab, 100);
        // The resting place of the label. Each method that shows or clears it goes back to this
        // point, so an animation may move the label freely.
        cards.defultPos = place;
        if (seat == MY_VIEWID) {
            showcard_btn = engine::Button::create("showcard_btn.png", "showcard_btn.png");
            showcard_btn->setName("showcard_btn");
            const engine::Vec2 base = showCardPoints()[MY_VIEWID - 1];
            // The point is given for the whole table, while the button lives in the area. The
            // conversion needs the area's final place, so it comes after the area has its position
            // and parent.
            showcard_btn->setPosition(cards.area->convertToNodeSpace({base.x + 70, base.y}));
            showcard_btn->setTitleText("点击亮牌");
            showcard_btn->setTitleFontName(kFont);
            showcard_btn->setTitleFontSize(34);
            showcard_btn->setScale(0.7f);
            showcard_btn->setVisible(false);
            showcard_btn->addTouchEventListener([weak](engine::Widget* sender, engine::Widget::TouchEventType type) {
                if (type != engine::Widget::TouchEventType::Ended) {
                    return;
                }
                if (auto node = weak.lock()) {
                    if (auto scene = static_cast<GameViewLayer&>(*node).controller()) {
                        scene->onShowCard();
                    }
                }
                // The button hides itself after one tap, so the cards can be shown once each time
                // it appears.
                sender->setVisible(false);
            });
            cards.area->addChild(showcard_btn, 10);
        }
    }

    m_BankerFlag = engine::Sprite::create("banker_icon.png");
    m_BankerFlag->setName("banker_icon");
    m_BankerFlag->setVisible(false);
    if (node_add) {
        node_add->addChild(m_BankerFlag, 3);
    }

    // The touch layer: it takes a touch only in a mode that needs it, and lets every other pass.
    touchLayer = engine::Layer::create();
    touchLayer->setName("touchLayer");
    addChild(touchLayer, kTouchLayerZ);
    auto touch = engine::EventListenerTouchOneByOne::create();
    // Swallowing applies to touches that onTouchBegan accepts; for all others it returns false and
    // they go on to the controls.
    touch->setSwallowTouches(true);
    touch->onTouchBegan = [weak](const engine::Touch& t) {
        auto node = weak.lock();
        return node && static_cast<GameViewLayer&>(*node).onTouchBegan(t.getLocation());
    };
    touch->onTouchEnded = [weak](const engine::Touch& t) {
        if (auto node = weak.lock()) {
            static_cast<GameViewLayer&>(*node).onTouchEnded(t.getLocation());
        }
    };
    // Bound to the layer in the scene, so the layer's drawing order decides when this listener is
    // asked.
    engine::Director::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(touch,
                                                                                                touchLayer.get());

    armatureLayer = engine::Layer::create();
    armatureLayer->setName("armatureLayer");
    addChild(armatureLayer, kEffectZ);
    armatureTouch = engine::EventListenerTouchOneByOne::create();
    armatureTouch->setSwallowTouches(true);
    armatureTouch->onTouchBegan = [weak](const engine::Touch& t) {
        if (auto node = weak.lock()) {
            static_cast<GameViewLayer&>(*node).onArmatureTouch(t.getLocation());
            // Takes every touch, also those beside a head, so nothing below can be pressed while
            // this listener is on.
            return true;
        }
        return false;
    };
    // Off from the start, as it would otherwise block the whole table.
    armatureTouch->setEnabled(false);
    engine::Director::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(armatureTouch,
                                                                                                armatureLayer.get());
    // A second layer at the same level for effects that must survive clearEffectLayer; OnResetView
    // is what empties it.
    armatureLayer2 = engine::Layer::create();
    armatureLayer2->setName("armatureLayer2");
    addChild(armatureLayer2, kEffectZ);

    base::PostCustomEvent(client::YL::EVENT_LOAD_GAMERES_SUCCESS, nlohmann::json::object(), this);
}

// --- Hooks of the game model ------------------------------------------------------------------------

uint16_t GameViewLayer::chairOfSeat(uint16_t viewSeat) const {
    // Turns a view seat, counted from 1, into the chair number used by the game model. Without a
    // scene the answer is INVALID_CHAIR, so callers must test the result before using it as an
    // index.
    const auto scene = controller();
    return scene ? scene->SwitchViewViewId(viewSeat) : INVALID_CHAIR;
}

engine::Vec2 GameViewLayer::seatPosition(uint16_t viewSeat) const {
    // An unknown seat or one without a panel gives the default point, which a caller cannot tell
    // from a real position.
    if (!validSeat(viewSeat) || !nodePlayer[viewSeat - 1].panel) {
        return {};
    }
    return nodePlayer[viewSeat - 1].panel->getPosition();
}

// Brings a seat in line with its player; a null user means the seat is empty. Head nodes are made
// on the first player and reused afterwards, so a later player in the same seat just updates them.
// Calls made before the table is built have no effect.
void GameViewLayer::OnUpdateUser(uint16_t viewSeat, const client::UserItemPtr& user) {
    // 1.
    if (!validSeat(viewSeat) || !built_ || !nodePlayer[viewSeat - 1].panel) {
        return;
    }
    auto scene = controller();
    auto& slot = nodePlayer[viewSeat - 1];
    auto& head = m_UserHead[viewSeat - 1];
    if (!user) {
        // 2.
        if (viewSeat == bankerviewid) {
            setShown(m_BankerFlag, false);
        }
        slot.realPeople = false;
        const uint16_t chair = chairOfSeat(viewSeat);
        if (scene && chair < GameLayer::kChairs) {
            // The chair's status is freed too, so a player who has left no longer counts as being
            // in the hand.
            scene->m_cbPlayStatus[chair] = tp201::PLAYER_FREE;
        }
        slot.panel->setVisible(false);
    } else {
        // 3.1 Another player at the table: the chat button shows, for good.
        if (viewSeat != MY_VIEWID) {
            setShown(chatBtn, true);
        }
        // 3.2
        if (!head.head) {
            const bool mine = viewSeat == MY_VIEWID;
            auto made = client::HeadInfo::createClip(*user, mine ? 110.0f : 105.0f, "image/loading01.png", selfPtr());
            head.head = made.node;
            if (mine && made.head && made.head->m_spRender) {
                made.head->m_spRender->setScale(made.head->m_spRender->getScale() * 1.15f);
            }
            if (!mine) {
                engine::Vec2 at = seatPoints()[viewSeat - 1];
                // The information box opens towards the middle of the table: before fitting, seat
                // 2 at x 100 opens it at 350 and seat 4 at x 1234 at 984.
                at.x += viewSeat >= 4 ? -250 : 250;
                head.head->enableInfoPop(true, at);
            }
            if (head.headNode) {
                head.headNode->addChild(head.head, 0);
            }
        } else {
            head.head->updateHead(*user);
        }
        // Fetched again after each update, so that graying does not act on a picture that
        // updateHead may have replaced. It stays null when the head has no such part.
        head.headFace = head.head && head.head->m_head ? head.head->m_head->m_spRender : nullptr;
        // 3.3
        if (head.name) {
            head.name->setString(client::Utils::stringFormat(user->szNickName, 7));
        }
        // 3.4
        if (head.score) {
            head.score->setString(ExternalFun::ChangeScore(user->lScore));
        }
        if (head.txt_my_score) {
            head.txt_my_score->setString(base::numberToText(user->lScore));
        }
        head.curscore = user->lScore;
        head.wFaceID = user->wFaceID;
        // 3.5
        if (scene && user->wChairID < GameLayer::kChairs) {
            // A player below PLAYER_PLAY has no part in the running hand: the waiting badge shows
            // and the head turns gray. Outside GAME_STATUS_PLAY the badge is left as it was.
            const bool waiting = scene->m_cbPlayStatus[user->wChairID] < tp201::PLAYER_PLAY;
            if (scene->gameStatus == tp201::GAME_STATUS_PLAY) {
                setShown(head.wait_seat, waiting);
                if (waiting) {
                    convertUserToGray(viewSeat);
                }
            }
        }
        // 3.6
        setShown(head.head, true);
        slot.panel->setVisible(true);
        slot.realPeople = true;
    }
    // 4.
    if (scene && scene->getTablePlayerCount() < 2) {
        showWaitOthers();
        setShown(will_start_game, false);
        scene->stopWaitToast();
    }
}

void GameViewLayer::OnUpdateUserScore(uint16_t viewSeat, double score) {
    if (!validSeat(viewSeat) || !built_) {
        return;
    }
    auto& head = m_UserHead[viewSeat - 1];
    if (head.score) {
        head.score->setString(ExternalFun::ChangeScore(score));
    }
    if (head.txt_my_score) {
        head.txt_my_score->setString(ExternalFun::ChangeScore(score));
    }
    head.curscore = score;
}

void GameViewLayer::OnUpdataClockView(uint16_t viewSeat, double secondsLeft) {
    // The warning sound is for the own turn alone, and plays on every call once five seconds or
    // less are left.
    if (viewSeat == MY_VIEWID && secondsLeft <= 5) {
        ExternalFun::playSoundEffect("remaning");
    }
}

bool GameViewLayer::isInGaming() const {
    const auto scene = controller();
    if (!scene) {
        return false;
    }
    uint16_t me = scene->GetMeChairID();
    // An invalid chair number is replaced by 0 to keep the index in range; the answer is then that
    // of chair 0. initSelfInfo therefore tests the number again before it uses it.
    if (me >= GameLayer::kChairs) {
        me = 0;
    }
    return scene->m_cbPlayStatus[me] >= tp201::PLAYER_PLAY;
}

// Clears the occupied marks of all seats but the own one. OnUpdateUser sets them again for seats
// with a player, and checknodePlayer then shows or hides the panels by them, so the three belong
// in that order.
void GameViewLayer::resetnodePlayer() {
    const auto scene = controller();
    if (!scene) {
        return;
    }
    for (uint16_t chair = 0; chair < GameLayer::kChairs; ++chair) {
        const uint16_t seat = scene->SwitchViewChairID(chair);
        if (validSeat(seat) && seat != MY_VIEWID) {
            nodePlayer[seat - 1].realPeople = false;
        }
    }
}

void GameViewLayer::checknodePlayer() {
    for (int seat = 1; seat <= kSeats; ++seat) {
        if (seat != MY_VIEWID) {
            setShown(nodePlayer[seat - 1].panel, nodePlayer[seat - 1].realPeople);
        }
    }
}

// --- Waiting tips ------------------------------------------------------------------------------------

void GameViewLayer::showWaitOthers() {
    // The tip must be visible before waitOther starts, because the first step of the timer stops
    // at once when it finds the tip hidden.
    setShown(wait_others, true);
    waitOther();
    if (auto scene = controller()) {
        // Nobody is in a hand while the table waits, so every chair is set free; isInGaming
        // answers false from here on.
        scene->m_cbPlayStatus.fill(tp201::PLAYER_FREE);
    }
}

void GameViewLayer::waitOther() {
    // A pending step means the animation is already running. A second chain beside it would make
    // the tip change twice as often.
    if (waitOthersStep) {
        return;
    }
    waitOtherTimer(1);
}

void GameViewLayer::waitOtherTimer(int step) {
    if (!wait_others || !wait_others->isVisible()) {
        // Hiding the tip is how the animation is ended. Clearing the handle here lets waitOther
        // start it again later.
        waitOthersStep = nullptr;
        return;
    }
    // Uncovers the picture bit by bit, once a second: the width goes 429, 443.33, 457.66, 471.99
    // and back to 429, since step 4 leads to 4 % 4 + 1 = 1.
    wait_others->setTextureRect({0, 0, 429 + (step - 1) * 14.33f, 51});
    std::weak_ptr<engine::Node> weak = weak_from_this();
    waitOthersStep = base::performWithDelay(
        shared_from_this(),
        [weak, step] {
            if (auto node = weak.lock()) {
                static_cast<GameViewLayer&>(*node).waitOtherTimer(step % 4 + 1);
            }
        },
        1);
}

// Works like waitOtherTimer, with widths 360, 369, 378 and 387, and also ends when the tip is
// hidden. It keeps no handle of the pending step, so it should be started once per showing, after
// the tip has been made visible.
void GameViewLayer::waitNextGame(int step) {
    if (!wait_nex_game || !wait_nex_game->isVisible()) {
        return;
    }
    wait_nex_game->setTextureRect({0, 0, 360 + (step - 1) * 9.0f, 39});
    std::weak_ptr<engine::Node> weak = weak_from_this();
    base::performWithDelay(
        shared_from_this(),
        [weak, step] {
            if (auto node = weak.lock()) {
                static_cast<GameViewLayer&>(*node).waitNextGame(step % 4 + 1);
            }
        },
        1);
}

// --- Labels -------------------------------------------------------------------------------------------

void GameViewLayer::SetCellScore(std::optional<double> cellScore) {
    // The value is stored even if the label is missing, because it is also kept for use beyond the
    // text.
    m_lCellScore = cellScore;
    if (txt_CellScore) {
        txt_CellScore->setString(limitText(cellScore));
    }
}

void GameViewLayer::SetMaxBlinds(std::optional<double> blinds) {
    if (txt_MaxBlinds) {
        // Shown without the rupee sign, unlike the other limits on the panel; no value reads as 0.
        txt_MaxBlinds->setString(blinds ? base::numberToText(*blinds) : "0");
    }
}

void GameViewLayer::SetChaalLimit(std::optional<double> limit) {
    if (txt_ChaalLimit) {
        txt_ChaalLimit->setString(limitText(limit));
    }
}

void GameViewLayer::SetPotLimit(std::optional<double> limit) {
    if (txt_PotLimit) {
        txt_PotLimit->setString(limitText(limit));
    }
}

void GameViewLayer::setRoundCount(const std::string& text) {
    if (text_roundcount) {
        text_roundcount->setString("Round " + text);
    }
}

void GameViewLayer::SetAllTableScore(double amount) {
    if (text_totalcount) {
        text_totalcount->setString(ExternalFun::ChangeScore(amount));
    }
}

void GameViewLayer::SetUserTableScore(uint16_t viewSeat, std::optional<double> amount) {
    if (!validSeat(viewSeat)) {
        return;
    }
    auto& head = m_UserHead[viewSeat - 1];
    // No amount and a zero amount both mean that the seat has staked nothing, so the box
    // disappears instead of showing 0.
    if (!amount || *amount == 0) {
        setShown(head.score_bg, false);
        return;
    }
    setShown(head.score_bg, true);
    if (head.score_game) {
        head.score_game->setString(ExternalFun::ChangeScore(*amount));
    }
}

void GameViewLayer::SetBanker(uint16_t viewSeat) {
    if (!m_BankerFlag) {
        return;
    }
    if (!validSeat(viewSeat) || !nodePlayer[viewSeat - 1].panel) {
        // A seat that cannot be shown hides the flag but leaves bankerviewid at its last value.
        m_BankerFlag->setVisible(false);
        return;
    }
    const engine::Vec2 at = nodePlayer[viewSeat - 1].panel->getPosition();
    const auto& box = m_UserHead[viewSeat - 1].bg;
    // Without a head box the size is taken as empty and the flag sits right on the panel's
    // position.
    const engine::Size size = box ? box->getContentSize() : engine::Size{};
    if (viewSeat == MY_VIEWID) {
        // The flag goes to the upper left of the head. For a box of 150 by 150, the own panel at
        // (520, 181) puts it at (475, 241); another at (100, 290) puts it at (40, 417.5) by the
        // line below.
        m_BankerFlag->setPosition(at.x - 0.3f * size.width, at.y + 0.4f * size.height);
    } else {
        m_BankerFlag->setPosition(at.x - 0.4f * size.width, at.y + 0.85f * size.height);
    }
    bankerviewid = viewSeat;
    m_BankerFlag->setVisible(true);
}

// --- Cards and hand labels ----------------------------------------------------------------------------

void GameViewLayer::SetUserCard(uint16_t viewSeat, const std::optional<GameLogic::CardList>& cards) {
    if (!validSeat(viewSeat) || !built_) {
        return;
    }
    auto& record = userCard[viewSeat - 1];
    // Running card animations are stopped first, even when no cards are given, as one that went on
    // would move a card after it has been placed. Calling with nullopt therefore does just this.
    for (auto& card : record.card) {
        if (card) {
            card->stopAllActions();
        }
    }
    if (!cards) {
        return;
    }
    const auto sorted = GameLogic::sortCard(*cards);
    for (size_t i = 0; i < record.card.size() && i < sorted.size(); ++i) {
        auto& card = record.card[i];
        // A 0 stands for a card that is not known. It is neither placed nor turned over and stays
        // as it is.
        if (sorted[i] == 0 || !card) {
            continue;
        }
        // A card still flying from the deck lands at its place at once.
        placeCard(viewSeat, i);
        card->SetCard(GameLogic::getCardColor(sorted[i]) + 1, GameLogic::getCardValue(sorted[i]));
        card->open(true);
        card->setVisible(true);
        // Restores the overlap of the hand, with later cards above earlier ones, in case an
        // animation changed it.
        card->setLocalZOrder(static_cast<int>(i) + 1);
    }
}

void GameViewLayer::SetUserCardType(uint16_t viewSeat, int type) {
    if (!validSeat(viewSeat)) {
        return;
    }
    auto& record = userCard[viewSeat - 1];
    if (!record.cardLab) {
        return;
    }
    // Hand types run from 1 to 6 while the pictures are numbered from 0, so type 6 loads
    // card_type_5.png. Anything outside the range hides the label.
    if (type < 1 || type > 6) {
        record.cardLab->setVisible(false);
        return;
    }
    record.cardLab->setTexture("card_type_" + std::to_string(type - 1) + ".png");
    // Scale and position are set every time, because the other states share this sprite and leave
    // it at their own size.
    record.cardLab->setScale(1);
    record.cardLab->setPosition(record.defultPos);
    record.cardLab->setVisible(true);
    setShown(record.lab_bg, true);
}

void GameViewLayer::SetLookCard(uint16_t viewSeat) {
    // The own seat is left out, since this player sees the cards themselves and needs no mark for
    // having looked.
    if (!validSeat(viewSeat) || viewSeat == MY_VIEWID) {
        return;
    }
    auto& record = userCard[viewSeat - 1];
    if (!record.cardLab) {
        return;
    }
    record.cardLab->setTexture("lab_belook.png");
    record.cardLab->setScale(0.6f);
    record.cardLab->setPosition(record.defultPos);
    record.cardLab->setVisible(true);
}

// Marks a packed hand. The label sprite is the one that also shows the hand type and the looked
// mark, so it replaces them. The head and cards stay gray until clearCard.
void GameViewLayer::SetUserGiveUp(uint16_t viewSeat) {
    if (!validSeat(viewSeat) || !userCard[viewSeat - 1].cardLab || !m_UserHead[viewSeat - 1].bg) {
        return;
    }
    auto& record = userCard[viewSeat - 1];
    record.cardLab->setTexture("lab_giveup.png");
    record.cardLab->setPosition(record.defultPos);
    record.cardLab->setScale(viewSeat == MY_VIEWID ? 1.4f : 0.6f);
    record.cardLab->setVisible(true);
    convertUserToGray(viewSeat);
}

// Same course as SetUserGiveUp with another picture and a smaller label for the own seat, and it
// does not need the head box.
void GameViewLayer::SetUserCompareFail(uint16_t viewSeat) {
    if (!validSeat(viewSeat) || !userCard[viewSeat - 1].cardLab) {
        return;
    }
    auto& record = userCard[viewSeat - 1];
    record.cardLab->setTexture("lab_failed.png");
    record.cardLab->setPosition(record.defultPos);
    record.cardLab->setScale(viewSeat == MY_VIEWID ? 1.0f : 0.6f);
    record.cardLab->setVisible(true);
    convertUserToGray(viewSeat);
}

void GameViewLayer::clearCard(uint16_t viewSeat) {
    if (!validSeat(viewSeat)) {
        return;
    }
    auto& record = userCard[viewSeat - 1];
    for (auto& card : record.card) {
        setShown(card, false);
    }
    if (record.cardLab) {
        // The old picture stays loaded in the hidden sprite, which is harmless as every method
        // that shows the label sets its texture first.
        record.cardLab->setVisible(false);
        record.cardLab->setPosition(record.defultPos);
        record.cardLab->setScale(viewSeat == MY_VIEWID ? 1.0f : 0.6f);
    }
    setShown(record.lab_bg, false);
    // Undoes the graying from a pack, a lost comparison or a wait, so the seat starts the next
    // hand in normal colours.
    convertUserToNormal(viewSeat);
}

// Hides the cards alone; labels, positions and graying are left to clearCard.
void GameViewLayer::CleanAllUserCard() {
    for (auto& record : userCard) {
        for (auto& card : record.card) {
            setShown(card, false);
        }
    }
}

void GameViewLayer::CleanAllJettons() {
    if (nodeChipPool) {
        nodeChipPool->removeAllChildren();
    }
}

void GameViewLayer::convertUserToGray(uint16_t viewSeat) {
    if (!validSeat(viewSeat)) {
        return;
    }
    auto& head = m_UserHead[viewSeat - 1];
    if (head.head) {
        if (head.headFace) {
            // Fades the face to 150 of 255. convertUserToNormal has to set back whatever is
            // changed here.
            head.headFace->setOpacity(150);
        } else {
            print{"GameViewLayer: the head of seat", viewSeat, "has no face to grey"};
        }
    }
    for (auto& card : userCard[viewSeat - 1].card) {
        if (card) {
            card->gray();
        }
    }
}

void GameViewLayer::convertUserToNormal(uint16_t viewSeat) {
    if (!validSeat(viewSeat)) {
        return;
    }
    auto& head = m_UserHead[viewSeat - 1];
    if (head.head && head.headFace) {
        head.headFace->setOpacity(255);
    }
    for (auto& card : userCard[viewSeat - 1].card) {
        if (card) {
            card->normal();
        }
    }
}

void GameViewLayer::initSelfInfo(double score) {
    const auto scene = controller();
    if (!scene) {
        return;
    }
    double stake = 0;
    const uint16_t me = scene->GetMeChairID();
    if (isInGaming() && me < GameLayer::kChairs) {
        // During a hand the player's own stake is already on the table, so it is taken off the
        // score: 1000 with 50 staked shows 950. Outside a hand the stake is 0 and the full score
        // shows.
        stake = scene->m_lTableUidScore[me];
    }
    OnUpdateUserScore(MY_VIEWID, score - stake);
}

// --- Reset and exit -------------------------------------------------------------------------------------

void GameViewLayer::OnResetView() {
    // 1. Pending delayed calls of the view (the deal's completion, the VS steps, a delayed result).
    stopAllActions();
    // stopAllActions has just removed the pending step of the waiting tip. Were the handle kept,
    // waitOther would think the animation is still running and never start it again.
    waitOthersStep = nullptr;
    // 2.
    inCompareCard = false;
    // 3.
    setShown(btn_see, false);
    setShown(img_operate, false);
    setShown(m_BankerFlag, false);
    SetAllTableScore(0);
    // 4.
    CleanAllJettons();
    // 5.
    for (uint16_t seat = 1; seat <= kSeats; ++seat) {
        setShown(m_UserHead[seat - 1].score_bg, false);
        clearCard(seat);
        if (auto& ring = m_TimeProgress[seat - 1]) {
            ring->setVisible(false);
            // The ring runs its own actions, which the view's stopAllActions does not reach.
            ring->stopAllActions();
        }
    }
    // 6.
    CleanAllUserCard();
    setShown(showcard_btn, false);
    clearEffectLayer();
    if (armatureLayer2) {
        armatureLayer2->removeAllChildren();
    }
    // The armature was a child of the layer just emptied, so the member must not go on pointing at
    // it.
    allinArmature = nullptr;
}

// Empties the first effect layer and drops the two heads that belong to its effects.
// armatureLayer2 is not touched. Besides OnResetView, removeChooseLayer calls this too.
void GameViewLayer::clearEffectLayer() {
    if (armatureLayer) {
        armatureLayer->removeAllChildren();
    }
    left_head.reset();
    right_head.reset();
}

// Puts one card back to the place, scale and rotation that init copied from the layout. It does
// not stop a running move, so SetUserCard stops the actions before it calls this.
void GameViewLayer::placeCard(uint16_t viewSeat, size_t index) {
    if (!validSeat(viewSeat) || index >= 3) {
        return;
    }
    auto& record = userCard[viewSeat - 1];
    if (auto& card = record.card[index]) {
        const auto& place = record.place[index];
        card->setPosition(place.position);
        card->setScale(place.scaleX, place.scaleY);
        card->setRotation(place.rotation);
    }
}

void GameViewLayer::onExit() {
    // The base class leaves the scene first, and the resources are given back after that.
    engine::Layer::onExit();
    releaseResources();
}

void GameViewLayer::releaseResources() {
    // Runs once, however often it is called. The flag also makes build refuse, should the sheets
    // finish loading after the exit.
    if (released_) {
        return;
    }
    released_ = true;
    if (client::GlobalUserItem().bVoiceAble) {
        ExternalFun::playPlazzBackgroudAudio();
    }
    auto& frames = engine::SpriteFrameCache::getInstance();
    auto& textures = engine::TextureCache::getInstance();
    for (const char* sheet : {"poker", "bet_chip"}) {
        // The frames go before the texture they are cut from. A view that needs these sheets again
        // has to load them through initplist.
        frames.removeSpriteFramesFromFile(sheetPath((std::string(sheet) + ".plist").c_str()));
        textures.removeTextureForKey(sheetPath((std::string(sheet) + ".png").c_str()));
    }
    // Listeners are removed from the dispatcher before the list is emptied, as the list is what
    // names them.
    base::removeListener(listenerList);
    listenerList.clear();
}

} // namespace game201
