// The player character: a six-frame sprite that walks, jumps under the scene's gravity,
// plays a footstep on its footfall frames and a heavier one when it lands.
#pragma once

#include <cstdint>

#include "core/Actor.hpp"
#include "engine/sound.hpp"
#include "engine/texture.hpp"
#include "engine/types.hpp"

// position is the bottom centre of the drawn frame. The members are declared in load order,
// so destruction releases footstepB, footstepA, then texture, and a failed load releases
// whatever was loaded before it.
class Pipwick : public Actor {
public:
    engine::Texture texture;       ///< the sprite sheet: frameCount equal frames in one row, facing right
    engine::Sound footstepA;       ///< played when the walk reaches a footfall frame (1 or 4)
    engine::Sound footstepB;       ///< played on landing
    std::uint32_t frameCount;      ///< frames in the sheet
    std::int32_t frameWidth;       ///< width of one frame in pixels (sheet width / frameCount, truncated)
    std::uint32_t frameDelay;      ///< the animation steps once every frameDelay + 1 updates
    std::uint32_t frameCounter;    ///< updates since the last animation step
    std::uint32_t currentFrame;    ///< index of the frame shown
    engine::Rectangle sourceRect;  ///< part of the sheet drawn; negative width faces left (mirrored)
    float jumpSpeed;               ///< upward speed given at take-off, pixels per step
    float walkSpeed;               ///< horizontal walking speed, pixels per step
    bool onGround;                 ///< the ground flag the latest update received

    Pipwick();  ///< loads the sheet and both sounds; throws engine::EngineError naming the file that failed

    void onUp() override;     ///< on the ground: take off
    void onLeft() override;   ///< on the ground: walk left, facing left
    void onRight() override;  ///< on the ground: walk right, facing right
    void onDown() override;   ///< ignored
    void onIdle() override;   ///< on the ground: stop walking
    void onAction() override; ///< ignored

    bool update(bool onGroundNow) override;  ///< landing sound, animation step and footsteps; returns true
    void draw() override;                    ///< the current frame with its bottom centre at position
    engine::Rectangle getBounds() override;  ///< one frame's box, its bottom edge at position.y

private:
    engine::Vector2 anchor() const;  ///< top-left corner of the drawn frame
};
