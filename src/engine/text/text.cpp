// Text: DejaVu Sans (default_font.cpp) rendered by SDL_ttf, glyph by glyph, cached per pixel size.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/engine.hpp"
#include "engine/frame/draw_state.hpp"
#include "engine/frame/quad_batch.hpp"
#include "engine/text/text_cache.hpp"
#include "engine/video/surface.hpp"
#include "engine/video/video.hpp"

namespace engine {
namespace {

// Lines of a text are this many text sizes apart.
constexpr float kLineAdvance = 1.5f;
constexpr Uint32 kReplacementCodepoint = '?';
constexpr Uint32 kLineFeed = '\n';
// Glyphs are rendered in the colour they are drawn in: SDL's software renderer blends a plain
// picture about five times faster than one it has to tint on the way. A glyph keeps a few
// colours; drawn in yet more, it is rendered white and tinted per draw through the vertex colour.
constexpr Uint32 kGlyphWhite = 0xFFFFFF;  // as ColouredPicture keeps its colour
constexpr std::size_t kColoursPerGlyph = 8;

struct FontDeleter {
    void operator()(TTF_Font* font) const { TTF_CloseFont(font); }
};

using detail::TexturePtr;

// A glyph's picture in one colour.
struct ColouredPicture {
    Uint32 rgb = 0;      // the colour, 0xRRGGBB
    TexturePtr texture;  // null when SDL_ttf or the renderer could not make it
};

// One character at one pixel size. Measuring needs only its metrics; its pictures are rendered
// the first time each is drawn, since that needs the window's renderer.
struct Glyph {
    Uint32 codepoint = 0;
    int advance = 0;    // pen movement in pixels
    int left = 0;       // picture's left edge relative to the pen (negative for overhangs)
    bool blank = true;  // nothing to draw (a space)
    std::vector<ColouredPicture> pictures;  // white, for tinting, is kept like any other colour
    int width = 0;      // picture size in pixels
    int height = 0;
};

// The glyph's picture in `rgb`, if it has been asked for before.
const ColouredPicture* pictureOf(const Glyph& glyph, Uint32 rgb) {
    const auto found = std::find_if(glyph.pictures.begin(), glyph.pictures.end(),
                                    [rgb](const ColouredPicture& picture) { return picture.rgb == rgb; });
    return found != glyph.pictures.end() ? &*found : nullptr;
}

// A glyph's picture to draw, and the tint that still has to be applied to it.
struct GlyphPicture {
    SDL_Texture* texture = nullptr;
    Color tint;
};

}  // namespace

namespace detail {

// A typeface opened at the point size whose line height is closest to a pixel size.
class SizedFont {
public:
    SizedFont(Video* video, const Font& font, int pixelSize);  ///< pictures made with the video's renderer, if any
    bool valid() const { return font_ != nullptr; }
    float lineHeight() const { return static_cast<float>(TTF_FontHeight(font_.get())); }
    Glyph& glyph(Uint32 codepoint);                      ///< metrics, cached
    GlyphPicture picture(Glyph& glyph, Color colour);    ///< rendered on first use; no texture when blank

private:
    SDL_Texture* pictureIn(Glyph& glyph, Uint32 rgb);  ///< the glyph in one colour, rendered on first use

