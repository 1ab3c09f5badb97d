// Loading a scene's tile map and drawing it behind the actors.
#include "scenes/TileMap2DScene.hpp"

#include <algorithm>
#include <cmath>

#include "core/TrackingCamera2D.hpp"
#include "engine/engine.hpp"

TileMap2DScene::TileMap2DScene() = default;

TileMap2DScene::TileMap2DScene(const std::string& path) : tileMap(std::make_shared<TileMap2D>(path)) {}

TileMap2DScene::~TileMap2DScene() {
    tileMap.reset();  // the map goes before the scene's actors and camera
}

engine::Vector2 TileMap2DScene::getWorldSize() {
    return tileMap ? tileMap->getSize() : Scene::getWorldSize();
}

std::shared_ptr<Scene> TileMap2DScene::update() {
    const float frameTime = engine::frameTime();
    if (tileMap) tileMap->update(frameTime);
    return Scene::update();
}

void TileMap2DScene::draw() {
    if (tileMap) {
        // The map gets a copy of the view only; without a camera, the all-zero default one.
        // It stands still far more often than not, so it is drawn from its cached picture.
        const TrackingCamera2D view(camera ? *camera : defaultCamera);
        std::vector<std::optional<Actor::Look>> looks;
        looks.reserve(actors.size());
        for (const auto& actor : actors) looks.push_back(actor->look());
        const auto known = [](const auto& all) {
            return std::all_of(all.begin(), all.end(), [](const auto& look) { return look.has_value(); });
        };
        // With the map's picture as it was and every actor's look known now and then, the last
        // frame is shown again, with only the actors that changed drawn anew over it.
        if (known(looks) && known(drawnLooks) && looks.size() == drawnLooks.size() &&
            tileMap->backdropIsCurrent(view, camera.get(), engine::WHITE, engine::RAYWHITE) &&
            engine::keepLastFrame()) {
            if (looks != drawnLooks) redrawChangedActors(looks);
            drawnLooks = std::move(looks);
            return;
        }
        drawnLooks = std::move(looks);
        tileMap->drawBackdrop(view, camera.get(), engine::WHITE, engine::RAYWHITE);
    } else {
        engine::clearBackground(engine::RAYWHITE);
    }
    if (camera) engine::beginMode2D(*camera);
    drawActors();
    if (camera) engine::endMode2D();
}

engine::Rectangle TileMap2DScene::screenBoxOf(const Actor::Look& look) const {
    const engine::Vector2 size{std::fabs(look.source.width), std::fabs(look.source.height)};
    const engine::Vector2 corners[] = {look.at, look.at + engine::Vector2{size.x, 0.0f}, look.at + size,
                                       look.at + engine::Vector2{0.0f, size.y}};
    float left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (const engine::Vector2 corner : corners) {
        const engine::Vector2 onScreen = camera ? engine::worldToScreen(corner, *camera) : corner;
        left = std::min(left, onScreen.x), right = std::max(right, onScreen.x);
        top = std::min(top, onScreen.y), bottom = std::max(bottom, onScreen.y);
    }
    // Whole pixels, one more on each side for the rasteriser's rounding, within the frame.
    const float width = static_cast<float>(engine::screenWidth());
    const float height = static_cast<float>(engine::screenHeight());
    left = std::clamp(std::floor(left) - 1.0f, 0.0f, width);
    top = std::clamp(std::floor(top) - 1.0f, 0.0f, height);
    right = std::clamp(std::ceil(right) + 1.0f, 0.0f, width);
    bottom = std::clamp(std::ceil(bottom) + 1.0f, 0.0f, height);
    return {left, top, right - left, bottom - top};
}

void TileMap2DScene::redrawChangedActors(const std::vector<std::optional<Actor::Look>>& looks) {
    const auto overlap = [](const engine::Rectangle& a, const engine::Rectangle& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    // What changed is cleared back to the map where it was and is drawn where it is now; an actor
    // that reaches into a cleared box is cleared and drawn whole as well, so that no actor is
    // ever drawn over itself.
    std::vector<engine::Rectangle> boxes;
    boxes.reserve(looks.size());
    for (const auto& look : looks) boxes.push_back(screenBoxOf(*look));
    std::vector<engine::Rectangle> cleared;
    std::vector<bool> redrawn(looks.size(), false);
    for (std::size_t i = 0; i < looks.size(); ++i) {
        if (looks[i] == drawnLooks[i]) continue;
        redrawn[i] = true;
        cleared.push_back(screenBoxOf(*drawnLooks[i]));
        cleared.push_back(boxes[i]);
    }
    for (bool grown = true; grown;) {
        grown = false;
        for (std::size_t i = 0; i < looks.size(); ++i) {
            const engine::Rectangle& box = boxes[i];
            if (redrawn[i] ||
                std::none_of(cleared.begin(), cleared.end(), [&](const auto& c) { return overlap(c, box); })) {
                continue;
            }
            redrawn[i] = grown = true;
            cleared.push_back(box);
        }
    }
    for (const engine::Rectangle& box : cleared) tileMap->drawBackdropPart(box);
    if (camera) engine::beginMode2D(*camera);
    auto actor = actors.begin();
    for (std::size_t i = 0; i < looks.size(); ++i, ++actor) {
        if (redrawn[i]) (*actor)->draw();
    }
    if (camera) engine::endMode2D();
}
