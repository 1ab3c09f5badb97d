// The fonts that text has been measured and drawn in, opened once per typeface and pixel size.
#pragma once

#include <map>
#include <memory>
#include <utility>

#include "engine/engine.hpp"
#include "engine/frame/quad_batch.hpp"

namespace engine::detail {

class SizedFont;

// Glyph metrics and pictures per typeface and pixel size. Pictures are textures of the window's
// renderer, so the open window keeps the cache and it goes before the renderer does.
class TextCache {
public:
    TextCache();
    ~TextCache();  ///< closes the fonts and stops SDL_ttf
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    SizedFont* font(Font font, int pixelSize);  ///< opened on first use; null when text cannot be drawn
    QuadBatch& quads() { return quads_; }       ///< reused: text is drawn every frame

private:
    bool ttfStarted_ = false;  ///< SDL_ttf is started on first use and stopped with the cache
    std::map<std::pair<const unsigned char*, int>, std::unique_ptr<SizedFont>> fonts_;
    QuadBatch quads_;
};

}  // namespace engine::detail
