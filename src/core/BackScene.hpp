// Where the back command leads: the top layer names the scene, so core knows no concrete scene.
#pragma once

#include <functional>
#include <memory>

class Scene;

using SceneFactory = std::function<std::shared_ptr<Scene>()>;  ///< makes a new scene each call

// Sets the factory that makeBackScene calls, replacing any earlier one; done once at start-up.
void setBackSceneFactory(SceneFactory makeScene);

// A new scene to go back to, from the factory set last; throws std::logic_error when none is set.
std::shared_ptr<Scene> makeBackScene();
