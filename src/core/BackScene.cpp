// The one factory for the scene that the back command returns to.
#include "core/BackScene.hpp"

#include <stdexcept>
#include <utility>

namespace {
SceneFactory& backSceneFactory() {
    static SceneFactory factory;
    return factory;
}
}  // namespace

void setBackSceneFactory(SceneFactory makeScene) { backSceneFactory() = std::move(makeScene); }

std::shared_ptr<Scene> makeBackScene() {
    const SceneFactory& factory = backSceneFactory();
    if (!factory) throw std::logic_error("No scene to go back to has been set.");
    return factory();
}
