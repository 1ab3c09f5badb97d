// The audio output device, opened through SDL_mixer with MP3 and OGG decoding.
#include <SDL.h>
#include <SDL_mixer.h>

#include <string>

#include "engine/engine.hpp"

namespace engine {
namespace {

constexpr int kSampleRate = 44100;
constexpr int kOutputChannels = 2;        // stereo
constexpr int kChunkSamples = 1024;       // about 23 ms of latency at 44.1 kHz
constexpr int kDecoders = MIX_INIT_MP3 | MIX_INIT_OGG;

// Why no device could be opened, and what a player without a sound device can do about it.
EngineError noDevice(const char* reason) {
    return EngineError("Failed to initialize AudioDevice",
                       textFormat("%s; to play without sound, start the game with SDL_AUDIODRIVER=dummy", reason));
}

// One device at a time; sounds ask whether it is there.
bool& deviceOpen() {
    static bool open = false;
    return open;
}

}  // namespace

AudioDevice::AudioDevice() {
    if (deviceOpen()) throw EngineError("Failed to initialize AudioDevice", "the audio device is already open");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw noDevice(SDL_GetError());
    const int decoders = Mix_Init(kDecoders);
    if ((decoders & kDecoders) != kDecoders) logWarning("AUDIO: Some decoders are missing: %s", Mix_GetError());
    if (Mix_OpenAudio(kSampleRate, MIX_DEFAULT_FORMAT, kOutputChannels, kChunkSamples) != 0) {
        const std::string reason = Mix_GetError();
        logWarning("AUDIO: Could not open the device: %s", reason.c_str());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw noDevice(reason.c_str());
    }
    deviceOpen() = true;
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0) {
        logInfo("AUDIO: Device opened: driver %s; its format is not known: %s", SDL_GetCurrentAudioDriver(),
                Mix_GetError());
        return;
    }
    logInfo("AUDIO: Device opened: driver %s, %d Hz, %d channels", SDL_GetCurrentAudioDriver(),
            frequency, channels);
}

AudioDevice::~AudioDevice() {
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    deviceOpen() = false;
    logInfo("AUDIO: Device closed");
}

bool isAudioDeviceReady() { return deviceOpen(); }

}  // namespace engine
