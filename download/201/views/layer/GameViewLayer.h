#pragma once

#include "client/gamemodel/GameModel.h"
#include "client/external/HeadInfo.h"
#include "client/public/GameChatLayer.h"
#include "client/public/GameRoleInfo.h"
#include "download/201/models/GameLogic.h"
#include "download/201/models/Poker.h"
#include "engine/Event.h"
#include "engine/Scene.h"
#include "engine/Widget.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Armature;
class Button;
class CheckBox;
class EventListenerCustom;
class EventListenerTouchOneByOne;
class ImageView;
class Label;
class LabelAtlas;
class LayerColor;
class ProgressTimer;
class Sprite;
class Text;
} // namespace engine

namespace client {
class BroadcastLayer;
}

namespace game201 {

class GameLayer;

// The table screen of Teen Patti: five seats with heads, names, scores, cards, hand labels and stakes,
// the pot, the limits panel, the turn-clock rings and the waiting tips, the table's music and sounds, the
// table animations (deal, chips, pot to the winners, the show's VS, result floats, action tips, all in),
// the betting controls, and the table's social side: the chat button and panel, the chat, emoji and
// expression echoes, the info popup on the other seats' heads, the marquee bar and the menu with the
// rules and settings popups. It decides nothing about the game: the controller turns the server's
// messages into calls on it and drives several of its nodes directly; the game model calls its four
// hooks. Its resources load asynchronously; until they are in, the view has no nodes and ignores the
// seat hooks. Positions are in the 1334 x 750 design space; seats are view seats 1 to 5, the local player
// seat 3.
class GameViewLayer : public engine::Layer,
                      public client::GameModelView,
                      public client::GameChatHost,
                      public client::GameRoleInfoHost {
public:
    using Ptr = std::shared_ptr<GameViewLayer>;
    using NodePtr = std::shared_ptr<engine::Node>;

    static constexpr int kSeats = 5;
    static constexpr int MY_VIEWID = 3;

    // Button tags: the tag of a control selects its action in OnButtonClickedEvent.
    static constexpr int BT_EXIT = 1;
    static constexpr int BT_CHAT = 2;
    static constexpr int BT_GIVEUP = 3;
    static constexpr int BT_READY = 4;
    static constexpr int BT_LOOKCARD = 5;
    static constexpr int BT_FOLLOW = 6;
    static constexpr int BT_ADDSCORE = 7;
    static constexpr int BT_CHIP = 8;
    static constexpr int BT_CHIP_1 = 9;
    static constexpr int BT_CHIP_2 = 10;
    static constexpr int BT_CHIP_3 = 11;
    static constexpr int BT_COMPARE = 12;
    static constexpr int BT_CARDTYPE = 13;
    static constexpr int BT_SET = 14;
    static constexpr int BT_MENU = 15;
    static constexpr int BT_BANK = 16;
    static constexpr int CBT_VOICE = 17;
    static constexpr int BT_CHANGEROOM = 18;
    static constexpr int CHIPNUM = 100;
    static constexpr int BT_FOLLOW_ALL = 20;
    static constexpr int BT_ALLIN = 21;
    static constexpr int BT_ADDSCORE1 = 22;
    static constexpr int BT_ADDSCORE2 = 23;
    static constexpr int BT_ADDSCORE3 = 24;
    static constexpr int BT_AGREE = 25;
    static constexpr int BT_DECLINE = 26;
    static constexpr int BT_ADD = 27;
    static constexpr int BT_SUB = 28;

    // Z-orders on the view.
    static constexpr int kDimZ = 1;
    static constexpr int kTouchLayerZ = 10;
    static constexpr int kEffectZ = 11;

    static constexpr double kRepeatGuardSeconds = 1;
    static constexpr int kMaxChipsPerBet = 51;

    // The table's resources.
    static const std::vector<std::string>& armatureFiles();
    static constexpr const char* kLayout = "zjh_scene.csb";
    static constexpr const char* kFont = "fonts/round_body.ttf";
    static constexpr const char* kMusic = "background.mp3";

    // Seat points (chat bubbles, VS heads, the info popup), chip start points and the show-cards base of
    // each view seat (index seat - 1), fitted to the screen's height once.
    static const std::array<engine::Vec2, kSeats>& seatPoints();
    static const std::array<engine::Vec2, kSeats>& chipPoints();
    static const std::array<engine::Vec2, kSeats>& showCardPoints();
    static const std::array<engine::Vec2, kSeats>& chatPoints();

    // The record of one seat.
    struct SeatRecord {
        NodePtr bg;        // "headbox"
        NodePtr headNode;  // holds the head and the clock ring
        client::HeadInfo::Ptr head;
        std::shared_ptr<engine::Sprite> headFace; // the head's face sprite (greyed with the seat)
        std::shared_ptr<engine::Text> name;
        std::shared_ptr<engine::Text> score;
        std::shared_ptr<engine::Text> txt_my_score; // seat 3 only
        double curscore = 0;
        int wFaceID = 0;
        std::shared_ptr<engine::Sprite> wait_seat;
        NodePtr tip_bg;
        std::shared_ptr<engine::Sprite> tip_lab;
        NodePtr score_bg;
        std::shared_ptr<engine::Label> score_game;
        NodePtr aniLayer;
    };
    // The cards of one seat.
    struct CardPlace {
        engine::Vec2 position;
        float scaleX = 1;
        float scaleY = 1;
        float rotation = 0;
    };
    struct CardRecord {
        NodePtr area;
        std::array<TPoker::Ptr, 3> card{};
        std::array<CardPlace, 3> place{}; // each card's place in the layout
        std::shared_ptr<engine::Sprite> lab_bg;
        std::shared_ptr<engine::Sprite> cardLab;
        engine::Vec2 defultPos;
    };
    // One head of the VS animation.
    struct CompareHead {
        client::HeadInfo::Ptr node;
        std::shared_ptr<engine::Sprite> face;
        std::array<TPoker::Ptr, 3> card{};
    };
    // What toCompareCard shows: the two seats (the asker first), their players, the winner's seat and the
    // two hands when sent.
    struct CompareRecord {
        std::array<uint16_t, 2> chairid{};
        std::array<client::UserItemPtr, 2> faceidList{};
        uint16_t winside = 0;
        std::optional<std::array<GameLogic::CardList, 2>> carddata;
    };
    // One winner of the pot.
    struct Winner {
        uint16_t viewid = 0;
        double winscore = 0;
        double rate = 0;
    };

    static Ptr create(const std::shared_ptr<GameLayer>& scene);
    explicit GameViewLayer(const std::shared_ptr<GameLayer>& scene);
    ~GameViewLayer() override;

    // Starts the asynchronous loads; the table is built once both are in.
    void loadResource();
    bool isBuilt() const { return built_; }

    // --- Hooks of the game model ---------------------------------------------------------------------
    void OnUpdateUser(uint16_t viewSeat, const client::UserItemPtr& user) override;
    void OnUpdateUserScore(uint16_t viewSeat, double score) override;
    void OnUpdataClockView(uint16_t viewSeat, double secondsLeft) override;
    bool isInGaming() const override;

    // --- Operations of the controller ----------------------------------------------------------------
    void OnResetView();
    void resetnodePlayer();
    void checknodePlayer();
    void showWaitOthers();
    void waitOther();
    void waitOtherTimer(int step = 1);
    void waitNextGame(int step = 1);
    void SetCellScore(std::optional<double> cellScore);
    void SetMaxBlinds(std::optional<double> blinds);
    void SetChaalLimit(std::optional<double> limit);
    void SetPotLimit(std::optional<double> limit);
    void setRoundCount(const std::string& text);
    void SetAllTableScore(double amount);
    void SetUserTableScore(uint16_t viewSeat, std::optional<double> amount);
    void SetBanker(uint16_t viewSeat);
    void SetUserCard(uint16_t viewSeat, const std::optional<GameLogic::CardList>& cards);
    void SetUserCardType(uint16_t viewSeat, int type);
    void SetLookCard(uint16_t viewSeat);
    void SetUserGiveUp(uint16_t viewSeat);
    void SetUserCompareFail(uint16_t viewSeat);
    void clearCard(uint16_t viewSeat);
    void CleanAllUserCard();
    void CleanAllJettons();
    void convertUserToGray(uint16_t viewSeat);
    void convertUserToNormal(uint16_t viewSeat);
    void initSelfInfo(double score);
    void SetCompareCard(double) {}
    void SetMaxCellScore(double) {}
    void setPanelBottomAction(double) {}

    // --- Animations -------------------------------------------------------------------------------------
    void SendCard(std::optional<uint16_t> viewSeat, std::optional<int> index, bool animate, bool last, int order,
                  std::function<void()> completion);
    void PlayerJetton(uint16_t viewSeat, std::optional<double> amount, bool placed);
    void WinTheChip(const std::vector<Winner>& winners);
    void toCompareCard(const CompareRecord& record);
    void gameEndScoreChange(uint16_t viewSeat, double change);
    void runAddTimesAnimate(uint16_t viewSeat, const std::string& tip);
    void showAllInArmature();
    void resetCompareCard();

    // --- Betting controls ----------------------------------------------------------------------------
    void changeShowBtnState(int mode, bool enabled);
    void changeAddOrSubBtnState(int times, bool blind = false);
    void removeChooseLayer();
    void OnButtonClickedEvent(int tag, engine::Widget* sender);
    void addChooseComparer(const std::array<uint8_t, kSeats>& statuses);
    void showBottomBtn(const std::vector<std::shared_ptr<engine::Widget>>& buttons);
    void ShowMenuPanel(bool show);
    void ShowClassicPanel(bool show);

    // --- Chat, expressions and menu ---------------------------------------------------------------------
    // The chat button, the chat bubble and the marquee bar.
    static constexpr engine::Vec2 kChatButtonPos{1280, 160};
    static constexpr const char* kChatButtonImage = "public/chatBtn.png";
    static constexpr const char* kChatPageKey = "chat_zjh";
    static constexpr int kBubbleZ = 500;
    static constexpr float kBubbleFontSize = 26;
    static constexpr float kBubbleHeight = 58;
    static constexpr float kBubbleMinWidth = 50;
    static constexpr int kBubbleOpacity = 230;
    static constexpr double kBubbleSeconds = 4;
    static constexpr double kBubbleFade = 0.5;
    static constexpr const char* kBubbleName = "chat_words";
    static constexpr int kRulesZ = 100;
    static constexpr engine::Vec2 kLabaPos{667, 720};
    static constexpr int kLabaZ = 100;
    // The custom events that send a throw or a chat item as the popup and the panel would.
    static constexpr const char* kExpressionEvent = "biaoqingEvent";
    static constexpr const char* kEmojiEvent = "emojiEvent";
    static constexpr const char* kChatEvent = "chatEvent";

    // Echoes of the table's chat and expressions, as the server relays them.
    void onShowEmoji(uint16_t viewSeat, int item);
    void onShowChat(uint16_t viewSeat, int item, uint32_t userId);
    void onShowBiaoQing(uint16_t fromSeat, uint16_t toSeat, int type);
    // The chat panel's choice (GameChatHost) and the info popup's throw (GameRoleInfoHost) go to the
    // controller, which sends them.
    void onSendEmoji(int item) override;
    void sendBiaoQingAni(uint32_t userId, uint16_t chair, int type) override;
    // A chat bubble of the text at the point on the parent, laid out for the seat (1 to 5); it stays 4 s,
    // fades in 0.5 s and goes.
    static std::shared_ptr<engine::Node> _showChatWords(const std::shared_ptr<engine::Node>& parent, int layoutSeat,
                                                        const std::string& text, engine::Vec2 point);
    // The menu's two popups: the game's rules, and the settings with the game's version.
    void openRuleLayer();
    void openSettingLayer();

    // --- Nodes (the controller reads or drives the marked ones directly) ---------------------------------
    std::weak_ptr<GameLayer> _scene;
    NodePtr m_scbNode;
    NodePtr ui_bg;
    NodePtr node_player, node_bet, node_card, node_add;
    struct SeatPanel {
        NodePtr panel;
        engine::Vec2 begpos;
        bool realPeople = false;
        engine::Rect compareRect;
    };
    std::array<SeatPanel, kSeats> nodePlayer{};
    std::array<SeatRecord, kSeats> m_UserHead{};                                  // ◆
    std::array<std::shared_ptr<engine::ProgressTimer>, kSeats> m_TimeProgress{};   // ◆
    std::array<CardRecord, kSeats> userCard{};                                    // ◆
    std::shared_ptr<engine::Sprite> m_BankerFlag;
    uint16_t bankerviewid = client::INVALID_CHAIR;
    NodePtr nodeChipPool;
    std::optional<double> m_lCellScore;
    std::shared_ptr<engine::Widget> panel_bottom, btn_see, img_operate; // ◆
    std::shared_ptr<engine::Text> txt_time;                              // ◆
    std::shared_ptr<engine::Button> btn_pack, btn_bet, btn_show, btn_add, btn_sub, btn_agree, btn_decline;
    std::shared_ptr<engine::Text> btn_bet_text;
    std::shared_ptr<engine::Button> back_btn, help_btn, btn_classic, btn_classic_back;
    std::shared_ptr<engine::CheckBox> sound_btn;
    NodePtr top_Panel, panel_classic, panel_menu, panel_mask;
    std::shared_ptr<engine::Text> txt_CellScore, txt_MaxBlinds, txt_ChaalLimit, txt_PotLimit;
    std::shared_ptr<engine::Text> text_roundcount, text_totalcount;
    std::shared_ptr<engine::Sprite> wait_others, wait_nex_game, will_start_game; // ◆
    std::shared_ptr<engine::LabelAtlas> startgame_atlas;                          // ◆
    std::shared_ptr<engine::LayerColor> blackLayer;                              // ◆
    NodePtr armatureLayer, armatureLayer2;                                       // ◆
    std::shared_ptr<engine::EventListenerTouchOneByOne> armatureTouch;           // ◆ starts disabled
    NodePtr touchLayer;
    NodePtr allinArmature;                                                       // ◆
    bool inCompareCard = false;                                                  // ◆
    std::optional<CompareHead> left_head, right_head;
    std::shared_ptr<engine::Button> showcard_btn;
    std::vector<std::shared_ptr<engine::EventListenerCustom>> listenerList;
    std::vector<std::shared_ptr<engine::Widget>> bottomButtons;
    bool bCompareChoose = false;
    std::vector<std::pair<uint16_t, engine::Rect>> chooseHeads;
    std::shared_ptr<engine::Action> waitOthersStep; // the pending step of the dots of wait_others
    std::shared_ptr<engine::Button> chatBtn;
    std::shared_ptr<client::BroadcastLayer> laba; // the table's marquee, in its bar
    NodePtr labaBar;

protected:
    // Hooks of the Joker table.
    // Called once the table is built, before the enter callback.
    virtual void afterBuild() {}
    // A card of a deal, after it was stopped, closed and shown, before it goes onto the deck.
    virtual void prepareDealtCard(uint16_t /*viewSeat*/, int /*index*/, TPoker& /*card*/) {}
    // Fills the three cards of a VS head from a hand.
    virtual void fillCompareCards(CompareHead& head, const GameLogic::CardList& hand);
    // Builds the table's top bar.
    virtual void initTop();

    void onExit() override;

    std::shared_ptr<GameLayer> controller() const { return _scene.lock(); }
    std::shared_ptr<GameViewLayer> selfPtr();
    bool validSeat(uint16_t viewSeat) const { return viewSeat >= 1 && viewSeat <= kSeats; }
    NodePtr child(const NodePtr& parent, const std::string& name) const;
    // The shared touch handler of the debounced controls, and the one without the repeat rule.
    void wireButton(const NodePtr& node, int tag);
    void wirePlainButton(const NodePtr& node, std::function<void()> action);

private:
    void initplist();
    void build();
    void initUINodes();
    void initBottom();
    void init();
    void initWaitingTip();
    void initChat();
    void initLaba();
    void initCompareHeadCard(const CompareRecord& record);
    void onArmatureTouch(const engine::Vec2& point);
    bool onTouchBegan(const engine::Vec2& point);
    void onTouchEnded(const engine::Vec2& point);
    void compareStepWin(int winningSide);
    void compareStepReturn(const CompareRecord& record);
    void compareStepBack(const CompareRecord& record);
    void releaseResources();
    // Empties the first effect layer (the VS heads go with it).
    void clearEffectLayer();
    // Puts the card at its place in the layout.
    void placeCard(uint16_t viewSeat, size_t index);
    engine::Vec2 seatPosition(uint16_t viewSeat) const;
    uint16_t chairOfSeat(uint16_t viewSeat) const;
    void slidePanel(const NodePtr& panel, bool show, float hiddenX, float shownX);

    bool built_ = false;
    bool released_ = false;
    bool slidingPanel_ = false;
};

} // namespace game201
