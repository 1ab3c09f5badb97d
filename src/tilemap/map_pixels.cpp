// The map's pixels as a model: sprites composited in strips, at every pixel or on a sample grid.
#include "tilemap/detail/map_pixels.hpp"

#include <algorithm>

namespace tilemap::detail {
namespace {

// Pixels composited at once: an area is drawn in strips of rows of at most this many, small
// enough that a strip's buffers stay in the cache and are taken from the heap, not mapped anew.
constexpr std::size_t kStripPixels = std::size_t(1) << 15;
constexpr int kBytesPerPixel = 4;

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

// The smallest whole number at or above a / b, for b above 0.
long ceilDiv(long a, long b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

long wrapped(long offset, long length) { return ((offset % length) + length) % length; }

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
    int u = sprite.repeatX ? int(wrapped(px - sprite.x, shownWidth)) : int(px - sprite.x);
    int v = sprite.repeatY ? int(wrapped(py - sprite.y, shownHeight)) : int(py - sprite.y);
    if (sprite.flips & tiled::kFlippedHorizontally) u = shownWidth - 1 - u;
    if (sprite.flips & tiled::kFlippedVertically) v = shownHeight - 1 - v;
    if (diagonal) std::swap(u, v);
    return {u, v};
}

void recolour(const Sprite& sprite, Rgba& colour) {
    colour.r = multiplied(colour.r, sprite.tint.r);
    colour.g = multiplied(colour.g, sprite.tint.g);
    colour.b = multiplied(colour.b, sprite.tint.b);
    colour.a = multiplied(multiplied(colour.a, sprite.tint.a), sprite.alpha);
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
    recolour(sprite, colour);
    return colour;
}

bool plain(const engine::Color& tint) { return tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255; }

// A sprite as the game draws it: a picture's pixels as they are, neither flipped nor recoloured.
bool isPlain(const Sprite& sprite) {
    return sprite.flips == 0 && sprite.picture && sprite.runs && sprite.width > 0 && sprite.height > 0 &&
           plain(sprite.tint) && sprite.alpha == 255;
}

// The grid's pixels of a strip, by their place in it: row by row, left to right.
struct StripSamples {
    PixelRect samples;  ///< the grid's columns and rows that the strip holds
    SampleGrid grid;

    std::size_t width() const { return std::size_t(samples.right - samples.left); }
    std::size_t placeOf(long column, long row) const {  ///< a grid pixel's place in the strip
        return std::size_t(row - samples.top) * width() + std::size_t(column - samples.left);
    }
    long xOf(long column) const { return grid.originX + column * grid.step; }  ///< its world x
    long yOf(long row) const { return grid.originY + row * grid.step; }        ///< its world y
};

// Calls visit(place, colour) for each grid pixel of the strip within the sprite's bounds, with the
// colour the sprite gives it. Sprites drawn as the game draws them (a picture, unflipped) walk
// their picture's rows; the rest are looked up pixel by pixel.
template <class Visit>
void forEachColour(const Sprite& sprite, const StripSamples& strip, const PixelRect& reach, Visit&& visit) {
    const PixelRect within = strip.grid.samplesOf(reach).cut(strip.samples);
    if (within.empty()) return;
    const long step = strip.grid.step;
    if (!isPlain(sprite)) {
        for (long row = within.top; row < within.bottom; ++row) {
            for (long column = within.left; column < within.right; ++column) {
                visit(strip.placeOf(column, row), colourAt(sprite, strip.xOf(column), strip.yOf(row)));
            }
        }
        return;
    }
    const std::size_t pictureWidth = std::size_t(sprite.picture->width);
    const long firstX = strip.xOf(within.left) - sprite.x;
    const long firstU = sprite.repeatX ? wrapped(firstX, sprite.width) : firstX;
    for (long row = within.top; row < within.bottom; ++row) {
        const long offsetY = strip.yOf(row) - sprite.y;
        const long v = sprite.repeatY ? wrapped(offsetY, sprite.height) : offsetY;
        const std::uint8_t* pixels =
            &sprite.picture->rgba[(std::size_t(sprite.sourceY + v) * pictureWidth + std::size_t(sprite.sourceX)) *
                                  kBytesPerPixel];
        std::size_t place = strip.placeOf(within.left, row);
        long u = firstU;
        for (long column = within.left; column < within.right; ++column, ++place) {
            const std::uint8_t* pixel = pixels + std::size_t(u) * kBytesPerPixel;
            visit(place, Rgba{pixel[0], pixel[1], pixel[2], pixel[3]});
            u += step;
            if (sprite.repeatX && u >= sprite.width) u %= sprite.width;
        }
    }
}

// A strip of the frame, opaque, drawn into sprite by sprite.
class Canvas {
public:
    Canvas(const StripSamples& strip, engine::Color background) : strip_(strip), pixels_(strip.samples.area() * 3, 0) {
        for (std::size_t at = 0; at < pixels_.size(); at += 3) {
            pixels_[at] = background.r;
            pixels_[at + 1] = background.g;
            pixels_[at + 2] = background.b;
        }
    }

