// State shared between the engine's own .cpp files. Not part of the public API.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "engine/types.hpp"

namespace engine::detail {

SDL_Window* sdlWindow();      ///< the open window, or null
SDL_Renderer* sdlRenderer();  ///< its renderer, or null
bool isSoftwareRenderer();    ///< the renderer is SDL's software one, drawing on the CPU
/// The layout of the window's pixels that drawing ends in: the software renderer's window surface
/// (in a browser it differs from what SDL_GetWindowPixelFormat says), else the window's own.
Uint32 windowPixelFormat();
bool rendererTakes(Uint32 format);  ///< the renderer makes textures in this pixel layout
void requestClose();          ///< makes windowShouldClose() answer true (close button, exit key)
int exitKey();                ///< the key set by setExitKey; 0 when none

// The frame (window.cpp): the game draws at one size, whatever the window's, and captures are
// taken of it, pixel for pixel.
SDL_Point frameSize();                                         ///< the frame's width and height
bool readFramePixels(Uint32 format, void* pixels, int pitch);  ///< copies the whole frame drawn so far
Vector2 windowToFrame(Vector2 point);                          ///< a window position (as SDL reports it) in frame pixels
void toggleFullscreen();                                       ///< desktop full screen on or off

// The transform that drawing applies: identity outside beginMode2D/endMode2D.
Vector2 toScreen(Vector2 world);     ///< applies the active camera (identity when none)

// An SDL surface that frees itself.
struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }  ///< SDL_FreeSurface
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;  ///< owns one SDL surface

// Input bookkeeping, fed by pollEvents (input.cpp).
void resetFrameInput();              ///< forgets this frame's presses and releases
void handleInputEvent(const SDL_Event& event);  ///< updates key, mouse and gamepad state
void closeAllGamepads();             ///< on window close
void forgetHeldInput();              ///< on window close: no key or mouse button stays held
enum class CaptureKey { None, Screenshot, Recording };  ///< what F12 asks for
CaptureKey captureKeyPressed();      ///< this frame's F12: with Control (as its event reported it) a recording

// Capture (capture.cpp), run by endDrawing before presenting.
void handleCaptureKeys();            ///< F12: screenshot; Control+F12: start/stop the GIF
void recordFrameIfRecording();       ///< appends the frame about to be shown to the GIF
void finishRecording();              ///< closes a GIF still open (window closing)
/// Gives a written capture to the player: in a browser as a download of the file (which lives in
/// the page's memory); on the desktop it already is in the working directory, so nothing to do.
void handOverCapture(const std::string& path, const char* mimeType);

// Text (text.cpp): glyph caches are tied to the renderer.
void releaseTextCache();             ///< before the renderer goes

}  // namespace engine::detail
