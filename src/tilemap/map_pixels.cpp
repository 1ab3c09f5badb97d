// The map's pixels as a model: sprites laid out as the game draws them, composited in strips.
#include "tilemap/detail/map_pixels.hpp"

#include <algorithm>
#include <cmath>

#include "tilemap/TileAnimations.hpp"

namespace tilemap::detail {
namespace {

// Pixels composited at once: an area is drawn in strips of rows of at most this many, small
// enough that a strip's buffers stay in the cache and are taken from the heap, not mapped anew.
constexpr std::size_t kStripPixels = std::size_t(1) << 15;
constexpr int kBytesPerPixel = 4;

long wholePixel(double position) { return long(std::lround(position)); }

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

// The colour a picture without pixels shows at (u, v): opaque, and different from its neighbours
// and from its mirror images, so that covering, moving, tinting or flipping it changes pixels.
Rgba patternAt(int u, int v) {
    return {std::uint8_t(u * 7 + v * 13), std::uint8_t((u ^ v) * 5), std::uint8_t(64 + u * 3 + v), 255};
}

std::uint8_t multiplied(std::uint8_t a, std::uint8_t b) { return std::uint8_t((a * b + 127) / 255); }

// Where in the sprite's picture the world pixel (px, py) comes from, with its flips undone.
std::pair<int, int> sourceOf(const Sprite& sprite, long px, long py) {
    const bool diagonal = (sprite.flips & tiled::kFlippedDiagonally) != 0;
    const int shownWidth = diagonal ? sprite.height : sprite.width;
    const int shownHeight = diagonal ? sprite.width : sprite.height;
    const auto wrapped = [](long offset, int length) { return int(((offset % length) + length) % length); };
    int u = sprite.repeatX ? wrapped(px - sprite.x, shownWidth) : int(px - sprite.x);
    int v = sprite.repeatY ? wrapped(py - sprite.y, shownHeight) : int(py - sprite.y);
    if (sprite.flips & tiled::kFlippedHorizontally) u = shownWidth - 1 - u;
    if (sprite.flips & tiled::kFlippedVertically) v = shownHeight - 1 - v;
    if (diagonal) std::swap(u, v);
    return {u, v};
}

// The colour the sprite gives the world pixel (px, py), which lies within its bounds.
Rgba colourAt(const Sprite& sprite, long px, long py) {
    const auto [u, v] = sourceOf(sprite, px, py);
    Rgba colour = patternAt(u, v);
    if (sprite.picture) {
        const std::size_t at =
            (std::size_t(sprite.sourceY + v) * std::size_t(sprite.picture->width) + std::size_t(sprite.sourceX + u)) *
            kBytesPerPixel;
        const std::uint8_t* pixel = &sprite.picture->rgba[at];
        colour = {pixel[0], pixel[1], pixel[2], pixel[3]};
    }
    colour.r = multiplied(colour.r, sprite.tint.r);
    colour.g = multiplied(colour.g, sprite.tint.g);
    colour.b = multiplied(colour.b, sprite.tint.b);
    colour.a = multiplied(multiplied(colour.a, sprite.tint.a), sprite.alpha);
    return colour;
}

bool plain(const engine::Color& tint) { return tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255; }

// Calls visit(px, py, colour) for each pixel of `reach` (within the sprite's bounds) with the
// colour the sprite gives it. Sprites drawn as the game draws them (a picture, unflipped) walk
// their picture's rows; the rest are looked up pixel by pixel.
template <class Visit>
void forEachColour(const Sprite& sprite, const PixelRect& reach, Visit&& visit) {
    if (sprite.flips != 0 || !sprite.picture || sprite.width <= 0 || sprite.height <= 0) {
        for (long py = reach.top; py < reach.bottom; ++py) {
            for (long px = reach.left; px < reach.right; ++px) visit(px, py, colourAt(sprite, px, py));
        }
        return;
    }
    const auto wrapped = [](long offset, int length) { return int(((offset % length) + length) % length); };
    const bool recoloured = !plain(sprite.tint) || sprite.alpha != 255;
    const std::size_t pictureWidth = std::size_t(sprite.picture->width);
    const int firstU = sprite.repeatX ? wrapped(reach.left - sprite.x, sprite.width) : int(reach.left - sprite.x);
    for (long py = reach.top; py < reach.bottom; ++py) {
        const int v = sprite.repeatY ? wrapped(py - sprite.y, sprite.height) : int(py - sprite.y);
        const std::uint8_t* row =
            &sprite.picture->rgba[(std::size_t(sprite.sourceY + v) * pictureWidth + std::size_t(sprite.sourceX)) *
                                  kBytesPerPixel];
        int u = firstU;
        for (long px = reach.left; px < reach.right; ++px) {
            const std::uint8_t* pixel = row + std::size_t(u) * kBytesPerPixel;
            Rgba colour{pixel[0], pixel[1], pixel[2], pixel[3]};
            if (recoloured) {
                colour.r = multiplied(colour.r, sprite.tint.r);
                colour.g = multiplied(colour.g, sprite.tint.g);
                colour.b = multiplied(colour.b, sprite.tint.b);
                colour.a = multiplied(multiplied(colour.a, sprite.tint.a), sprite.alpha);
            }
            visit(px, py, colour);
            if (++u == sprite.width && sprite.repeatX) u = 0;
        }
    }
}

// A strip of the frame, opaque, drawn into sprite by sprite.
class Canvas {
public:
    Canvas(const PixelRect& area, engine::Color background) : area_(area), pixels_(area.area() * 3, 0) {
        for (std::size_t at = 0; at < pixels_.size(); at += 3) {
            pixels_[at] = background.r;
            pixels_[at + 1] = background.g;
            pixels_[at + 2] = background.b;
        }
    }

