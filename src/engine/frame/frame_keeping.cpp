// Keeping the last frame: the frame's drawing recorded, compared with the last frame's, and drawn
// again only where the two differ.
#include "engine/frame/frame_keeping.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine::detail {
namespace {

// More changed areas than this, or more than this share of the frame, are drawn as one frame.
constexpr std::size_t kMaxAreas = 16;
constexpr double kMaxAreaShare = 0.5;
// More changed commands than this (a screen of animated tiles) are redrawn as the one area that
// holds them all: merging them one by one would cost more than drawing that area.
constexpr std::size_t kMaxChangesMerged = 256;
// How far a quad's texture window may be from its size on screen and still count as unscaled.
constexpr float kUnscaledTolerance = 0.05f;

// The rectangles of upright quads of one opaque colour, or nothing when any quad is turned or
// see-through. Such quads are filled as rectangles: the same pixels in the same colour, but SDL's
// software renderer fills a rectangle row by row, about ten times faster than two triangles.
std::vector<SDL_Rect> opaqueRectangles(const SDL_Vertex* vertices, int count, bool allUpright) {
    std::vector<SDL_Rect> rectangles;
    if (!allUpright || count == 0) return rectangles;
    const SDL_Color colour = vertices[0].color;
    const bool uniform = std::all_of(vertices, vertices + count, [&](const SDL_Vertex& v) {
        return v.color.r == colour.r && v.color.g == colour.g && v.color.b == colour.b && v.color.a == colour.a;
    });
    if (!uniform || colour.a != SDL_ALPHA_OPAQUE) return rectangles;
    for (int first = 0; first + 3 < count; first += 4) {
        const SDL_FPoint topLeft = vertices[first].position;
        const SDL_FPoint bottomRight = vertices[first + 2].position;
        rectangles.push_back({static_cast<int>(topLeft.x), static_cast<int>(topLeft.y),
                              static_cast<int>(bottomRight.x - topLeft.x),
                              static_cast<int>(bottomRight.y - topLeft.y)});
    }
    return rectangles;
}

bool fillRectangles(SDL_Renderer* renderer, const std::vector<SDL_Rect>& rectangles, SDL_Color colour) {
    return SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE) == 0 &&
           SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, colour.a) == 0 &&
           SDL_RenderFillRects(renderer, rectangles.data(), static_cast<int>(rectangles.size())) == 0;
}

// Corners are compared bit for bit: the same bits draw the same pixels, and the few values that
// are equal in other bits (0 and -0) only cost a redraw.
static_assert(sizeof(SDL_Vertex) == sizeof(SDL_FPoint) * 2 + sizeof(SDL_Color), "corners have no padding");

bool sameVertices(const SDL_Vertex* a, const SDL_Vertex* b, std::size_t count) {
    return std::memcmp(a, b, count * sizeof(SDL_Vertex)) == 0;
}

bool overlap(const SDL_Rect& a, const SDL_Rect& b) { return SDL_HasIntersection(&a, &b) == SDL_TRUE; }

bool contains(const SDL_Rect& outer, const SDL_Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect both{};
    SDL_UnionRect(&a, &b, &both);
    return both;
}

// SDL's software renderer copies a scaled picture cut by a clip rectangle with a sampling step of
// its own, so such a copy is only drawn whole; one that keeps its size copies the same texels,
// however it is cut. Turned quads are drawn whole too, to be safe.
bool clipsExactly(const DrawCommand& command, const SDL_Vertex* vertices) {
    if (command.kind == DrawCommand::Kind::Clear || command.texture == nullptr) return true;
    if (!command.allUpright) return false;
    int width = 0, height = 0;
    if (SDL_QueryTexture(command.texture, nullptr, nullptr, &width, &height) != 0) return false;
    for (std::size_t first = 0; first + 3 < command.vertexCount; first += 4) {
        const SDL_Vertex& a = vertices[first];
        const SDL_Vertex& c = vertices[first + 2];
        const float texelsAcross = std::fabs(c.tex_coord.x - a.tex_coord.x) * static_cast<float>(width);
        const float texelsDown = std::fabs(c.tex_coord.y - a.tex_coord.y) * static_cast<float>(height);
        if (std::fabs(texelsAcross - (c.position.x - a.position.x)) > kUnscaledTolerance ||
            std::fabs(texelsDown - (c.position.y - a.position.y)) > kUnscaledTolerance) {
            return false;
        }
    }
    return true;
}