    void draw(const Sprite& sprite, const PixelRect& area) {
        forEachColour(sprite, strip_, sprite.bounds().cut(area),
                      [&](std::size_t place, Rgba colour) { blend(place, colour); });
    }

    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

private:
    void blend(std::size_t place, Rgba colour) {
        if (colour.a == 0) return;
        std::uint8_t* pixel = &pixels_[place * 3];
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

    StripSamples strip_;
    std::vector<std::uint8_t> pixels_;
};

Canvas drawn(const std::vector<Sprite>& sprites, engine::Color background, const StripSamples& strip,
             const PixelRect& area) {
    Canvas canvas(strip, background);
    for (const Sprite& sprite : sprites) {
        if (!sprite.bounds().cut(area).empty()) canvas.draw(sprite, area);
    }
    return canvas;
}

// Marks the grid pixels [left, right) of strip row `row` that a run shows in the strip's map of
// drawn pixels (1 drawn, 2 covered), counting those that no sprite drew before.
void markSpan(long left, long right, long row, bool opaque, const StripSamples& strip, const PixelRect& outside,
              std::vector<std::uint8_t>& drawn, Coverage& coverage) {
    const auto at = [&](long column) { return drawn.begin() + std::ptrdiff_t(strip.placeOf(column, row)); };
    const auto fresh = [&](long from, long to) {
        return from < to ? std::size_t(std::count(at(from), at(to), std::uint8_t(0))) : 0;
    };
    const std::size_t added = fresh(left, right);
    coverage.drawn += added;
    if (row < outside.top || row >= outside.bottom) {
        coverage.drawnOutside += added;
    } else {
        coverage.drawnOutside +=
            fresh(left, std::min(right, outside.left)) + fresh(std::max(left, outside.right), right);
    }
    if (opaque) {
        std::fill(at(left), at(right), std::uint8_t(2));
    } else {
        std::replace(at(left), at(right), std::uint8_t(0), std::uint8_t(1));
    }
}

// Marks what a plain sprite shows of `reach` run by run: the loop that every drawn pixel of a map
// goes through, at the cost of its runs, not of its pixels. `outside` is in grid columns and rows.
bool markRuns(const Sprite& sprite, const PixelRect& reach, const StripSamples& strip, const PixelRect& outside,
              std::vector<std::uint8_t>& drawn, Coverage& coverage) {
    const PixelRect within = strip.grid.samplesOf(reach).cut(strip.samples);
    const long originX = strip.grid.originX, step = strip.grid.step;
    // The grid columns from the one at or right of world x on.
    const auto columnFrom = [&](long x) { return ceilDiv(x - originX, step); };
    bool drawsAny = false;
    for (long row = within.top; row < within.bottom; ++row) {
        const long offsetY = strip.yOf(row) - sprite.y;
        const long v = sprite.repeatY ? wrapped(offsetY, sprite.height) : offsetY;
        const std::vector<AlphaRun>& runs = (*sprite.runs)[std::size_t(sprite.sourceY + v)];
        // The copies of the picture's columns [sourceX, sourceX + width) along the row: one, or
        // for a layer repeating along x, as many as reach across.
        long copy = sprite.repeatX ? reach.left - wrapped(reach.left - sprite.x, sprite.width) : sprite.x;
        for (; copy < reach.right; copy += sprite.width) {
            for (const AlphaRun& run : runs) {
                const long left = std::max(reach.left, copy + std::max(run.begin - sprite.sourceX, 0));
                const long right = std::min(reach.right, copy + std::min(run.end - sprite.sourceX, sprite.width));
                if (left >= right) continue;
                const long first = std::max(columnFrom(left), within.left);
                const long end = std::min(columnFrom(right), within.right);
                if (first >= end) continue;
                drawsAny = true;
                markSpan(first, end, row, run.opaque, strip, outside, drawn, coverage);
            }
            if (!sprite.repeatX) break;
        }
    }
    return drawsAny;
}

// Whether any pixel of a plain sprite's picture shows within the columns [u, u + length) of its
// part, those past its width wrapping round for a band along x.
bool rowShows(const std::vector<AlphaRun>& runs, const Sprite& sprite, long u, long length) {
    const auto shows = [&](long from, long to) {
        return std::any_of(runs.begin(), runs.end(), [&](const AlphaRun& run) {
            return run.end - sprite.sourceX > from && run.begin - sprite.sourceX < to;
        });
    };
    if (length >= sprite.width) return shows(0, sprite.width);
    if (u + length <= sprite.width) return shows(u, u + length);
    return shows(u, sprite.width) || shows(0, u + length - sprite.width);
}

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

PixelRect SampleGrid::samplesOf(const PixelRect& area) const {
    if (area.empty()) return {};
    return {ceilDiv(area.left - originX, step), ceilDiv(area.top - originY, step), ceilDiv(area.right - originX, step),
            ceilDiv(area.bottom - originY, step)};
}

void forEachStrip(const PixelRect& area, const SampleGrid& grid, const std::function<void(const PixelRect&)>& visit) {
    const PixelRect samples = grid.samplesOf(area);
    if (samples.empty()) return;
    const StripSamples columns{samples, grid};
    const long rows = std::max(1L, long(kStripPixels / std::size_t(samples.right - samples.left)));
    const long left = columns.xOf(samples.left), right = columns.xOf(samples.right - 1) + 1;
    for (long top = samples.top; top < samples.bottom; top += rows) {
        const long bottom = std::min(samples.bottom, top + rows);
        visit(PixelRect{left, columns.yOf(top), right, columns.yOf(bottom - 1) + 1});
    }
}

std::size_t changedPixels(const std::vector<Sprite>& before, engine::Color beforeBackground,
                          const std::vector<Sprite>& after, engine::Color afterBackground, const PixelRect& area,
                          const SampleGrid& grid) {
    std::size_t changed = 0;
    forEachStrip(area, grid, [&](const PixelRect& part) {
        const StripSamples strip{grid.samplesOf(part), grid};
        const Canvas first = drawn(before, beforeBackground, strip, part);
        const Canvas second = drawn(after, afterBackground, strip, part);
        const std::vector<std::uint8_t>& a = first.pixels();
        const std::vector<std::uint8_t>& b = second.pixels();
        for (std::size_t at = 0; at < a.size(); at += 3) {
            changed += a[at] != b[at] || a[at + 1] != b[at + 1] || a[at + 2] != b[at + 2];
        }
    });
    return changed;
}

void addCoverage(const std::vector<Sprite>& sprites, const PixelRect& area, const PixelRect& outside,
                 const SampleGrid& grid, bool findSeeThrough, Coverage& coverage) {
    const PixelRect outsideSamples = grid.samplesOf(outside);
    std::vector<std::uint8_t> drawn;  // 1 where any sprite draws, 2 where one covers it
    forEachStrip(area, grid, [&](const PixelRect& part) {
        const StripSamples strip{grid.samplesOf(part), grid};
        const std::size_t width = strip.width();
        drawn.assign(strip.samples.area(), 0);
        for (const Sprite& sprite : sprites) {
            const PixelRect reach = sprite.bounds().cut(part);
            if (reach.empty()) continue;
            if (isPlain(sprite)) {
                if (markRuns(sprite, reach, strip, outsideSamples, drawn, coverage)) {
                    coverage.drawsAny[sprite.layer] = true;
                }
                continue;
            }
            bool drawsAny = false;
            forEachColour(sprite, strip, reach, [&](std::size_t place, Rgba colour) {
                if (colour.a == 0) return;
                drawsAny = true;
                std::uint8_t& pixel = drawn[place];
                if (pixel == 0) {
                    ++coverage.drawn;
                    const long column = strip.samples.left + long(place % width);
                    const long row = strip.samples.top + long(place / width);
                    coverage.drawnOutside += !outsideSamples.holds(column, row);
                }
                pixel = std::max<std::uint8_t>(pixel, colour.a == 255 ? 2 : 1);
            });
            if (drawsAny) coverage.drawsAny[sprite.layer] = true;
        }
        for (long row = strip.samples.top; row < strip.samples.bottom && findSeeThrough; ++row) {
            const auto begin = drawn.begin() + std::ptrdiff_t(strip.placeOf(strip.samples.left, row));
            const auto end = begin + std::ptrdiff_t(width);
            const auto open = [](std::uint8_t pixel) { return pixel != 2; };
            const auto first = std::find_if(begin, end, open);
            if (first == end) continue;
            const auto last = std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(first), open);
            const long left = strip.xOf(strip.samples.left + long(first - begin));
            const long right = strip.xOf(strip.samples.left + long(last.base() - begin) - 1) + 1;
            coverage.seeThrough = coverage.seeThrough.joined({left, strip.yOf(row), right, strip.yOf(row) + 1});
        }
    });
}

bool showsIn(const Sprite& sprite, const PixelRect& area) {
    const PixelRect reach = sprite.bounds().cut(area);
    if (reach.empty()) return false;
    if (!sprite.picture || !sprite.runs) return true;  // the pattern is opaque
    if (!isPlain(sprite)) {
        bool shows = false;
        const SampleGrid every;
        const StripSamples strip{every.samplesOf(reach), every};
        forEachColour(sprite, strip, reach, [&](std::size_t, Rgba colour) { shows = shows || colour.a > 0; });
        return shows;
    }
    const long length = reach.right - reach.left;
    const long u = sprite.repeatX ? wrapped(reach.left - sprite.x, sprite.width) : reach.left - sprite.x;
    const auto rowAt = [&](long v) -> const std::vector<AlphaRun>& {
        return (*sprite.runs)[std::size_t(sprite.sourceY + v)];
    };
    // A band along y shows every row of its picture once it is as tall as the picture.
    if (sprite.repeatY && reach.bottom - reach.top >= sprite.height) {
        for (long v = 0; v < sprite.height; ++v) {
            if (rowShows(rowAt(v), sprite, u, length)) return true;
        }
        return false;
    }
    for (long py = reach.top; py < reach.bottom; ++py) {
        const long v = sprite.repeatY ? wrapped(py - sprite.y, sprite.height) : py - sprite.y;
        if (rowShows(rowAt(v), sprite, u, length)) return true;
    }
    return false;
}

}  // namespace tilemap::detail
