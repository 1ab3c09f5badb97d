// Quad placement and submission shared by the texture and text drawing.
#include "engine/frame/quad_batch.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/frame/shown_frame.hpp"

namespace engine::detail {
namespace {

// Two triangles per quad, corners numbered clockwise from the top-left.
constexpr int kQuadCorners[] = {0, 1, 2, 0, 2, 3};

// SDL's software renderer redraws two triangles that share a diagonal of an axis-aligned
// rectangle as a plain rectangle copy, which is exact when the picture stands upright but loses a
// turn (a quarter turn comes out mirrored and stretched). Turned quads therefore get triangles of
// their own, which every renderer draws as given.
bool standsUpright(const SDL_Vertex (&v)[4]) {
    return v[0].position.y == v[1].position.y && v[2].position.y == v[3].position.y &&
           v[0].position.x == v[3].position.x && v[1].position.x == v[2].position.x &&
           v[1].position.x > v[0].position.x && v[3].position.y > v[0].position.y;
}

// A pixel belongs to a shape when its centre lies inside, as on the GPU; the software renderer
// instead truncates a rectangle's position and size, leaving gaps between neighbours at
// fractional positions. Moving an upright quad's edges to the pixel edges that the centre rule
// picks gives every renderer the same pixels. Returns false when the quad covers no pixel centre.
bool snapToPixelCentres(SDL_Vertex (&v)[4]) {
    const auto edge = [](float x) { return std::ceil(x - 0.5f); };
    const float left = edge(v[0].position.x), right = edge(v[1].position.x);
    const float top = edge(v[0].position.y), bottom = edge(v[3].position.y);
    if (right <= left || bottom <= top) return false;
    v[0].position = {left, top};
    v[1].position = {right, top};
    v[2].position = {right, bottom};
    v[3].position = {left, bottom};
    return true;
}

// SDL's software renderer turns an upright quad back into a whole-texel source rectangle: the
// first corner's texture coordinate times the texture's size, truncated, gives the start, and the
// second corner's, minus that start and truncated towards zero, the extent. 3 / 158 * 158 comes
// back as 2.9999998, and the tile shows texel column 2 where column 3 belongs. So the first edge is
// nudged a sliver up and the second a sliver away from the first: far more than the float error of
// any texture size, far too little to move a sample on the GPU, which samples at texel centres.
// The texture's own edges stay at exactly 0 and 1, which both read exactly and past which the
// software renderer would give up its rectangle copy.
constexpr float kEdgeNudge = 1.0f / 64.0f;

float textureEdge(float texel, float size, float nudge) {
    if (texel <= 0.0f) return 0.0f;
    if (texel >= size) return 1.0f;
    return (texel + nudge) / size;
}

// One axis of a texture window: `start` to `start + length` in texels, reversed for a negative length.
std::pair<float, float> windowEdges(float start, float length, float size) {
    const float end = start + std::fabs(length);
    if (length < 0) return {textureEdge(end, size, kEdgeNudge), textureEdge(start, size, -kEdgeNudge)};
    return {textureEdge(start, size, kEdgeNudge), textureEdge(end, size, kEdgeNudge)};
}

}  // namespace

Placement::Placement(Vector2 anchor, Vector2 origin, float rotation)
    : anchor_(anchor), origin_(origin), rotation_(rotation) {}

Placement::Placement(Vector2 anchor) : anchor_(anchor), origin_{} {}

Vector2 Placement::toWorld(Vector2 local) const {
    return rotation_.apply(local - origin_) + anchor_;
}

TextureWindow textureWindow(Rectangle source, int textureWidth, int textureHeight) {
    const auto [u0, u1] = windowEdges(source.x, source.width, static_cast<float>(textureWidth));
    const auto [v0, v1] = windowEdges(source.y, source.height, static_cast<float>(textureHeight));
    return {u0, v0, u1, v1};
}

void QuadBatch::add(const Placement& placement, Rectangle local, TextureWindow window, Color tint) {
    const Vector2 corners[] = {{local.x, local.y},
                               {local.x + local.width, local.y},
                               {local.x + local.width, local.y + local.height},
                               {local.x, local.y + local.height}};
    const SDL_FPoint uvs[] = {{window.u0, window.v0}, {window.u1, window.v0},
                              {window.u1, window.v1}, {window.u0, window.v1}};
    const SDL_Color colour{tint.r, tint.g, tint.b, tint.a};
    SDL_Vertex quad[4];
    for (int i = 0; i < 4; ++i) {
        const Vector2 screen = mode_.toScreen(placement.toWorld(corners[i]));
        quad[i] = {{screen.x, screen.y}, colour, uvs[i]};
    }
    if (standsUpright(quad)) {
        if (!snapToPixelCentres(quad)) return;
        const int first = static_cast<int>(vertices_.size());
        vertices_.insert(vertices_.end(), quad, quad + 4);
        for (int corner : kQuadCorners) indices_.push_back(first + corner);
        return;
    }
    allUpright_ = false;
    for (int corner : kQuadCorners) {
        indices_.push_back(static_cast<int>(vertices_.size()));
        vertices_.push_back(quad[corner]);
    }
}

void QuadBatch::submit(SDL_Texture* texture, SDL_BlendMode blend) {
    if (indices_.empty()) return;
    frame_.quads(texture, blend, vertices_, indices_, allUpright_);
    vertices_.clear();
    indices_.clear();
    allUpright_ = true;
}

}  // namespace engine::detail