    void draw(const Sprite& sprite) {
        forEachColour(sprite, sprite.bounds().cut(area_),
                      [&](long px, long py, Rgba colour) { blend(px, py, colour); });
    }

    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

private:
    void blend(long px, long py, Rgba colour) {
        if (colour.a == 0) return;
        std::uint8_t* pixel = &pixels_[(std::size_t(py - area_.top) * std::size_t(area_.right - area_.left) +
                                        std::size_t(px - area_.left)) *
                                       3];
        if (colour.a == 255) {
            pixel[0] = colour.r;
            pixel[1] = colour.g;
            pixel[2] = colour.b;
            return;
        }
        const int a = colour.a, rest = 255 - colour.a;
        pixel[0] = std::uint8_t((colour.r * a + pixel[0] * rest + 127) / 255);
        pixel[1] = std::uint8_t((colour.g * a + pixel[1] * rest + 127) / 255);
        pixel[2] = std::uint8_t((colour.b * a + pixel[2] * rest + 127) / 255);
    }

    PixelRect area_;
    std::vector<std::uint8_t> pixels_;
};

// Calls visit(strip) for strips of rows of `area`, each of at most kStripPixels pixels.
template <class Visit>
void forEachStrip(const PixelRect& area, Visit&& visit) {
    if (area.empty()) return;
    const long rows = std::max(1L, long(kStripPixels / std::size_t(area.right - area.left)));
    for (long top = area.top; top < area.bottom; top += rows) {
        visit(PixelRect{area.left, top, area.right, std::min(area.bottom, top + rows)});
    }
}

Canvas drawn(const std::vector<Sprite>& sprites, engine::Color background, const PixelRect& strip) {
    Canvas canvas(strip, background);
    for (const Sprite& sprite : sprites) {
        if (!sprite.bounds().cut(strip).empty()) canvas.draw(sprite);
    }
    return canvas;
}

// Lays out the sprites of one map with one drawing, layer by layer as the game draws them.
class SpriteLayout {
public:
    SpriteLayout(const tiled::Map& map, MapPictures& pictures, const Drawing& drawing)
        : map_(map), pictures_(pictures), drawing_(drawing), animations_(map) {}

