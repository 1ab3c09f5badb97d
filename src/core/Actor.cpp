// An actor's defaults: a reminder text where it stands, and an empty box for the ground test.
#include "core/Actor.hpp"

#include "engine/engine.hpp"

namespace {
constexpr const char* kReminderText = "Override Actor::draw()";
constexpr float kReminderSize = 20.0f;
constexpr float kReminderSpacing = 1.0f;
}  // namespace

bool Actor::update(bool /*onGround*/) { return true; }

void Actor::draw() {
    // An actor without a picture of its own says so, centred where it stands.
    const engine::Font font = engine::defaultFont();
    const engine::Vector2 size = engine::measureText(font, kReminderText, kReminderSize, kReminderSpacing);
    const engine::Vector2 origin{size.x / 2.0f, size.y / 2.0f};
    engine::drawTextPro(font, kReminderText, position, origin, 0.0f, kReminderSize, kReminderSpacing, engine::RED);
}

engine::Rectangle Actor::getBounds() { return {position.x, position.y, 0.0f, 0.0f}; }
