// Sound effects over SDL_mixer: each sound plays on a mixer channel of its own.
#include "engine/sound.hpp"

#include <SDL_mixer.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <utility>

#include "engine/engine.hpp"
#include "files/input_file.hpp"

namespace engine {
namespace {

// The sounds that hold samples now, and the mixer channels they hold: sounds may outlive the
// audio device, so these belong to no device.
struct LivingSounds {
    int count = 0;
    std::set<int> channels;
};

LivingSounds& livingSounds() {
    static LivingSounds sounds;
    return sounds;
}

// A sound that owns its channel cuts itself off when played again, instead of piling up copies
// of itself, and never steals another sound's channel: each takes the lowest channel no living
// sound holds.
int takeChannel() {
    std::set<int>& inUse = livingSounds().channels;
    int channel = 0;
    while (inUse.count(channel) != 0) ++channel;
    inUse.insert(channel);
    return channel;
}

void giveBackChannel(int channel) { livingSounds().channels.erase(channel); }

// The mixer starts with a handful of channels (and again after the device reopens).
// Mix_AllocateChannels answers with how many it has; fewer than asked (out of memory) is logged,
// and playing on the missing channel then fails and says so.
void ensureMixerHas(int channel) {
    if (Mix_AllocateChannels(-1) > channel) return;
    if (Mix_AllocateChannels(channel + 1) <= channel) {
        logWarning("SOUND: Could not open mixer channel %d: %s", channel, Mix_GetError());
    }
}

int bytesPerSample(Uint16 format) { return SDL_AUDIO_BITSIZE(format) / 8; }

// Sound effects are short: a larger file is refused before it is decoded, since its samples
// would take several times its size in memory.
constexpr std::uintmax_t kLargestFileBytes = 64u * 1024 * 1024;

// The sound in `file`, decoded from the opened file once it is known to be a regular file of a
// sound's size; null, with `reason` set, when it may not be had.
Mix_Chunk* decodedSound(const std::string& file, std::string& reason) {
    if (!isAudioDeviceReady()) {
        reason = "no audio device is open";
        return nullptr;
    }
    files::InputFile in(file);
    std::FILE* stream = in.stream();
    if (stream == nullptr) {
        reason = in.failure().reason;
        return nullptr;
    }
    if (in.size() > kLargestFileBytes) {
        reason = textFormat("file is %ju bytes; at most %ju (64 MiB)", in.size(), kLargestFileBytes);
        return nullptr;
    }
    SDL_RWops* samples = SDL_RWFromFP(stream, SDL_FALSE);
    Mix_Chunk* chunk = samples != nullptr ? Mix_LoadWAV_RW(samples, 1) : nullptr;  // 1: closes `samples`
    if (chunk == nullptr) reason = samples != nullptr ? Mix_GetError() : SDL_GetError();
    return chunk;
}

}  // namespace

Sound::Sound(const std::string& file) : file_(file) {
    std::string reason;
    chunk_ = decodedSound(file, reason);
    if (chunk_ == nullptr) {
        logWarning("SOUND: Could not load %s: %s", file.c_str(), reason.c_str());
        // Built whole: a path may be longer than a formatted text holds.
        throw EngineError("Failed to load Sound from file: " + file, reason);
    }
    channel_ = takeChannel();
    ++livingSounds().count;
    logDetail("SOUND: Loaded %s (%u bytes, %.3f s, channel %d)", file_.c_str(), chunk_->alen, durationSeconds(),
              channel_);
}

Sound::~Sound() {
    if (chunk_ == nullptr) return;
    if (isAudioDeviceReady() && channel_ < Mix_AllocateChannels(-1)) Mix_HaltChannel(channel_);
    logDetail("SOUND: Released %s (%u bytes)", file_.c_str(), chunk_->alen);
    Mix_FreeChunk(chunk_);
    giveBackChannel(channel_);
    --livingSounds().count;
}

Sound::Sound(Sound&& other) noexcept
    : chunk_(std::exchange(other.chunk_, nullptr)),
      channel_(std::exchange(other.channel_, -1)),
      playCount_(other.playCount_),
      file_(std::move(other.file_)) {}

Sound& Sound::operator=(Sound&& other) noexcept {
    if (this != &other) {
        Sound released(std::move(*this));
        chunk_ = std::exchange(other.chunk_, nullptr);
        channel_ = std::exchange(other.channel_, -1);
        playCount_ = other.playCount_;
        file_ = std::move(other.file_);
    }
    return *this;
}

void Sound::play() {
    if (chunk_ == nullptr || !isAudioDeviceReady()) return;
    ensureMixerHas(channel_);
    // Playing on a busy channel stops what it was playing: the sound starts over.
    if (Mix_PlayChannel(channel_, chunk_, 0) < 0) {
        logWarning("SOUND: Could not play %s: %s", file_.c_str(), Mix_GetError());
    }
    ++playCount_;
}

float Sound::durationSeconds() const {
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    if (chunk_ == nullptr || Mix_QuerySpec(&frequency, &format, &channels) == 0) return 0.0f;
    const int bytesPerSecond = frequency * channels * bytesPerSample(format);
    return bytesPerSecond > 0 ? static_cast<float>(chunk_->alen) / bytesPerSecond : 0.0f;
}

int Sound::liveCount() { return livingSounds().count; }

}  // namespace engine
