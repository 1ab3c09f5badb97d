// The title screen's layout and what its buttons and keys do.
#include "scenes/MainMenuScene.hpp"

#include <initializer_list>

#include "engine/engine.hpp"
#include "gui/button.hpp"
#include "scenes/PipwickScene.hpp"

namespace {
constexpr const char* kTitle = "Pipwick";
constexpr float kTitleSize = 160.0f;
constexpr float kTitleSpacing = 10.0f;
constexpr int kButtonTextSize = 40;
constexpr float kButtonWidth = 280.0f;
constexpr float kButtonHeight = 70.0f;
// Less kButtonHeight this leaves a 10 pixel gap; a step below 70 would make the buttons overlap
// and let one release click both.
constexpr float kButtonStep = 80.0f;  // top of one button to the top of the next

// The title centred horizontally, its middle a quarter of the way down.
void drawTitle(int width, int height) {
    const engine::Font font = engine::defaultFont();
    const engine::Vector2 size = engine::measureText(font, kTitle, kTitleSize, kTitleSpacing);
    const engine::Vector2 position{
        static_cast<float>(static_cast<int>((static_cast<float>(width) - size.x) * 0.5f)),
        static_cast<float>(static_cast<int>(static_cast<float>(height / 4) - size.y * 0.5f))};
    engine::drawTextEx(font, kTitle, position, kTitleSize, kTitleSpacing, engine::RED);
}
constexpr int kGamepad = 0;  // the one gamepad the game reads

bool menuKeyPressed(std::initializer_list<int> keys, int gamepadButton) {
    for (int key : keys) {
        if (engine::isKeyPressed(key)) return true;
    }
    return engine::isGamepadButtonPressed(kGamepad, gamepadButton);
}

}  // namespace

// Only records the wish, as the "Quit" button does; shouldQuit() passes it on.
void MainMenuScene::onBack() { quitRequested = true; }

// Down and Up move the focus between the two buttons, once a press; the first press only shows
// it, on Start Game. Return, Space or the pad's south button press the focused button.
void MainMenuScene::followMenuKeys() {
    const bool down = menuKeyPressed({engine::KEY_DOWN, engine::KEY_S}, engine::GAMEPAD_BUTTON_LEFT_FACE_DOWN);
    const bool up = menuKeyPressed({engine::KEY_UP, engine::KEY_W}, engine::GAMEPAD_BUTTON_LEFT_FACE_UP);
    if (down || up) {
        if (focusShown_) focus_ = down ? Focus::Quit : Focus::StartGame;
        focusShown_ = true;
    }
    if (menuKeyPressed({engine::KEY_ENTER, engine::KEY_SPACE}, engine::GAMEPAD_BUTTON_RIGHT_FACE_DOWN)) {
        (focus_ == Focus::StartGame ? startRequested : quitRequested) = true;
    }
}

std::shared_ptr<Scene> MainMenuScene::update() {
    followMenuKeys();
    if (startRequested) return std::make_shared<PipwickScene>();
    return nullptr;
}

bool MainMenuScene::shouldQuit() { return quitRequested; }

void MainMenuScene::draw() {
    const int width = engine::screenWidth();
    const int height = engine::screenHeight();
    const float x = static_cast<float>((width - static_cast<int>(kButtonWidth)) / 2);
    const float y = static_cast<float>(height / 2);
    const engine::Rectangle start{x, y, kButtonWidth, kButtonHeight};
    const engine::Rectangle quit{x, y + kButtonStep, kButtonWidth, kButtonHeight};
    Scene::draw();
    drawTitle(width, height);
    gui::setStyle(gui::BUTTON, gui::TEXT_ALIGNMENT, gui::TEXT_ALIGN_CENTER);
    gui::setStyle(gui::DEFAULT, gui::TEXT_SIZE, kButtonTextSize);
    if (gui::button(start, "Start Game", focusShown_ && focus_ == Focus::StartGame)) startRequested = true;
    if (gui::button(quit, "Quit", focusShown_ && focus_ == Focus::Quit)) quitRequested = true;
}