    MapSprites layOut() {
        for (const auto& layer : map_.layers()) add(layer, 0.0, 0.0);
        return std::move(out_);
    }

private:
    void add(const tiled::Layer& layer, double parentX, double parentY) {
        // A layer moves back by (1 - its parallax factor) of the parallax origin's drift from the view's middle.
        const tiled::Vec2f origin = map_.parallaxOrigin();
        const double x = parentX + layer.offset().x + (1.0 - layer.parallax().x) * (drawing_.viewMiddle.x - origin.x);
        const double y = parentY + layer.offset().y + (1.0 - layer.parallax().y) * (drawing_.viewMiddle.y - origin.y);
        const std::size_t first = out_.leaves.size();
        if (layer.type() == tiled::LayerType::Group) {
            for (const auto& child : layer.layers()) add(child, x, y);
        } else if (layer.type() == tiled::LayerType::TileLayer) {
            out_.leaves.push_back(&layer);
            addTiles(layer, x, y);
        } else if (layer.type() == tiled::LayerType::ImageLayer) {
            out_.leaves.push_back(&layer);
            addImage(layer, x, y);
        }
        out_.reach[&layer] = {first, out_.leaves.size()};
    }

    void addTiles(const tiled::Layer& layer, double x, double y) {
        const tiled::Vec2i grid = map_.tileSize();
        for (const tiled::TileObject& cell : layer.tileObjects()) {
            const tiled::Tile& tile = animations_.shown(cell.tile());
            const tiled::IntRect part = tile.drawingRect();
            const tiled::Tileset& tileset = tile.tileset();
            const std::string image =
                tileset.imagePath().empty() ? tile.image().string() : tileset.imagePath().string();
            Sprite sprite;
            const DecodedPicture* picture = pictures_.find(image, tileset.transparentColor());
            sprite.picture = picture ? &picture->pixels : nullptr;
            sprite.runs = picture ? &picture->runs : nullptr;
            sprite.sourceX = part.x;
            sprite.sourceY = part.y;
            sprite.width = part.width;
            sprite.height = part.height;
            // In 64 bits: a tile's part may start, and be as wide, as the largest int.
            if (sprite.picture &&
                (part.x < 0 || part.y < 0 || std::int64_t(part.x) + part.width > sprite.picture->width ||
                 std::int64_t(part.y) + part.height > sprite.picture->height)) {
                sprite.picture = nullptr;  // a cell the picture does not hold is drawn as the pattern
            }
            sprite.x = wholePixel(x + double(cell.column()) * grid.x + tileset.tileOffset().x);
            sprite.y = wholePixel(y + double(cell.row()) * grid.y + tileset.tileOffset().y);
            sprite.editorFlips =
                cell.flips() & (tiled::kFlippedHorizontally | tiled::kFlippedVertically | tiled::kFlippedDiagonally);
            sprite.editorDrop = grid.y - part.height;
            sprite.layer = out_.leaves.size() - 1;
            sprite.tileset = &tileset;
            out_.sprites.push_back(sprite);
        }
    }

    void addImage(const tiled::Layer& layer, double x, double y) {
        Sprite sprite;
        const DecodedPicture* picture = pictures_.find(layer.image(), layer.transparentColor());
        sprite.picture = picture ? &picture->pixels : nullptr;
        sprite.runs = picture ? &picture->runs : nullptr;
        sprite.width = sprite.picture ? sprite.picture->width : 0;
        sprite.height = sprite.picture ? sprite.picture->height : 0;
        if (!sprite.picture) return;  // its size is not known: nothing to count it by
        sprite.x = wholePixel(x);
        sprite.y = wholePixel(y);
        sprite.repeatX = layer.hasRepeatX();
        sprite.repeatY = layer.hasRepeatY();
        // A repeating layer fills a band one frame long from world 0, across its own rows or columns.
        sprite.band = {sprite.repeatX ? 0 : sprite.x, sprite.repeatY ? 0 : sprite.y,
                       sprite.repeatX ? drawing_.bandWidth : sprite.x + sprite.width,
                       sprite.repeatY ? drawing_.bandHeight : sprite.y + sprite.height};
        sprite.layer = out_.leaves.size() - 1;
        out_.sprites.push_back(sprite);
    }