// Overlapping areas become one, until none overlaps another. Each area in turn takes in the
// merged ones it overlaps, which overlap none of the others, until it overlaps none.
void mergeOverlapping(std::vector<SDL_Rect>& areas) {
    std::vector<SDL_Rect> merged;
    merged.reserve(areas.size());
    for (SDL_Rect area : areas) {
        for (std::size_t i = 0; i < merged.size();) {
            if (!overlap(area, merged[i])) {
                ++i;
                continue;
            }
            area = unite(area, merged[i]);
            merged[i] = merged.back();
            merged.pop_back();
            i = 0;  // the grown area may now overlap one already passed
        }
        merged.push_back(area);
    }
    areas = std::move(merged);
}

SDL_Rect enclosing(const std::vector<SDL_Rect>& areas) {
    SDL_Rect all = areas.front();
    for (const SDL_Rect& area : areas) all = unite(all, area);
    return all;
}

// An area is widened over every command, from the first one drawn again, that it cuts and that
// a cut would draw otherwise.
std::vector<SDL_Rect> widenedOver(std::vector<SDL_Rect> areas, const DrawList& list, std::size_t firstDrawn) {
    for (bool grown = true; grown;) {
        grown = false;
        for (SDL_Rect& area : areas) {
            for (std::size_t i = firstDrawn; i < list.size(); ++i) {
                const DrawCommand& command = list[i];
                if (!overlap(command.bounds, area) || contains(area, command.bounds) ||
                    clipsExactly(command, list.vertices(i))) {
                    continue;
                }
                area = unite(area, command.bounds);
                grown = true;
            }
        }
        if (grown) mergeOverlapping(areas);
    }
    return areas;
}

// Whether drawing `areas` again would cost about as much as drawing the whole frame.
bool tooMuchToRedraw(const std::vector<SDL_Rect>& areas, SDL_Rect frame) {
    double share = 0;
    for (const SDL_Rect& area : areas) share += static_cast<double>(area.w) * area.h;
    return areas.size() > kMaxAreas || share > kMaxAreaShare * frame.w * frame.h;
}

bool opaqueClear(const DrawCommand& command) {
    return command.kind == DrawCommand::Kind::Clear && command.colour.a == SDL_ALPHA_OPAQUE;
}

}  // namespace

SDL_Rect boundsOf(const SDL_Vertex* vertices, std::size_t count) {
    float left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (std::size_t i = 0; i < count; ++i) {
        left = std::min(left, vertices[i].position.x), right = std::max(right, vertices[i].position.x);
        top = std::min(top, vertices[i].position.y), bottom = std::max(bottom, vertices[i].position.y);
    }
    if (!(left < right && top < bottom)) return {};
    // Far outside any frame, the corners are held where whole numbers still hold them.
    constexpr float kFar = 1 << 24;
    const auto whole = [&](float edge) { return static_cast<int>(std::clamp(edge, -kFar, kFar)); };
    const int x = whole(std::floor(left));
    const int y = whole(std::floor(top));
    return {x, y, whole(std::ceil(right)) - x, whole(std::ceil(bottom)) - y};
}

