// Anything that lives in a scene's world: moved by the scene, updated and drawn each frame.
#pragma once

#include <optional>

#include "core/CommandListener.hpp"
#include "engine/types.hpp"

class Actor : public CommandListener {
public:
    // What an actor's picture is made of: drawn again with the same look, it gives the same pixels.
    struct Look {
        const void* picture = nullptr;  ///< the texture drawn
        engine::Rectangle source;       ///< the part of it drawn; a negative width mirrors
        engine::Vector2 at;             ///< where its top-left corner lands in the world
        bool operator==(const Look& other) const = default;  ///< the same picture in the same place
    };

    engine::Vector2 position;  ///< where the actor is, in world pixels
    engine::Vector2 velocity;  ///< pixels per frame, added to position by the scene

    // Called after the scene has moved the actor; onGround: it rests on the ground line.
    // The result is not read by anyone; actors return true.
    virtual bool update(bool onGround);
    // Draws the actor; the default shows a reminder text centred on the position.
    virtual void draw();
    // The box the ground test uses; the default is the empty box at the position.
    virtual engine::Rectangle getBounds();
    // How it looks now, so that a frame that would look the same can be shown again instead of
    // drawn; none (the default) when it cannot tell, and it is then drawn every frame.
    virtual std::optional<Look> look() const;
};
