// The fonts that text has been measured and drawn in, opened once per typeface and pixel size.
#pragma once

#include <map>
#include <memory>
#include <utility>

#include "engine/engine.hpp"
#include "engine/video/video.hpp"

namespace engine::detail {

class SizedFont;

// Glyph metrics and pictures per typeface and pixel size. Pictures are textures of the window's
// renderer, so the open window keeps the cache and it goes before the renderer does; a cache
// without the window's video only measures.
class TextCache {
public:
    explicit TextCache(Video* video);            ///< glyph pictures are made with the video's renderer; null: none
    ~TextCache();                                ///< closes the fonts and stops SDL_ttf
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    SizedFont* font(Font font, int pixelSize);  ///< opened on first use; null when text cannot be drawn

private:
    Video* video_;
    bool ttfStarted_ = false;  ///< SDL_ttf is started on first use and stopped with the cache
    std::map<std::pair<const unsigned char*, int>, std::unique_ptr<SizedFont>> fonts_;
};

TextCache* openText();  ///< the open window's text cache, for the free functions; null while none is open

}  // namespace engine::detail