    const tiled::Map& map_;
    MapPictures& pictures_;
    Drawing drawing_;
    TileAnimations animations_;
    MapSprites out_;
};

}  // namespace

PixelRect PixelRect::cut(const PixelRect& other) const {
    PixelRect both{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                   std::min(bottom, other.bottom)};
    return both.empty() ? PixelRect{} : both;
}

PixelRect PixelRect::joined(const PixelRect& other) const {
    if (empty()) return other;
    if (other.empty()) return *this;
    return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
            std::max(bottom, other.bottom)};
}

PixelRect Sprite::bounds() const {
    if (repeatX || repeatY) return band;
    const bool diagonal = (flips & tiled::kFlippedDiagonally) != 0;
    return {x, y, x + (diagonal ? height : width), y + (diagonal ? width : height)};
}

MapSprites spritesOf(const tiled::Map& map, MapPictures& pictures, const Drawing& drawing) {
    return SpriteLayout(map, pictures, drawing).layOut();
}

std::size_t changedPixels(const std::vector<Sprite>& before, engine::Color beforeBackground,
                          const std::vector<Sprite>& after, engine::Color afterBackground, const PixelRect& area) {
    std::size_t changed = 0;
    forEachStrip(area, [&](const PixelRect& strip) {
        const Canvas first = drawn(before, beforeBackground, strip);
        const Canvas second = drawn(after, afterBackground, strip);
        const std::vector<std::uint8_t>& a = first.pixels();
        const std::vector<std::uint8_t>& b = second.pixels();
        for (std::size_t at = 0; at < a.size(); at += 3) {
            changed += a[at] != b[at] || a[at + 1] != b[at + 1] || a[at + 2] != b[at + 2];
        }
    });
    return changed;
}

namespace {

// A sprite as the game draws it: a picture's pixels as they are, neither flipped nor recoloured.
bool isPlain(const Sprite& sprite) {
    return sprite.flips == 0 && sprite.picture && sprite.runs && sprite.width > 0 && sprite.height > 0 &&
           plain(sprite.tint) && sprite.alpha == 255;
}

// Marks the world pixels [left, right) of row `py` that a run shows in the strip's map of drawn
// pixels (1 drawn, 2 covered), counting those that no sprite drew before.
void markSpan(long left, long right, long py, bool opaque, const PixelRect& strip, const PixelRect& outside,
              std::vector<std::uint8_t>& drawn, Coverage& coverage) {
    const auto row = drawn.begin() + std::ptrdiff_t(std::size_t(py - strip.top) * std::size_t(strip.right - strip.left));
    const auto at = [&](long px) { return row + std::ptrdiff_t(px - strip.left); };
    const auto fresh = [&](long from, long to) {
        return from < to ? std::size_t(std::count(at(from), at(to), std::uint8_t(0))) : 0;
    };
    const std::size_t added = fresh(left, right);
    coverage.drawn += added;
    if (py < outside.top || py >= outside.bottom) {
        coverage.drawnOutside += added;
    } else {
        coverage.drawnOutside += fresh(left, std::min(right, outside.left)) + fresh(std::max(left, outside.right), right);
    }
    if (opaque) {
        std::fill(at(left), at(right), std::uint8_t(2));
    } else {
        std::replace(at(left), at(right), std::uint8_t(0), std::uint8_t(1));
    }
}

// Marks what a plain sprite shows of `reach` run by run: the loop that every drawn pixel of a map
// goes through, at the cost of its runs, not of its pixels.
bool markRuns(const Sprite& sprite, const PixelRect& reach, const PixelRect& strip, const PixelRect& outside,
              std::vector<std::uint8_t>& drawn, Coverage& coverage) {
    const auto wrapped = [](long offset, int length) { return long(((offset % length) + length) % length); };
    bool drawsAny = false;
    for (long py = reach.top; py < reach.bottom; ++py) {
        const long v = sprite.repeatY ? wrapped(py - sprite.y, sprite.height) : py - sprite.y;
        const std::vector<AlphaRun>& runs = (*sprite.runs)[std::size_t(sprite.sourceY + v)];
        // The copies of the picture's columns [sourceX, sourceX + width) along the row: one, or
        // for a layer repeating along x, as many as reach across.
        long copy = sprite.repeatX ? reach.left - wrapped(reach.left - sprite.x, sprite.width) : sprite.x;
        for (; copy < reach.right; copy += sprite.width) {
            for (const AlphaRun& run : runs) {
                const long left = std::max(reach.left, copy + std::max(run.begin - sprite.sourceX, 0));
                const long right =
                    std::min(reach.right, copy + std::min(run.end - sprite.sourceX, sprite.width));
                if (left >= right) continue;
                drawsAny = true;
                markSpan(left, right, py, run.opaque, strip, outside, drawn, coverage);
            }
            if (!sprite.repeatX) break;
        }
    }
    return drawsAny;
}

}  // namespace

