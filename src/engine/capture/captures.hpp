// Captures of the frame: F12 saves a PNG screenshot, Control+F12 starts and stops a GIF recording.
#pragma once

#include <memory>

#include "engine/input/input_state.hpp"

namespace engine::detail {

class GifRecording;

// The captures asked for by the player, taken of the frame drawn so far. Nothing here throws:
// a capture that cannot be made is logged, and the game goes on.
class Captures {
public:
    Captures();
    ~Captures();  ///< a recording still running is finished from the frames already taken
    Captures(const Captures&) = delete;
    Captures& operator=(const Captures&) = delete;

    /// acts on this frame's capture key, then adds the frame to a running recording
    void takeFrame(CaptureKey key, float frameSeconds) noexcept;

private:
    void toggleRecording();
    void startRecording();
    void record(float frameSeconds);
    void finishRecording() noexcept;

    std::unique_ptr<GifRecording> recording_;  ///< the GIF being recorded, if any
};

}  // namespace engine::detail
