// The engine layer on SDL2: window, frame pacing, input, drawing, text and sound.
// This page is the whole public API; each group is implemented in a .cpp of its own name. The
// open Window owns all the state behind it.
#pragma once

#include <span>
#include <string>

#include "engine/camera.hpp"
#include "engine/error.hpp"
#include "engine/render_target.hpp"
#include "engine/sound.hpp"
#include "engine/texture.hpp"
#include "engine/types.hpp"
#include "engine/window.hpp"

namespace engine {

// ---- Window and frame (window.cpp) ---------------------------------------------------
// Draw every frame whole: what is drawn into the frame is recorded, and the frame's end draws
// only where it differs from the last frame (frame_keeping.cpp).
bool isWindowReady();          ///< a Window is open
bool windowShouldClose();      ///< the close button was used, or the exit key went down
bool isWindowShown();          ///< open, and neither minimized nor hidden: frames drawn now are seen
void setExitKey(int key);      ///< key that requests closing; 0 means none, 256 is Escape
void setTargetFps(int fps);    ///< the rate of the game's steps, which endDrawing paces to; 0 means unpaced
float frameTime();             ///< duration of the last whole frame, in seconds
/// the game's steps due now, in real time at the target rate: 0 for a frame that comes before the
/// next is due, at most 5 after a stall (the rest of its time is dropped); unpaced, 1 a frame
int takeDueSteps();
float stepTime();              ///< the game time one step stands for, in seconds: 1/target rate (unpaced: frameTime)
float frameGameTime();         ///< the game time the frame being drawn stands for: its steps times stepTime
int screenWidth();             ///< width of the frame drawn, in pixels, as opened (it is scaled to the window)
int screenHeight();            ///< height of the frame drawn, in pixels
void beginDrawing();           ///< starts a frame
void endDrawing();             ///< draws what changed, scales it in, waits, presents (unless hidden), polls events

// ---- Events (events.cpp) ---------------------------------------------------------------
void pollEvents();             ///< reads SDL's event queue into the input state (endDrawing calls it)
/// reads what has come since into the input state, before each step: a key press counts for one
/// step, while the frame's clicks and isKeyPressedInFrame stay for its drawing
void beginStep();

// ---- Audio (audio.cpp) ------------------------------------------------------------------
bool isAudioDeviceReady();     ///< an AudioDevice is open

// ---- Keyboard, mouse and gamepads (input.cpp) -------------------------------------------
// Keys are addressed by these codes and read by physical position.
enum Key : int {
    KEY_NULL = 0,
    KEY_SPACE = 32,
    KEY_A = 65, KEY_D = 68, KEY_S = 83, KEY_W = 87,
    KEY_ESCAPE = 256, KEY_ENTER = 257,
    KEY_RIGHT = 262, KEY_LEFT = 263, KEY_DOWN = 264, KEY_UP = 265,
    KEY_F12 = 301,
    KEY_LEFT_CONTROL = 341, KEY_RIGHT_CONTROL = 345,
};
// Gamepad buttons, by the numbers the game uses.
enum GamepadButton : int {
    GAMEPAD_BUTTON_LEFT_FACE_UP = 1,
    GAMEPAD_BUTTON_LEFT_FACE_RIGHT = 2,
    GAMEPAD_BUTTON_LEFT_FACE_DOWN = 3,
    GAMEPAD_BUTTON_LEFT_FACE_LEFT = 4,
    GAMEPAD_BUTTON_RIGHT_FACE_DOWN = 7,  ///< the south face button (A on an Xbox pad, cross on a PlayStation one)
    GAMEPAD_BUTTON_LEFT_TRIGGER_1 = 9,
    GAMEPAD_BUTTON_RIGHT_TRIGGER_1 = 11,
    GAMEPAD_BUTTON_LEFT_THUMB = 16,
};
bool isKeyDown(int key);                          ///< the key is held now
/// the key went down since this step began (repeats ignored); outside the game's steps, in this frame's events
bool isKeyPressed(int key);
bool isKeyPressedInFrame(int key);                ///< went down in this frame's events, in whichever of its steps
bool isKeyPressedWithControl(int key);            ///< went down this frame while Control was held, as its event says
bool isGamepadAvailable(int gamepad);             ///< a controller is connected in slot `gamepad`
bool isGamepadButtonDown(int gamepad, int button);  ///< false for a missing gamepad or unknown button
bool isGamepadButtonPressed(int gamepad, int button);  ///< went down since this step began, as isKeyPressed
Vector2 mousePosition();                          ///< pointer position in frame pixels, whatever the window's size
bool isMouseLeftDown();                           ///< left button held now
std::span<const Vector2> mouseReleases();  ///< where the left button came up in this frame's events, in order

// ---- Drawing (draw.cpp) -----------------------------------------------------------------
void clearBackground(Color color);                ///< fills the whole frame, whatever the camera
void beginMode2D(const Camera2D& camera);         ///< everything drawn until endMode2D goes through the camera
void endMode2D();                                 ///< back to screen coordinates
void drawRectangle(Rectangle rect, Color color);  ///< filled rectangle (through the camera when active)
void drawRectangleLines(Rectangle rect, float thickness, Color color);  ///< outline drawn inside rect
void drawTextureRec(const Texture& texture, Rectangle source, Vector2 position,
                    Color tint);  ///< part of a texture; negative source width mirrors
void drawTextureV(const Texture& texture, Vector2 position, Color tint);  ///< whole texture at its top-left corner
void drawTextureTiled(const Texture& texture, Rectangle source, Rectangle dest, Vector2 origin,
                      float rotation, float scale, Color tint);  ///< fills dest, repeating the texture from source
bool readPixels(int x, int y, int width, int height, void* rgba);  ///< copies drawn pixels (RGBA8) before present
bool readPixelsRgb(int x, int y, int width, int height, void* rgb);  ///< the same as 8-bit RGB, 3 bytes a pixel

// ---- Text (text.cpp) -------------------------------------------------------------------
// A typeface; the default is DejaVu Sans, built into the program or read from the system's fonts.
struct Font {
    const unsigned char* data = nullptr;  ///< TrueType bytes
    unsigned long size = 0;               ///< byte count
};
Font defaultFont();                                                                  ///< DejaVu Sans (default_font.cpp)
Vector2 measureText(Font font, const std::string& text, float size,
                    float spacing);  ///< height = size; width = advances + spacing between glyphs
void drawText(const std::string& text, int x, int y, int size, Color color);         ///< default font, spacing size/10
float textWidth(const std::string& text, int size);                                  ///< the width drawText gives text
void drawTextEx(Font font, const std::string& text, Vector2 position, float size, float spacing,
                Color color);  ///< top-left at position
void drawTextPro(Font font, const std::string& text, Vector2 position, Vector2 origin, float rotation,
                 float size, float spacing, Color color);  ///< origin of the text lands on position, turned about it

// ---- Helpers (format.cpp) --------------------------------------------------------------
std::string textFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));  ///< printf, at most 1023 chars
/// the folder a file is in: "Data/Level 1.tmj" -> "./Data", "map.tmj" -> "./", "/a/b/c" -> "/a/b"
std::string directoryPath(const std::string& path);

// ---- Log (log.cpp) ----------------------------------------------------------------------
// What the game tells a player or a designer goes to stdout, one line for each thing worth
// knowing; what went wrong goes to stderr, so that a tool that counts stderr's lines as errors
// (an editor running the game) sees only real ones.
void logInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));     ///< "INFO: ..." line on stdout
void logWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));  ///< "WARNING: ..." line on stderr
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));    ///< "ERROR: ..." line on stderr
/// "INFO: ..." on stdout only when PIPWICK_LOG=all: each picture and sound loaded and released
void logDetail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- Message box (message_box.cpp) -----------------------------------------------------
bool showErrorBox(const std::string& title,
                  const std::string& text);  ///< a desktop error box, no Window needed; waits until it is closed; false
                                             ///< when none can be shown

}  // namespace engine
