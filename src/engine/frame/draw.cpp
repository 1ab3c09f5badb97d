// Drawing: clearing, the camera's 2D mode, rectangles and textures, reading pixels back.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/engine.hpp"
#include "engine/frame/draw_state.hpp"
#include "engine/frame/quad_batch.hpp"
#include "engine/frame/rotation.hpp"
#include "engine/frame/shown_frame.hpp"

namespace engine {
namespace {

// Pieces of a tiled fill shorter than this (in texture pixels) are rounding left-overs.
constexpr double kTileEpsilon = 1e-6;

// The quads of the open window's drawing; null while no window is open, when nothing is drawn.
detail::QuadBatch* batch() {
    detail::DrawState* drawing = detail::openDrawing();
    return drawing != nullptr ? &drawing->quads : nullptr;
}

// One piece of one axis of a tiled fill: a stretch of the destination that shows one unbroken
// run of texture pixels.
struct TileSpan {
    double dest;         // start within the destination, destination pixels
    double destLength;   // length in destination pixels
    double texture;      // first texture pixel shown, in [0, texture size)
    double textureLength;  // length in texture pixels
};

double wrap(double value, double period) {
    const double r = std::fmod(value, period);
    return r < 0 ? r + period : r;
}

// Adds the piece of a span that shows texture pixels [start, end). SDL's software renderer copies
// upright quads from whole-pixel source rectangles, so a piece that begins or ends inside a texel
// is cut there, and the part-texel shows that texel whole, squeezed: the same colour that nearest
// sampling gives it.
void addWholeTexels(std::vector<TileSpan>& spans, double dest, double start, double end, double scale) {
    const double firstEdge = std::ceil(start - kTileEpsilon);
    const double lastEdge = std::floor(end + kTileEpsilon);
    if (firstEdge > lastEdge) {
        spans.push_back({dest, (end - start) * scale, std::floor(start), 1});
        return;
    }
    if (firstEdge - start > kTileEpsilon) {
        spans.push_back({dest, (firstEdge - start) * scale, std::floor(start), 1});
    }
    if (lastEdge - firstEdge > kTileEpsilon) {
        spans.push_back({dest + (firstEdge - start) * scale, (lastEdge - firstEdge) * scale, firstEdge,
                         lastEdge - firstEdge});
    }
    if (end - lastEdge > kTileEpsilon) {
        spans.push_back({dest + (lastEdge - start) * scale, (end - lastEdge) * scale, lastEdge, 1});
    }
}

// Cuts one axis of a tiled fill into spans. Each period of `period` texture pixels starts at
// `sourceStart` and wraps at the texture's edge, so destination pixel u shows texture pixel
// (sourceStart + u / scale mod period) mod textureSize.
std::vector<TileSpan> tileSpans(double destLength, double sourceStart, double period,
                                double textureSize, double scale) {
    std::vector<TileSpan> spans;
    if (destLength <= 0 || period <= 0 || textureSize <= 0 || scale <= 0) return spans;
    double dest = 0;
    while (destLength - dest > kTileEpsilon * scale) {
        double texture = wrap(sourceStart, textureSize);
        for (double run = 0; period - run > kTileEpsilon && destLength - dest > kTileEpsilon * scale;) {
            const double length =
                std::min({textureSize - texture, period - run, (destLength - dest) / scale});
            addWholeTexels(spans, dest, texture, texture + length, scale);
            run += length;
            dest += length * scale;
            texture += length;
            if (textureSize - texture <= kTileEpsilon) texture = 0;
        }
    }
    return spans;
}

// Blending an opaque picture at full tint alpha gives the picture itself, so it is copied
// instead, which spares the software renderer its per-pixel blend.
SDL_BlendMode blendingFor(const Texture& texture, Color tint) {
    const bool copy = texture.opaque() && tint.a == SDL_ALPHA_OPAQUE;
    return copy ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
}

void drawPart(const Texture& texture, Rectangle source, const detail::Placement& placement,
              Rectangle local, Color tint) {
    detail::QuadBatch* quads = batch();
    if (texture.handle() == nullptr || quads == nullptr) return;
    quads->add(placement, local, detail::textureWindow(source, texture.width(), texture.height()), tint);
    quads->submit(texture.handle(), blendingFor(texture, tint));
}

}  // namespace

void clearBackground(Color color) {
    if (detail::ShownFrame* frame = detail::openFrame()) frame->clear({color.r, color.g, color.b, color.a});
}

void beginMode2D(const Camera2D& camera) {
    if (detail::DrawState* drawing = detail::openDrawing()) {
        drawing->mode = {true, camera, detail::Rotation(camera.rotation)};
    }
}

void endMode2D() {
    if (detail::DrawState* drawing = detail::openDrawing()) drawing->mode.active = false;
}

void drawRectangle(Rectangle rect, Color color) {
    detail::QuadBatch* quads = batch();
    if (quads == nullptr) return;
    quads->add(detail::Placement({rect.x, rect.y}), {0, 0, rect.width, rect.height}, {}, color);
    quads->submit(nullptr);
}

void drawRectangleLines(Rectangle rect, float thickness, Color color) {
    const float t = std::clamp(thickness, 0.0f, std::min(rect.width, rect.height) / 2);
    const float innerHeight = rect.height - 2 * t;
    const detail::Placement placement({rect.x, rect.y});
    detail::QuadBatch* quads = batch();
    if (quads == nullptr) return;
    quads->add(placement, {0, 0, rect.width, t}, {}, color);
    quads->add(placement, {0, rect.height - t, rect.width, t}, {}, color);
    quads->add(placement, {0, t, t, innerHeight}, {}, color);
    quads->add(placement, {rect.width - t, t, t, innerHeight}, {}, color);
    quads->submit(nullptr);
}

void drawTextureRec(const Texture& texture, Rectangle source, Vector2 position, Color tint) {
    drawPart(texture, source, detail::Placement(position),
             {0, 0, std::fabs(source.width), std::fabs(source.height)}, tint);
}

void drawTextureV(const Texture& texture, Vector2 position, Color tint) {
    const auto w = static_cast<float>(texture.width());
    const auto h = static_cast<float>(texture.height());
    drawPart(texture, {0, 0, w, h}, detail::Placement(position), {0, 0, w, h}, tint);
}

// Sub-quads rather than texture wrapping, so it behaves the same on every renderer.
void drawTextureTiled(const Texture& texture, Rectangle source, Rectangle dest, Vector2 origin,
                      float rotation, float scale, Color tint) {
    detail::QuadBatch* quads = batch();
    if (texture.handle() == nullptr || quads == nullptr) return;
    const auto columns = tileSpans(dest.width, source.x, std::fabs(source.width), texture.width(), scale);
    const auto rows = tileSpans(dest.height, source.y, std::fabs(source.height), texture.height(), scale);
    const detail::Placement placement({dest.x, dest.y}, origin, rotation);
    for (const TileSpan& row : rows) {
        for (const TileSpan& column : columns) {
            const Rectangle part{static_cast<float>(column.texture), static_cast<float>(row.texture),
                                 static_cast<float>(column.textureLength),
                                 static_cast<float>(row.textureLength)};
            const Rectangle local{static_cast<float>(column.dest), static_cast<float>(row.dest),
                                  static_cast<float>(column.destLength),
                                  static_cast<float>(row.destLength)};
            quads->add(placement, local, detail::textureWindow(part, texture.width(), texture.height()), tint);
        }
    }
    quads->submit(texture.handle(), blendingFor(texture, tint));
}

namespace {

// The frame's drawing is finished first, so that what is read is what will be shown.
bool readFramePixels(const SDL_Rect& area, Uint32 format, void* pixels) {
    detail::ShownFrame* frame = detail::openFrame();
    if (frame == nullptr || pixels == nullptr || area.w <= 0 || area.h <= 0) return false;
    return frame->readPixels(area, format, pixels);
}

}  // namespace

bool readPixels(int x, int y, int width, int height, void* rgba) {
    return readFramePixels({x, y, width, height}, SDL_PIXELFORMAT_RGBA32, rgba);
}

bool readPixelsRgb(int x, int y, int width, int height, void* rgb) {
    return readFramePixels({x, y, width, height}, SDL_PIXELFORMAT_RGB24, rgb);
}

}  // namespace engine