    Video* video_;
    std::unique_ptr<TTF_Font, FontDeleter> font_;
    std::unordered_map<Uint32, Glyph> glyphs_;
};

}  // namespace detail

namespace {

using detail::SizedFont;

TTF_Font* openFont(const Font& font, int pointSize) {
    SDL_RWops* bytes = SDL_RWFromConstMem(font.data, static_cast<int>(font.size));
    return bytes ? TTF_OpenFontRW(bytes, 1, pointSize) : nullptr;
}

// Line height grows by about 1.17 pixels per point, so start from the proportional guess and
// step to the neighbour whose height is nearest.
// A size the font cannot take counts as too tall.
int pointSizeForLineHeight(TTF_Font* font, int pixelSize) {
    const auto heightAt = [font](int points) {
        return TTF_SetFontSize(font, points) == 0 ? TTF_FontHeight(font) : std::numeric_limits<int>::max();
    };
    const int probe = heightAt(pixelSize);
    int points = std::max(1, static_cast<int>(std::lround(double(pixelSize) * pixelSize / std::max(probe, 1))));
    while (points > 1 && heightAt(points) > pixelSize) --points;
    while (heightAt(points + 1) <= pixelSize) ++points;
    const int below = heightAt(points);
    const int above = heightAt(points + 1);
    return (above - pixelSize < pixelSize - below) ? points + 1 : points;
}

}  // namespace

namespace detail {

SizedFont::SizedFont(Video* video, const Font& font, int pixelSize) : video_(video), font_(openFont(font, pixelSize)) {
    if (!font_) {
        logWarning("TEXT: could not open font: %s", TTF_GetError());
        return;
    }
    if (TTF_SetFontSize(font_.get(), pointSizeForLineHeight(font_.get(), pixelSize)) != 0) {
        logWarning("TEXT: could not size the font for %d px: %s", pixelSize, TTF_GetError());
        font_.reset();
        return;
    }
    TTF_SetFontKerning(font_.get(), 0);
}

Glyph& SizedFont::glyph(Uint32 codepoint) {
    auto found = glyphs_.find(codepoint);
    if (found != glyphs_.end()) return found->second;
    Glyph glyph;
    glyph.codepoint = codepoint;
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    if (TTF_GlyphMetrics32(font_.get(), codepoint, &minX, &maxX, &minY, &maxY, &glyph.advance) == 0) {
        glyph.left = std::min(0, minX);
        glyph.blank = maxX <= minX;
    }
    return glyphs_.emplace(codepoint, std::move(glyph)).first->second;
}

// Anti-aliased coverage in the alpha channel over the colour; linear sampling keeps the edges
// smooth when the camera scales the text.
SDL_Texture* SizedFont::pictureIn(Glyph& glyph, Uint32 rgb) {
    if (const ColouredPicture* known = pictureOf(glyph, rgb)) return known->texture.get();
    const SDL_Color colour{static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb),
                           SDL_ALPHA_OPAQUE};
    ColouredPicture& picture = glyph.pictures.emplace_back(ColouredPicture{rgb, nullptr});
    if (video_ == nullptr) return nullptr;
    const detail::SurfacePtr surface(TTF_RenderGlyph32_Blended(font_.get(), glyph.codepoint, colour));
    if (!video_->failures().check(surface != nullptr, "render a glyph")) return nullptr;
    picture.texture.reset(SDL_CreateTextureFromSurface(video_->renderer(), surface.get()));
    glyph.width = surface->w;
    glyph.height = surface->h;
    const bool made = picture.texture && SDL_SetTextureBlendMode(picture.texture.get(), SDL_BLENDMODE_BLEND) == 0 &&
                      SDL_SetTextureScaleMode(picture.texture.get(), SDL_ScaleModeLinear) == 0;
    if (!video_->failures().check(made, "make a glyph's picture")) picture.texture.reset();
    return picture.texture.get();
}

GlyphPicture SizedFont::picture(Glyph& glyph, Color colour) {
    if (glyph.blank) return {};
    const Uint32 rgb = (Uint32{colour.r} << 16) | (Uint32{colour.g} << 8) | colour.b;
    if (pictureOf(glyph, rgb) != nullptr || glyph.pictures.size() < kColoursPerGlyph - 1) {
        return {pictureIn(glyph, rgb), {255, 255, 255, colour.a}};
    }
    return {pictureIn(glyph, kGlyphWhite), colour};
}

TextCache::TextCache(Video* video) : video_(video) {}

TextCache::~TextCache() {
    fonts_.clear();
    if (ttfStarted_) TTF_Quit();
}

SizedFont* TextCache::font(Font font, int pixelSize) {
    if (!ttfStarted_) {
        if (TTF_Init() != 0) return nullptr;
        ttfStarted_ = true;
    }
    auto& slot = fonts_[{font.data, pixelSize}];
    if (!slot) slot = std::make_unique<SizedFont>(video_, font, pixelSize);
    return slot->valid() ? slot.get() : nullptr;
}

}  // namespace detail

