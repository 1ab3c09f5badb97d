// The audio device and sounds: opening, failure texts, decoding and restarting playback.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "engine/engine.hpp"
#include "support/errors.hpp"
#include "support/scratch_directory.hpp"

namespace {

const std::string kFixtures = PIPWICK_TEST_DATA;

// Sets an environment variable for the scope of a test and puts the old value back after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(AudioDevice, IsReadyWhileOpen) {
    EXPECT_FALSE(engine::isAudioDeviceReady());
    {
        engine::AudioDevice device;
        EXPECT_TRUE(engine::isAudioDeviceReady());
    }
    EXPECT_FALSE(engine::isAudioDeviceReady());
}

TEST(AudioDevice, UnknownDriverFailsWithTheGamesText) {
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-audio-driver");
    const auto error = testing_support::thrownError<engine::EngineError>([] { engine::AudioDevice device; });
    ASSERT_TRUE(error) << "the device opened on a driver that does not exist";
    EXPECT_STREQ(error->what(), "Failed to initialize AudioDevice");
    EXPECT_EQ(error->reason(), "Audio target 'no-such-audio-driver' not available; to play without sound, "
                               "start the game with SDL_AUDIODRIVER=dummy");
    EXPECT_FALSE(engine::isAudioDeviceReady());
}

class SoundTest : public ::testing::Test {
protected:
    engine::AudioDevice device;
};

// A file that is not there, one that is not a sound and one too large to decode all fail
// with the file's name, and say why.
TEST_F(SoundTest, UnloadableFileFailsWithItsNameAndTheReason) {
    const testing_support::ScratchDirectory folder("pipwick-sound");
    const std::string huge = (folder.path() / "huge.mp3").string();
    {
        std::ofstream{huge};
    }
    std::filesystem::resize_file(huge, 64u * 1024 * 1024 + 1);  // sparse: no disk space taken
    // Longer than a formatted text's 1023 characters: named whole all the same.
    std::string deep = "no-such-folder";
    while (deep.size() < 1300) deep += "/a-folder-with-a-long-name";
    const struct {
        std::string file;
        std::string reason;
    } cases[] = {
        {"Data/no-such-sound.wav", "No such file or directory"},
        {kFixtures + "/format_test.cpp", "Unrecognized audio format"},
        {huge, "file is 67108865 bytes; at most 67108864 (64 MiB)"},
        {deep + "/step.wav", "No such file or directory"},
    };
    for (const auto& c : cases) {
        const auto error = testing_support::thrownError<engine::EngineError>([&] { engine::Sound sound(c.file); });
        if (!error) {
            ADD_FAILURE() << c.file << " loaded";
            continue;
        }
        EXPECT_EQ(std::string(error->what()), "Failed to load Sound from file: " + c.file);
        EXPECT_EQ(error->reason(), c.reason) << c.file;
    }
    EXPECT_EQ(engine::Sound::liveCount(), 0);
}

// One second of tone in each format the game may ship (MP3 encoders pad the end a little).
TEST_F(SoundTest, DecodesWavOggAndMp3) {
    constexpr float kToneSeconds = 1.0f;
    constexpr float kTolerance = 0.15f;
    for (const char* name : {"tone-1s.wav", "tone-1s.ogg", "tone-1s.mp3"}) {
        engine::Sound sound(kFixtures + "/" + name);
        EXPECT_NEAR(sound.durationSeconds(), kToneSeconds, kTolerance) << name;
    }
}

TEST_F(SoundTest, PlayingAgainRestartsInsteadOfOverlapping) {
    engine::Sound tone(kFixtures + "/tone-1s.wav");
    engine::Sound other(kFixtures + "/tone-1s.ogg");
    tone.play();
    tone.play();
    EXPECT_EQ(tone.playCount(), 2);
    EXPECT_EQ(Mix_Playing(-1), 1) << "the second play must replace the first, not add a voice";

    other.play();
    EXPECT_EQ(Mix_Playing(-1), 2) << "another sound plays alongside";
    EXPECT_EQ(other.playCount(), 1);
}

// The tone lasts 1 s. Played again at 0.6 s, it must still sound at 1.2 s; a sound that was
// merely left running would have ended at 1.0 s.
TEST_F(SoundTest, PlayingAgainStartsFromTheBeginning) {
    using namespace std::chrono_literals;
    engine::Sound tone(kFixtures + "/tone-1s.wav");
    tone.play();
    std::this_thread::sleep_for(600ms);
    tone.play();
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(Mix_Playing(-1), 1);
}

TEST_F(SoundTest, OwnershipMovesAndEndsWithTheLastOwner) {
    {
        engine::Sound first(kFixtures + "/tone-1s.wav");
        first.play();
        engine::Sound moved(std::move(first));
        EXPECT_EQ(engine::Sound::liveCount(), 1);
        EXPECT_EQ(moved.playCount(), 1);

        engine::Sound assigned(kFixtures + "/tone-1s.ogg");
        EXPECT_EQ(engine::Sound::liveCount(), 2);
        assigned = std::move(moved);
        EXPECT_EQ(engine::Sound::liveCount(), 1);
        assigned.play();
        EXPECT_EQ(assigned.playCount(), 2);
        first.play();  // a moved-from sound is silent, not broken
    }
    EXPECT_EQ(engine::Sound::liveCount(), 0);
    EXPECT_EQ(Mix_Playing(-1), 0);
}

}  // namespace
