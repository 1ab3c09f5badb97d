// The scene's physics step, command forwarding, drawing and the way back.
#include "core/Scene.hpp"

#include "core/BackScene.hpp"
#include "core/TrackingCamera2D.hpp"
#include "engine/engine.hpp"

namespace {
// The ground line sits three quarters down the window.
int defaultGroundLevel() { return engine::screenHeight() * 3 / 4; }
}  // namespace

Scene::Scene() : groundLevel(defaultGroundLevel()) {}

Scene::~Scene() {
    // Only this class's clear: a derived scene is already gone by now.
    Scene::clear();
}

void Scene::onUp() { if (player) player->onUp(); }
void Scene::onLeft() { if (player) player->onLeft(); }
void Scene::onRight() { if (player) player->onRight(); }
void Scene::onDown() { if (player) player->onDown(); }
void Scene::onIdle() { if (player) player->onIdle(); }
void Scene::onAction() { if (player) player->onAction(); }
void Scene::onBack() { backRequested = true; }

void Scene::clear() {
    player.reset();
    actors.clear();
}

engine::Vector2 Scene::getWorldSize() {
    return {static_cast<float>(engine::screenWidth()), static_cast<float>(engine::screenHeight())};
}

std::shared_ptr<Scene> Scene::update() {
    const float ground = static_cast<float>(groundLevel);
    for (const auto& actor : actors) {
        actor->position.x += actor->velocity.x;
        actor->position.y += actor->velocity.y;
        const engine::Rectangle bounds = actor->getBounds();
        const float gap = ground - (bounds.y + bounds.height);
        const bool onGround = gap <= 0.0f;
        if (onGround) {
            actor->position.y += gap;  // lift it by the overshoot so it rests on the line
            actor->velocity.y = 0.0f;
        } else {
            actor->velocity.y += gravity;
        }
        actor->update(onGround);
    }
    if (camera) camera->update(false);

    if (backRequested) {
        backRequested = false;
        return makeBackScene();
    }
    return nullptr;
}

void Scene::draw() {
    if (camera) engine::beginMode2D(*camera);
    engine::clearBackground(engine::RAYWHITE);
    drawActors();
    if (camera) engine::endMode2D();
}

void Scene::drawActors() {
    for (const auto& actor : actors) actor->draw();
}