bool drawQuads(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Vertex* vertices, int vertexCount,
               const int* indices, int indexCount, bool allUpright) {
    if (indexCount == 0) return true;
    const std::vector<SDL_Rect> rectangles =
        texture == nullptr ? opaqueRectangles(vertices, vertexCount, allUpright) : std::vector<SDL_Rect>{};
    if (!rectangles.empty()) return fillRectangles(renderer, rectangles, vertices[0].color);
    if (texture == nullptr && SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND) != 0) return false;
    return SDL_RenderGeometry(renderer, texture, vertices, vertexCount, indices, indexCount) == 0;
}

void DrawList::addClear(SDL_Color colour, SDL_Rect frame) {
    DrawCommand command;
    command.kind = DrawCommand::Kind::Clear;
    command.colour = colour;
    command.bounds = frame;
    commands_.push_back(command);
}

void DrawList::addQuads(DrawCommand command, const std::vector<SDL_Vertex>& vertices, const std::vector<int>& indices) {
    command.firstVertex = static_cast<std::uint32_t>(vertices_.size());
    command.vertexCount = static_cast<std::uint32_t>(vertices.size());
    command.firstIndex = static_cast<std::uint32_t>(indices_.size());
    command.indexCount = static_cast<std::uint32_t>(indices.size());
    vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
    indices_.insert(indices_.end(), indices.begin(), indices.end());
    commands_.push_back(command);
}

void DrawList::clear() {
    commands_.clear();
    vertices_.clear();
    indices_.clear();
}

bool DrawList::same(std::size_t i, const DrawList& other, std::size_t j) const {
    const DrawCommand& a = commands_[i];
    const DrawCommand& b = other.commands_[j];
    if (a.kind != b.kind) return false;
    if (a.kind == DrawCommand::Kind::Clear) {
        return a.colour.r == b.colour.r && a.colour.g == b.colour.g && a.colour.b == b.colour.b &&
               a.colour.a == b.colour.a && a.bounds.w == b.bounds.w && a.bounds.h == b.bounds.h;
    }
    if (a.texture != b.texture || a.picture != b.picture || a.blend != b.blend || a.allUpright != b.allUpright ||
        a.vertexCount != b.vertexCount || a.indexCount != b.indexCount) {
        return false;
    }
    if (!sameVertices(vertices_.data() + a.firstVertex, other.vertices_.data() + b.firstVertex, a.vertexCount)) {
        return false;
    }
    // Upright quads always come as the same two triangles of their four corners.
    if (a.allUpright) return true;
    return std::equal(indices_.begin() + a.firstIndex, indices_.begin() + a.firstIndex + a.indexCount,
                      other.indices_.begin() + b.firstIndex);
}

bool DrawList::draw(SDL_Renderer* renderer, std::size_t i, const SDL_Rect* clip) const {
    const DrawCommand& command = commands_[i];
    if (command.kind == DrawCommand::Kind::Clear) {
        const SDL_Color c = command.colour;
        if (SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a) != 0) return false;
        if (clip == nullptr) return SDL_RenderClear(renderer) == 0;
        // A clear fills the whole target whatever the clip; a plain fill writes the same pixels where asked.
        return SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE) == 0 && SDL_RenderFillRect(renderer, clip) == 0;
    }
    if (command.texture != nullptr && SDL_SetTextureBlendMode(command.texture, command.blend) != 0) return false;
    return drawQuads(renderer, command.texture, vertices_.data() + command.firstVertex,
                     static_cast<int>(command.vertexCount), indices_.data() + command.firstIndex,
                     static_cast<int>(command.indexCount), command.allUpright);
}

