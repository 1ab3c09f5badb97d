// Opening and closing the window, and its failure text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/engine.hpp"
#include "engine/detail/internal.hpp"
#include "support/errors.hpp"

namespace {

TEST(Window, OpensWithTheAskedSizeAndClosesCompletely) {
    EXPECT_FALSE(engine::isWindowReady());
    {
        engine::Window window(400, 300, "window test");
        EXPECT_TRUE(engine::isWindowReady());
        EXPECT_EQ(engine::screenWidth(), 400);
        EXPECT_EQ(engine::screenHeight(), 300);
        EXPECT_NE(engine::detail::sdlRenderer(), nullptr);
        EXPECT_FALSE(engine::windowShouldClose());
    }
    EXPECT_FALSE(engine::isWindowReady());
    EXPECT_EQ(engine::detail::sdlWindow(), nullptr);
    EXPECT_EQ(engine::detail::sdlRenderer(), nullptr);
}

TEST(Window, SecondWindowWhileOneIsOpenFails) {
    engine::Window window(200, 100, "first");
    EXPECT_THROW(engine::Window(200, 100, "second"), engine::EngineError);
    EXPECT_TRUE(engine::isWindowReady());
}

TEST(Window, UnknownVideoDriverFailsWithTheGamesText) {
    const char* previous = std::getenv("SDL_VIDEODRIVER");
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    setenv("SDL_VIDEODRIVER", "no-such-video-driver", 1);
    EXPECT_EQ(testing_support::thrownMessage<engine::EngineError>([] { engine::Window window(200, 100, "window test"); }),
              "Failed to create Window");
    if (saved) {
        setenv("SDL_VIDEODRIVER", saved->c_str(), 1);
    } else {
        unsetenv("SDL_VIDEODRIVER");
    }
    EXPECT_FALSE(engine::isWindowReady());
}

}  // namespace
