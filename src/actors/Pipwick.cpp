// The player character's loading, commands, animation and drawing.
#include "actors/Pipwick.hpp"

#include "core/GameFiles.hpp"
#include "engine/engine.hpp"

namespace {

// In the data folder.
constexpr const char* kSheetFile = "pipwick.png";
constexpr const char* kFootstepFile = "footstep-grass-A.mp3";
constexpr const char* kLandingFile = "footstep-grass-B.mp3";

constexpr std::uint32_t kFrameCount = 6;  // frames side by side in the sheet
constexpr std::uint32_t kFrameDelay = 5;  // six updates per animation step: ten steps a second
constexpr float kJumpSpeed = 20.0f;
constexpr float kWalkSpeed = 10.0f;

constexpr std::uint32_t kFirstFootfallFrame = 1;   // the walk cycle's two footfalls
constexpr std::uint32_t kSecondFootfallFrame = 4;
constexpr std::uint32_t kRisingFrame = 3;          // shown in the air on the way up
constexpr std::uint32_t kFallingFrame = 4;         // shown in the air on the way down

}  // namespace

Pipwick::Pipwick()
    : texture(dataFile(kSheetFile)),
      footstepA(dataFile(kFootstepFile)),
      footstepB(dataFile(kLandingFile)),
      frameCount(kFrameCount),
      frameWidth(texture.width() / static_cast<std::int32_t>(kFrameCount)),
      frameDelay(kFrameDelay),
      frameCounter(0),
      currentFrame(0),
      sourceRect{0.0f, 0.0f, static_cast<float>(frameWidth), static_cast<float>(texture.height())},
      jumpSpeed(kJumpSpeed),
      walkSpeed(kWalkSpeed),
      onGround(true) {}

void Pipwick::onUp() {
    if (onGround) {
        velocity.y = -jumpSpeed;
    }
}

void Pipwick::onLeft() {
    if (!onGround) {
        return;
    }
    velocity.x = -walkSpeed;
    if (sourceRect.width > 0.0f) {
        sourceRect.width = -sourceRect.width;
    }
}

void Pipwick::onRight() {
    if (!onGround) {
        return;
    }
    velocity.x = walkSpeed;
    if (sourceRect.width < 0.0f) {
        sourceRect.width = -sourceRect.width;
    }
}

void Pipwick::onDown() {}

void Pipwick::onIdle() {
    if (onGround) {
        velocity.x = 0.0f;
    }
}

void Pipwick::onAction() {}

bool Pipwick::update(bool onGroundNow) {
    // Read before anything changes: a still character keeps the frame it shows.
    const bool still = velocity.x == 0.0f && velocity.y == 0.0f;

    if (onGroundNow && !onGround) {
        footstepB.play();
    }
    onGround = onGroundNow;

    ++frameCounter;
    if (frameCounter <= frameDelay) {
        return true;
    }
    frameCounter = 0;
    if (still) {
        return true;
    }

    if (onGround) {
        currentFrame = (currentFrame + 1) % frameCount;
        if (currentFrame == kFirstFootfallFrame || currentFrame == kSecondFootfallFrame) {
            footstepA.play();
        }
    } else {
        currentFrame = velocity.y < 0.0f ? kRisingFrame : kFallingFrame;
    }
    sourceRect.x = static_cast<float>(currentFrame) * static_cast<float>(frameWidth);
    return true;
}

void Pipwick::draw() {
    engine::drawTextureRec(texture, sourceRect, anchor(), engine::WHITE);
}

engine::Rectangle Pipwick::getBounds() {
    const engine::Vector2 topLeft = anchor();
    return {topLeft.x, topLeft.y, static_cast<float>(frameWidth), static_cast<float>(texture.height())};
}

engine::Vector2 Pipwick::anchor() const {
    return {position.x - static_cast<float>(frameWidth / 2),
            position.y - static_cast<float>(texture.height())};
}
