#pragma once

#include "client/plaza/models/ViewFrame.h"
#include "client/plaza/models/yl.h"
#include "engine/Math.h"
#include "engine/Scene.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Button;
class Label;
class Sprite;
class Widget;
} // namespace engine

namespace client {
class HeadSprite;
}

namespace game201 {

// The result board of a hand for up to five players, drawn over a dimmed table from the game's sheets:
// per column a head, a name, the win or lose flag, the three cards with the hand-type label and the
// score change; a continue button and, unless the room has the anti-cheat rule, a change-table button.
// Its host fills the columns and shows it; it has no timing of its own and hides itself only when one
// of its buttons is released: continue starts the next hand (the controller's onStartGame with true),
// change table asks for another table (onChangeDesk). The controller is the one of the table view that
// holds the board.
class GameEndView : public engine::LayerColor {
public:
    using Ptr = std::shared_ptr<GameEndView>;

    static constexpr int kColumns = 5;
    static constexpr int BT_GAME_CONTINUE = 2;
    static constexpr int BT_CHANGE_TABLE = 3;
    static constexpr const char* kFont = "fonts/round_body.ttf";
    static constexpr float kFontSize = 24;
    static constexpr double kCutWidth = 125;
    static constexpr float kCardScale = 0.7f;
    static constexpr float kCardStep = 30;
    static constexpr engine::Color3B kGain{250, 250, 0};
    static constexpr engine::Color3B kLoss{88, 255, 88};

    static constexpr std::array<float, kColumns> kColumnX{324, 495, 666, 839, 1010};
    static constexpr engine::Vec2 kBoardPos{667, 400};
    static constexpr float kHeadY = 538;
    static constexpr float kNameY = 458;
    static constexpr float kFlagY = 413;
    static constexpr float kCardY = 331;
    static constexpr float kScoreY = 264;
    static constexpr engine::Vec2 kChangeTablePos{482, 170};
    static constexpr engine::Vec2 kContinuePos{852, 170};

    // The hand-type labels by hand type 1 to 6.
    static const std::array<std::string, 6>& RES_CARD_TYPE();
    // The face of a card byte: "card_player_%02d.png" with the byte in decimal.
    static std::string cardFrame(uint8_t card);

    // Builds the board; the font widths are those of getConfig of yl, for the cut of names and scores.
    static Ptr create(std::optional<client::EllipsisConfig> fontConfig);

    // Hides every head, name, score, flag, card and hand-type label (the board and buttons stay).
    void ReSetData();
    // Column 1 to 5: the user's head and nickname (cut to 125 units), "gamePlayer" without a user.
    void SetUserInfo(int column, const client::UserItemPtr& user);
    // The score change rounded to two decimals, "+" before a gain; yellow for a gain, green otherwise.
    void SetUserScore(int column, double change);
    // The three cards (backs for 0, 255 or none; broken backs when the hand is marked broken) and the
    // label of a hand type 1 to 6 (hidden for any other).
    void SetUserCard(int column, const std::optional<std::vector<uint8_t>>& cards, int handType, bool broken);
    void SetWinFlag(int column, bool won);
    // The board picture's rectangle in the overlay's coordinates.
    engine::Rect GetMyBoundingBox() const;
    // A released button: the board hides; 2 continues, 3 changes the table.
    void OnButtonClickedEvent(int button, engine::Widget* sender);

    // One column of the board.
    struct Column {
        std::shared_ptr<client::HeadSprite> head;
        std::shared_ptr<engine::Label> name;
        std::shared_ptr<engine::Sprite> flag;
        std::array<std::shared_ptr<engine::Sprite>, 3> cards{};
        std::shared_ptr<engine::Sprite> cardType;
        std::shared_ptr<engine::Label> score;
    };
    std::shared_ptr<engine::Sprite> board;
    std::array<Column, kColumns> columns{};
    std::shared_ptr<engine::Button> btnContinue, btnChangeTable; // no change-table button in an anti-cheat room

    explicit GameEndView(std::optional<client::EllipsisConfig> fontConfig);

private:
    void build();
    Column* column(int index);

    std::optional<client::EllipsisConfig> config_;
};

} // namespace game201
