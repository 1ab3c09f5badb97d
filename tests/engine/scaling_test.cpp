// The frame scaled into a window of another size, on the software renderer: smooth where it shrinks,
// sharp at whole multiples, and rescaled only where it changed, to the same pixels as a full redraw.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/inspection/frame_report.hpp"
#include "engine/video/video.hpp"
#include "support/frame.hpp"
#include "support/sdl_events.hpp"

namespace {

using namespace testing_support;

constexpr int kFrameWidth = 160;
constexpr int kFrameHeight = 90;
constexpr engine::Color kPaper{250, 250, 250, 255};
constexpr engine::Color kInk{10, 10, 10, 255};

// What the window shows, as presented last: the dummy driver's window surface keeps it.
struct Shown {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    SDL_PixelFormat* format = nullptr;

    engine::Color at(int x, int y) const {
        engine::Color colour{};
        SDL_GetRGB(pixels[static_cast<std::size_t>(y * width + x)], format, &colour.r, &colour.g, &colour.b);
        colour.a = 255;
        return colour;
    }
};

Shown shownWindow() {
    SDL_Surface* surface = SDL_GetWindowSurface(engine::detail::sdlWindow());
    Shown shown{surface->w, surface->h, {}, surface->format};
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
        shown.pixels.insert(shown.pixels.end(), row, row + surface->w);
    }
    SDL_UnlockSurface(surface);
    return shown;
}

void resizeWindow(SDL_Point size) {
    SDL_SetWindowSize(engine::detail::sdlWindow(), size.x, size.y);
    nextFrame();
}

// Ink on paper in one-pixel columns: a nearest-pixel downscale shows only pure ink or pure paper.
void drawColumns() {
    engine::clearBackground(kPaper);
    for (int x = 0; x < kFrameWidth; x += 2) engine::drawRectangle({float(x), 0, 1, float(kFrameHeight)}, kInk);
}

// A busy picture: blocks of many colours, so that any pixel scaled from the wrong place shows.
void drawBlocks() {
    engine::clearBackground(kPaper);
    for (int y = 0; y < kFrameHeight; y += 3) {
        for (int x = (y / 3) % 2; x < kFrameWidth; x += 5) {
            const auto shade = static_cast<unsigned char>((x * 7 + y * 13) % 256);
            engine::drawRectangle({float(x), float(y), 3, 2},
                                  {shade, static_cast<unsigned char>(255 - shade), 90, 255});
        }
    }
}

void drawSprite(float x, float y) { engine::drawRectangle({x, y, 9, 13}, engine::RED); }

std::string sizeName(SDL_Point size) { return std::to_string(size.x) + " x " + std::to_string(size.y); }

class ScalingTest : public ::testing::Test {
protected:
    engine::Window window{kFrameWidth, kFrameHeight, "scaling test"};
};

TEST_F(ScalingTest, ASmallerWindowShowsTheFrameAveragedNotPicked) {
    for (const SDL_Point size : {SDL_Point{132, 74}, SDL_Point{97, 55}, SDL_Point{80, 45}}) {
        SCOPED_TRACE(sizeName(size));
        resizeWindow(size);
        captureFrame(drawColumns);
        const Shown shown = shownWindow();
        // Each window pixel covers more than one column, so some of each: never pure ink or paper.
        for (int x = 0; x < size.x; ++x) {
            const engine::Color colour = shown.at(x, size.y / 2);
            ASSERT_GT(colour.r, kInk.r + 20) << "at x " << x;
            ASSERT_LT(colour.r, kPaper.r - 20) << "at x " << x;
        }
    }
}

TEST_F(ScalingTest, WholeMultiplesAreSharp) {
    for (const int times : {2, 3}) {
        SCOPED_TRACE(times);
        resizeWindow({kFrameWidth * times, kFrameHeight * times});
        captureFrame(drawColumns);
        const Shown shown = shownWindow();
        for (int x = 0; x < kFrameWidth * times; ++x) {
            ASSERT_EQ(shown.at(x, kFrameHeight), (x / times) % 2 == 0 ? kInk : kPaper) << "at x " << x;
        }
    }
}

// The window system asking for the window's pixels again: the next frame is drawn whole.
void exposeWindow() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_EXPOSED;
    event.window.windowID = SDL_GetWindowID(engine::detail::sdlWindow());
    SDL_PushEvent(&event);
    nextFrame();
}

bool keptWhole() { return engine::inspection::redrawnArea().width == 0; }
bool drawnWhole() {
    return engine::inspection::redrawnArea().width == kFrameWidth &&
           engine::inspection::redrawnArea().height == kFrameHeight;
}

// A kept frame leaves the window as it was, and a changed part of it is scaled with the filter's
// reach around it: the window then shows what scaling the whole frame would have.
TEST_F(ScalingTest, AFramePartlyRedrawnShowsWhatAFullRedrawWould) {
    const SDL_Point sizes[] = {{132, 74}, {61, 37}, {200, 113}, {320, 180}};
    const auto withSprites = [] {
        drawBlocks();
        drawSprite(47.5f, 31.0f);
        drawSprite(121.0f, 70.0f);
    };
    for (const SDL_Point size : sizes) {
        SCOPED_TRACE(sizeName(size));
        resizeWindow(size);
        captureFrame(drawBlocks);
        captureFrame(withSprites);
        ASSERT_FALSE(keptWhole());
        ASSERT_FALSE(drawnWhole()) << "only the sprites' parts are drawn again";
        const Shown partly = shownWindow();
        exposeWindow();
        captureFrame(withSprites);
        EXPECT_TRUE(drawnWhole());
        const Shown fully = shownWindow();
        ASSERT_EQ(partly.pixels.size(), fully.pixels.size());
        int differing = 0;
        for (std::size_t i = 0; i < fully.pixels.size(); ++i) differing += partly.pixels[i] != fully.pixels[i];
        EXPECT_EQ(differing, 0);
    }
}

// The window's own pixels are left alone by a kept frame, by a change that does not reach them, and
// by the same picture drawn again.
TEST_F(ScalingTest, AKeptFrameIsNotScaledAgain) {
    resizeWindow({132, 74});
    captureFrame(drawBlocks);
    SDL_Surface* surface = SDL_GetWindowSurface(engine::detail::sdlWindow());
    const Uint32 marker = SDL_MapRGB(surface->format, 1, 2, 3);
    const auto mark = [&] {
        SDL_LockSurface(surface);
        static_cast<Uint32*>(surface->pixels)[0] = marker;
        SDL_UnlockSurface(surface);
    };
    const auto marked = [] { return shownWindow().at(0, 0) == engine::Color{1, 2, 3, 255}; };
    mark();
    captureFrame(drawBlocks);
    ASSERT_TRUE(keptWhole());
    EXPECT_TRUE(marked()) << "a kept frame was scaled again";
    captureFrame([] {
        drawBlocks();
        drawSprite(100.0f, 60.0f);
    });
    ASSERT_FALSE(keptWhole());
    EXPECT_TRUE(marked()) << "a change far from the corner was scaled into it";
    captureFrame([] {
        drawBlocks();
        drawSprite(100.0f, 60.0f);
    });
    EXPECT_TRUE(marked()) << "the same picture drawn again was scaled again";
    exposeWindow();
    captureFrame(drawBlocks);
    EXPECT_FALSE(marked()) << "a frame drawn anew did not reach the corner";
}

}  // namespace
