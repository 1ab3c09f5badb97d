// A short sound effect held in memory, played on a channel of its own.
#pragma once

#include <string>

struct Mix_Chunk;

namespace engine {

// A decoded sound (MP3, OGG or WAV). Playing it again while it plays restarts it.
class Sound {
public:
    /// decodes the file; throws EngineError "Failed to load Sound from file: %s"
    explicit Sound(const std::string& file);
    ~Sound();                                  ///< stops it and frees its samples
    Sound(Sound&& other) noexcept;             ///< takes over the other's samples
    Sound& operator=(Sound&& other) noexcept;  ///< frees own samples, takes the other's
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    void play();                                    ///< starts from the beginning, cutting itself off if still playing
    int playCount() const { return playCount_; }    ///< how often play() was called since loading
    float durationSeconds() const;                  ///< length of the sound

    static int liveCount();  ///< how many sounds exist right now (leak checks)

private:
    Mix_Chunk* chunk_ = nullptr;  ///< the decoded samples; null once moved from
    int channel_ = -1;            ///< the mixer channel this sound alone plays on
    int playCount_ = 0;           ///< calls to play() so far
    std::string file_;            ///< the file it came from, for the log
};

}  // namespace engine