bool Underlay::draw(SDL_Renderer* renderer, const DrawList& list, std::size_t length, SDL_Point frameSize,
                    Uint32 format) {
    length_ = 0;
    if (!texture_ || size_.x != frameSize.x || size_.y != frameSize.y) {
        texture_.reset(SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_TARGET, frameSize.x, frameSize.y));
        size_ = frameSize;
        if (!texture_ || SDL_SetTextureBlendMode(texture_.get(), SDL_BLENDMODE_NONE) != 0 ||
            SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeNearest) != 0) {
            texture_.reset();
            return false;
        }
    }
    SDL_Texture* frame = SDL_GetRenderTarget(renderer);
    if (SDL_SetRenderTarget(renderer, texture_.get()) != 0) return false;
    bool drawn = true;
    for (std::size_t i = 0; i < length && drawn; ++i) drawn = list.draw(renderer, i, nullptr);
    // Drawing goes back to the frame whatever happened; an underlay not drawn in full is not used.
    const bool back = SDL_SetRenderTarget(renderer, frame) == 0;
    if (drawn && back) length_ = length;
    return drawn && back;
}

bool Underlay::copy(SDL_Renderer* renderer, const SDL_Rect& area) const {
    return SDL_RenderCopy(renderer, texture_.get(), &area, &area) == 0;
}

void FrameKeeping::clear(SDL_Color colour, SDL_Rect frame) { current_.addClear(colour, frame); }

void FrameKeeping::quads(SDL_Texture* texture, SDL_BlendMode blend, const std::vector<SDL_Vertex>& vertices,
                         const std::vector<int>& indices, bool allUpright) {
    DrawCommand command;
    command.texture = texture;
    command.picture = pictureOf(texture);
    command.blend = blend;
    command.allUpright = allUpright;
    command.bounds = boundsOf(vertices.data(), vertices.size());
    // A batch numbers its corners from its own first one, so equal commands have equal indices.
    current_.addQuads(command, vertices, indices);
}

void FrameKeeping::pictureChanged(SDL_Texture* texture) {
    if (texture == nullptr) return;
    pictures_[texture] = nextPicture_++;
    lastAsked_ = nullptr;
}

bool FrameKeeping::draws(SDL_Texture* texture) const {
    if (texture == nullptr) return false;
    for (std::size_t i = 0; i < current_.size(); ++i) {
        if (current_[i].texture == texture) return true;
    }
    return false;
}

// Tiles come in long runs from one texture, so the last answer is kept.
std::uint64_t FrameKeeping::pictureOf(SDL_Texture* texture) {
    if (texture == nullptr || pictures_.empty()) return 0;
    if (texture != lastAsked_) {
        const auto found = pictures_.find(texture);
        lastAsked_ = texture;
        lastAnswer_ = found == pictures_.end() ? 0 : found->second;
    }
    return lastAnswer_;
}

// How many of this frame's first commands draw what the last frame's did.
std::size_t FrameKeeping::sameBeginning() const {
    const std::size_t shared = std::min(current_.size(), last_.size());
    std::size_t same = 0;
    while (same < shared && current_.same(same, last_, same)) ++same;
    return same;
}

// Commands at the same place in both lists that differ, and commands in one list that have no
// partner in the other (between the lists' common beginning and end), mark where the frame
// changes. Any other pixel is covered by the same commands in the same order in both frames.
std::vector<SDL_Rect> FrameKeeping::changedAreas(SDL_Rect frame, std::size_t sameFirst) const {
    std::vector<SDL_Rect> areas;
    const auto mark = [&](const SDL_Rect& bounds) {
        SDL_Rect inFrame{};
        if (SDL_IntersectRect(&bounds, &frame, &inFrame) == SDL_TRUE) areas.push_back(inFrame);
    };
    const std::size_t shared = std::min(current_.size(), last_.size());
    if (current_.size() == last_.size()) {
        for (std::size_t i = sameFirst; i < shared; ++i) {
            if (current_.same(i, last_, i)) continue;
            mark(current_[i].bounds);
            mark(last_[i].bounds);
        }
    } else {
        std::size_t tail = 0;
        while (tail < shared - sameFirst && current_.same(current_.size() - 1 - tail, last_, last_.size() - 1 - tail)) {
            ++tail;
        }
        for (std::size_t i = sameFirst; i < current_.size() - tail; ++i) mark(current_[i].bounds);
        for (std::size_t i = sameFirst; i < last_.size() - tail; ++i) mark(last_[i].bounds);
    }
    return areas;
}

