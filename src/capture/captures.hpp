// The player's captures of the frame: F12 saves a PNG screenshot, Control+F12 starts and stops a
// GIF recording.
#pragma once

#include <memory>

namespace capture {

namespace detail {
class GifRecording;
}

// The captures asked for by the player, taken of the frame drawn so far, through what the engine
// offers every game: the capture keys, the frame time and the frame's pixels. Nothing here
// throws: a capture that cannot be made is logged, and the game goes on. Files go to the working
// directory (in a browser they are then offered as downloads) and never replace an earlier one.
class Captures {
public:
    Captures();   ///< nothing recorded yet
    ~Captures();  ///< a recording still running is finished from the frames already taken
    Captures(const Captures&) = delete;
    Captures& operator=(const Captures&) = delete;

    /// Acts on this frame's capture key, then adds the frame to a running recording; call once the
    /// frame is drawn, before engine::endDrawing. Nothing while the window is hidden.
    void takeFrame() noexcept;

private:
    void toggleRecording();
    void startRecording();
    void record(float frameSeconds);
    void finishRecording() noexcept;

    std::unique_ptr<detail::GifRecording> recording_;  ///< the GIF being recorded, if any
};

}  // namespace capture
