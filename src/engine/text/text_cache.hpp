// The fonts that text has been measured and drawn in, opened once per typeface and pixel size.
#pragma once

#include <map>
#include <memory>
#include <utility>

#include <SDL.h>

#include "engine/engine.hpp"

namespace engine::detail {

class SizedFont;

// Glyph metrics and pictures per typeface and pixel size. Pictures are textures of the window's
// renderer, so the open window keeps the cache and it goes before the renderer does; a cache
// without a renderer only measures.
class TextCache {
public:
    explicit TextCache(SDL_Renderer* renderer);  ///< glyph pictures are made with `renderer`; null: none
    ~TextCache();                                ///< closes the fonts and stops SDL_ttf
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    SizedFont* font(Font font, int pixelSize);  ///< opened on first use; null when text cannot be drawn

private:
    SDL_Renderer* renderer_;
    bool ttfStarted_ = false;  ///< SDL_ttf is started on first use and stopped with the cache
    std::map<std::pair<const unsigned char*, int>, std::unique_ptr<SizedFont>> fonts_;
};

TextCache* openText();  ///< the open window's text cache, for the free functions; null while none is open

}  // namespace engine::detail