// The underlay that changed areas start from, and so the first command to draw over it: the one
// kept while what it shows is unchanged, else a new one of the commands that stayed the same in
// this frame and the last, once they start with a clear and are more than it.
std::size_t FrameKeeping::underlayFor(SDL_Renderer* renderer, std::size_t sameFirst, SDL_Point frameSize) {
    if (underlay_.length() > sameFirst) underlay_.forget();
    if (underlay_.length() > 0) return underlay_.length();
    const std::size_t steady = std::min(sameFirst, lastSameFirst_);
    if (steady < 2 || !opaqueClear(current_[0])) return 0;
    const bool drawn = underlay_.draw(renderer, current_, steady, frameSize, video_.targetFormat());
    return failures().check(drawn, "draw the frame's underlay") ? steady : 0;
}

void FrameKeeping::redraw(SDL_Renderer* renderer, const std::vector<SDL_Rect>& areas, std::size_t firstDrawn) {
    for (const SDL_Rect& area : areas) {
        failures().check(SDL_RenderSetClipRect(renderer, &area) == 0, "clip the frame's drawing");
        if (firstDrawn > 0) failures().check(underlay_.copy(renderer, area), "copy the frame's underlay");
        for (std::size_t i = firstDrawn; i < current_.size(); ++i) {
            if (overlap(current_[i].bounds, area))
                failures().check(current_.draw(renderer, i, &area), "draw the frame");
        }
    }
    failures().check(SDL_RenderSetClipRect(renderer, nullptr) == 0, "clip the frame's drawing");
}

void FrameKeeping::redrawAll(SDL_Renderer* renderer) {
    for (std::size_t i = 0; i < current_.size(); ++i)
        failures().check(current_.draw(renderer, i, nullptr), "draw the frame");
}

// The changed areas grown to what is drawn again whole, or the whole frame where they are too
// many or too large to be worth cutting out.
std::vector<SDL_Rect> FrameKeeping::areasToRedraw(std::vector<SDL_Rect> changed, SDL_Rect frame,
                                                  std::size_t firstDrawn) const {
    if (changed.size() > kMaxChangesMerged) {
        changed = {enclosing(changed)};
    } else {
        mergeOverlapping(changed);
    }
    // Widening only grows the areas, so what is already too much stays so; and many separate
    // changes are drawn as one frame without working out first how far each widens.
    if (tooMuchToRedraw(changed, frame)) return {frame};
    std::vector<SDL_Rect> areas = widenedOver(std::move(changed), current_, firstDrawn);
    if (tooMuchToRedraw(areas, frame)) return {frame};
    return areas;
}

std::vector<SDL_Rect> FrameKeeping::redrawChanges(SDL_Renderer* renderer, SDL_Rect frame) {
    const std::size_t sameFirst = sameBeginning();
    std::vector<SDL_Rect> changed = changedAreas(frame, sameFirst);
    std::size_t firstDrawn = 0;
    if (!changed.empty()) {
        firstDrawn = underlayFor(renderer, sameFirst, {frame.w, frame.h});
        changed = areasToRedraw(std::move(changed), frame, firstDrawn);
    }
    redraw(renderer, changed, firstDrawn);
    lastSameFirst_ = sameFirst;
    return changed;
}

std::vector<SDL_Rect> FrameKeeping::draw(SDL_Renderer* renderer, SDL_Point frameSize, bool overLast) {
    const SDL_Rect frame{0, 0, frameSize.x, frameSize.y};
    std::vector<SDL_Rect> drawn;
    if (overLast) {
        drawn = redrawChanges(renderer, frame);
    } else {
        underlay_.forget();
        lastSameFirst_ = 0;
        redrawAll(renderer);
        drawn = {frame};
    }
    std::swap(current_, last_);
    current_.clear();
    return drawn;
}

}  // namespace engine::detail