namespace {

// The font for `font` at `size` pixels from `cache`; null when text cannot be drawn.
SizedFont* sizedFont(detail::TextCache& cache, Font font, float size) {
    if (font.data == nullptr) font = defaultFont();
    const int pixelSize = static_cast<int>(std::lround(size));
    return pixelSize < 1 ? nullptr : cache.font(font, pixelSize);
}

// Reads the UTF-8 character that starts at text[at] and moves `at` past it. A malformed byte
// reads as '?' on its own, so a damaged string still shows.
Uint32 nextCodepoint(const std::string& text, std::size_t& at) {
    struct Lead {
        unsigned char mask, tag, payload;
        int continuations;
    };
    constexpr Lead kLeads[] = {
        {0x80, 0x00, 0x7F, 0}, {0xE0, 0xC0, 0x1F, 1}, {0xF0, 0xE0, 0x0F, 2}, {0xF8, 0xF0, 0x07, 3}};
    constexpr unsigned char kContinuationMask = 0xC0, kContinuationTag = 0x80, kContinuationPayload = 0x3F;
    constexpr int kBitsPerContinuation = 6;

    const auto byteAt = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byteAt(at);
    for (const Lead& form : kLeads) {
        if ((lead & form.mask) != form.tag) continue;
        if (at + form.continuations >= text.size()) break;
        Uint32 codepoint = lead & form.payload;
        for (int k = 1; k <= form.continuations; ++k) {
            const unsigned char next = byteAt(at + k);
            if ((next & kContinuationMask) != kContinuationTag) {
                ++at;
                return kReplacementCodepoint;
            }
            codepoint = (codepoint << kBitsPerContinuation) | (next & kContinuationPayload);
        }
        at += form.continuations + 1;
        return codepoint;
    }
    ++at;
    return kReplacementCodepoint;
}

// Walks a text glyph by glyph: calls visit(glyph, x, y, scale) with each glyph's pen position in
// pixels from the text's top-left and the glyph's scale, and returns the size of the text's box.
// Lines are kLineAdvance sizes apart; spacing falls between the characters of a line.
template <typename Visit>
Vector2 layOut(SizedFont& font, const std::string& text, float size, float spacing, Visit visit) {
    const float scale = size / font.lineHeight();
    float widest = 0, x = 0, y = 0;
    int onLine = 0;
    for (std::size_t at = 0; at < text.size();) {
        const Uint32 codepoint = nextCodepoint(text, at);
        if (codepoint == kLineFeed) {
            widest = std::max(widest, x);
            x = 0;
            y += size * kLineAdvance;
            onLine = 0;
            continue;
        }
        if (onLine++ > 0) x += spacing;
        Glyph& glyph = font.glyph(codepoint);
        visit(glyph, x, y, scale);
        x += glyph.advance * scale;
    }
    return {std::max(widest, x), y + size};
}

// drawText's spacing grows with the size: a tenth of it, in whole pixels.
float drawTextSpacing(int size) {
    constexpr int kSpacingDivisor = 10;
    return static_cast<float>(size / kSpacingDivisor);
}

}  // namespace

// Without a window, text is measured in a cache of its own for the one call.
Vector2 measureText(Font font, const std::string& text, float size, float spacing) {
    detail::TextCache* open = detail::openText();
    std::optional<detail::TextCache> ownCache;
    SizedFont* sized = sizedFont(open ? *open : ownCache.emplace(nullptr), font, size);
    if (sized == nullptr) return {0, size};
    return layOut(*sized, text, size, spacing, [](Glyph&, float, float, float) {});
}

void drawText(const std::string& text, int x, int y, int size, Color color) {
    drawTextEx(defaultFont(), text, {static_cast<float>(x), static_cast<float>(y)},
               static_cast<float>(size), drawTextSpacing(size), color);
}

float textWidth(const std::string& text, int size) {
    return measureText(defaultFont(), text, static_cast<float>(size), drawTextSpacing(size)).x;
}

void drawTextEx(Font font, const std::string& text, Vector2 position, float size, float spacing, Color color) {
    drawTextPro(font, text, position, {0, 0}, 0.0f, size, spacing, color);
}

void drawTextPro(Font font, const std::string& text, Vector2 position, Vector2 origin, float rotation,
                 float size, float spacing, Color color) {
    detail::TextCache* cache = detail::openText();
    detail::DrawState* drawing = detail::openDrawing();
    SizedFont* sized = cache && drawing ? sizedFont(*cache, font, size) : nullptr;
    if (sized == nullptr) return;
    const detail::Placement placement(position, origin, rotation);
    detail::QuadBatch& quads = drawing->quads;
    layOut(*sized, text, size, spacing, [&](Glyph& glyph, float x, float y, float scale) {
        const GlyphPicture picture = sized->picture(glyph, color);
        if (picture.texture == nullptr) return;
        quads.add(placement, {x + glyph.left * scale, y, glyph.width * scale, glyph.height * scale}, {}, picture.tint);
        quads.submit(picture.texture, SDL_BLENDMODE_BLEND);
    });
}

}  // namespace engine
