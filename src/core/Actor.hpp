// Anything that lives in a scene's world: moved by the scene and updated each step, drawn each frame.
#pragma once

#include "core/CommandListener.hpp"
#include "engine/types.hpp"

class Actor : public CommandListener {
public:
    engine::Vector2 position;  ///< where the actor is, in world pixels
    engine::Vector2 velocity;  ///< pixels per step, added to position by the scene

    // Called after the scene has moved the actor; onGround: it rests on the ground line.
    // The result is not read by anyone; actors return true.
    virtual bool update(bool onGround);
    // Draws the actor; the default shows a reminder text centred on the position.
    virtual void draw();
    // The box the ground test uses; the default is the empty box at the position.
    virtual engine::Rectangle getBounds();
};
