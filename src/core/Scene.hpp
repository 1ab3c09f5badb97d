// Base of every screen of the game: owns a world of actors, steps its physics, draws it.
#pragma once

#include <list>
#include <memory>

#include "core/Actor.hpp"
#include "engine/types.hpp"

class TrackingCamera2D;

class Scene : public CommandListener {
public:
    std::shared_ptr<TrackingCamera2D> camera;  ///< view to draw through; empty means screen coordinates
    std::shared_ptr<Actor> player;             ///< receives the forwarded commands
    std::list<std::shared_ptr<Actor>> actors;  ///< stepped, updated and drawn in this order
    int groundLevel;                           ///< world y of the ground line
    float gravity = 1.0f;                      ///< added to an airborne actor's velocity.y each step
    bool backRequested = false;                ///< set by onBack, consumed by the next update

    Scene();            ///< ground line three quarters down the window
    ~Scene() override;  ///< clears the actors, then releases the camera

    void onUp() override;      ///< forwarded to the player
    void onLeft() override;    ///< forwarded to the player
    void onRight() override;   ///< forwarded to the player
    void onDown() override;    ///< forwarded to the player
    void onIdle() override;    ///< forwarded to the player
    void onAction() override;  ///< forwarded to the player
    void onBack() override;    ///< asks to return to the main menu

    virtual void init() {}                      ///< loads the scene's world; called once when it becomes current
    virtual void clear();                       ///< drops the player and every actor; keeps the camera
    virtual engine::Vector2 getWorldSize();     ///< the screen size, unless a scene knows better
    virtual void start() {}                     ///< called once, after init
    virtual std::shared_ptr<Scene> update();    ///< physics step; returns the next scene or empty
    virtual bool shouldQuit() { return false; } ///< true ends the program
    virtual void draw();                        ///< clears the frame and draws the actors through the camera

protected:
    void drawActors();  ///< draws every actor, front to back of the list
};
