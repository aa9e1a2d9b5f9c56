/*
 * Assembles one table picture as a small node tree whose number label and waiting flag carry tags,
 * so a caller can find them later. A missing table image ends the work early, with the chair
 * places still returned.
 */
#include "download/201/views/GameRoomLayer.h"

#include "engine/Label.h"
#include "engine/Sprite.h"

namespace game201 {
namespace {

constexpr float kNumberFontSize = 16;
constexpr engine::Color4B kNumberColour{255, 193, 200, 255};

} // namespace

std::pair<std::shared_ptr<engine::Node>, std::optional<std::vector<engine::Vec2>>>
GameRoomLayer::getTableParam() {
    std::vector<engine::Vec2> chairs = {{-3, 160}, {170, 220}, {342, 160}, {310, 6}, {30, 6}};
    auto table = engine::Sprite::create(kTableImage);
    if (!table->hasImage()) {
        return {nullptr, std::move(chairs)};
    }
    // The three children are centred on the image's own width: a 340-wide table puts them at x
    // 170.
    const float width = table->getContentSize().width;
    auto plate = engine::Sprite::create(kPlateImage);
    plate->setPosition(width / 2, 10);
    table->addChild(plate);
    auto number = engine::Label::createWithTTF("", "fonts/round_body.ttf", kNumberFontSize);
    number->setTextColor(kNumberColour);
    number->setTag(kNumberTag);
    number->setPosition(width / 2, 12);
    table->addChild(number);
    auto wait = engine::Sprite::create(kWaitFlagImage);
    wait->setTag(kWaitFlagTag);
    wait->setPosition(width / 2, 98);
    table->addChild(wait);
    return {table, std::move(chairs)};
}

} // namespace game201