Coverage coverageOf(const std::vector<Sprite>& sprites, std::size_t layers, const PixelRect& area,
                    const PixelRect& outside, bool findSeeThrough) {
    Coverage coverage;
    coverage.drawsAny.assign(layers, false);
    std::vector<std::uint8_t> drawn;  // 1 where any sprite draws, 2 where one covers it
    forEachStrip(area, [&](const PixelRect& strip) {
        const std::size_t width = std::size_t(strip.right - strip.left);
        drawn.assign(strip.area(), 0);
        for (const Sprite& sprite : sprites) {
            if (isPlain(sprite)) {
                if (markRuns(sprite, sprite.bounds().cut(strip), strip, outside, drawn, coverage)) {
                    coverage.drawsAny[sprite.layer] = true;
                }
                continue;
            }
            bool drawsAny = false;
            const auto mark = [&](long px, long py, std::uint8_t alpha) {
                if (alpha == 0) return;
                drawsAny = true;
                std::uint8_t& pixel = drawn[std::size_t(py - strip.top) * width + std::size_t(px - strip.left)];
                if (pixel == 0) {
                    ++coverage.drawn;
                    coverage.drawnOutside += !outside.holds(px, py);
                }
                pixel = std::max<std::uint8_t>(pixel, alpha == 255 ? 2 : 1);
            };
            forEachColour(sprite, sprite.bounds().cut(strip),
                          [&](long px, long py, Rgba colour) { mark(px, py, colour.a); });
            if (drawsAny) coverage.drawsAny[sprite.layer] = true;
        }
        for (long py = strip.top; py < strip.bottom && findSeeThrough; ++py) {
            const auto row = drawn.begin() + std::ptrdiff_t(std::size_t(py - strip.top) * width);
            const auto open = [](std::uint8_t pixel) { return pixel != 2; };
            const auto first = std::find_if(row, row + std::ptrdiff_t(width), open);
            if (first == row + std::ptrdiff_t(width)) continue;
            const auto last = std::find_if(std::make_reverse_iterator(row + std::ptrdiff_t(width)),
                                           std::make_reverse_iterator(first), open);
            const long left = strip.left + long(first - row), right = strip.left + long(last.base() - row);
            coverage.seeThrough = coverage.seeThrough.joined({left, py, right, py + 1});
        }
    });
    return coverage;
}

}  // namespace tilemap::detail
