// Keeping the last frame: this frame's drawing, recorded as plain values, is compared with the
// last frame's, and only what differs is drawn again over the frame the window still holds.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/video/video.hpp"

namespace engine::detail {

// One drawing call into the frame, in frame pixels. Equal commands draw equal pixels.
struct DrawCommand {
    enum class Kind : std::uint8_t { Clear, Quads };
    Kind kind = Kind::Quads;                   ///< fill the whole frame, or quads of one texture
    SDL_Texture* texture = nullptr;            ///< null: plain colour
    std::uint64_t picture = 0;                 ///< which picture the texture held (a freed one's address is reused)
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;  ///< the texture's blending when drawn
    bool allUpright = true;                    ///< every quad stands upright (see QuadBatch)
    SDL_Color colour{};                        ///< a clear's colour
    std::uint32_t firstVertex = 0, vertexCount = 0;  ///< its corners in the list's vertices
    std::uint32_t firstIndex = 0, indexCount = 0;    ///< its triangles in the list's indices
    SDL_Rect bounds{};                               ///< every pixel it may touch
};

// The drawing calls of one frame, in order.
class DrawList {
public:
    void addClear(SDL_Color colour, SDL_Rect frame);  ///< a clear of the whole frame
    void addQuads(DrawCommand command, const std::vector<SDL_Vertex>& vertices,
                  const std::vector<int>& indices);        ///< quads; the command's ranges are filled in here
    void clear();                                          ///< empties it, keeping its memory
    bool empty() const { return commands_.empty(); }       ///< nothing recorded
    std::size_t size() const { return commands_.size(); }  ///< commands recorded
    const DrawCommand& operator[](std::size_t i) const { return commands_[i]; }  ///< the i-th command
    /// The i-th command here draws what `other`'s j-th does.
    bool same(std::size_t i, const DrawList& other, std::size_t j) const;
    bool draw(SDL_Renderer* renderer, std::size_t i,
              const SDL_Rect* clip) const;  ///< draws one command; false: SDL failed
    const SDL_Vertex* vertices(std::size_t i) const { return &vertices_[commands_[i].firstVertex]; }  ///< its corners

private:
    std::vector<DrawCommand> commands_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

// A picture of the first commands of the frame, drawn once while they stay the same from frame
// to frame. An area drawn again starts as a copy of it, and only the commands after those are
// drawn over it: under a walking actor, the sky, the hills and the tiles are not drawn again.
class Underlay {
public:
    std::size_t length() const { return length_; }  ///< the commands it shows; 0: none
    void forget() { length_ = 0; }                  ///< it shows nothing to be trusted any more
    /// Draws the list's first `length` commands into it as into the frame, a picture in `format`;
    /// false when it cannot.
    bool draw(SDL_Renderer* renderer, const DrawList& list, std::size_t length, SDL_Point frameSize, Uint32 format);
    bool copy(SDL_Renderer* renderer, const SDL_Rect& area) const;  ///< its pixels of the area, into the target

private:
    TexturePtr texture_;                             ///< frame-sized, drawn into like the frame
    SDL_Point size_{};                               ///< its size
    std::size_t length_ = 0;                         ///< how many of the frame's first commands it shows
};

/// Draws quads gathered in screen pixels (a null texture: plain colour), as QuadBatch submits them;
/// false when SDL failed (SDL_GetError says why).
bool drawQuads(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Vertex* vertices, int vertexCount,
               const int* indices, int indexCount, bool allUpright);
/// The whole pixels that these vertices may touch.
SDL_Rect boundsOf(const SDL_Vertex* vertices, std::size_t count);

// This frame's drawing, recorded as a list of commands, and the last frame's. Drawing the frame
// draws all of the list, or, over a frame that still holds the last one, only the areas where the
// two lists differ, clipped to them; nothing at all when they agree. Whether the frame still holds
// the last one is not known here: ShownFrame, which owns what the window shows, says.
class FrameKeeping {
public:
    explicit FrameKeeping(Video& video) : video_(video) {}  ///< the underlay in the video's target layout
    void clear(SDL_Color colour, SDL_Rect frame);  ///< records a clear
    void quads(SDL_Texture* texture, SDL_BlendMode blend, const std::vector<SDL_Vertex>& vertices,
               const std::vector<int>& indices, bool allUpright);  ///< records quads
    void pictureChanged(SDL_Texture* texture);     ///< the texture was drawn into or freed: it shows another picture
    bool draws(SDL_Texture* texture) const;        ///< this frame's recorded drawing shows the texture
    /// Draws the recorded frame into the renderer's target, which holds the last frame when
    /// `overLast`; it becomes the last frame. Returns the areas drawn: the whole frame, the parts
    /// that changed, or none.
    std::vector<SDL_Rect> draw(SDL_Renderer* renderer, SDL_Point frameSize, bool overLast);

private:
    std::size_t sameBeginning() const;
    std::vector<SDL_Rect> changedAreas(SDL_Rect frame, std::size_t sameFirst) const;
    std::vector<SDL_Rect> areasToRedraw(std::vector<SDL_Rect> changed, SDL_Rect frame, std::size_t firstDrawn) const;
    std::size_t underlayFor(SDL_Renderer* renderer, std::size_t sameFirst, SDL_Point frameSize);
    std::vector<SDL_Rect> redrawChanges(SDL_Renderer* renderer, SDL_Rect frame);
    void redraw(SDL_Renderer* renderer, const std::vector<SDL_Rect>& areas, std::size_t firstDrawn);
    void redrawAll(SDL_Renderer* renderer);
    std::uint64_t pictureOf(SDL_Texture* texture);
    SdlFailures& failures() { return video_.failures(); }

    Video& video_;
    DrawList current_;                                          ///< this frame's drawing
    DrawList last_;                                             ///< the last frame's, as drawn
    Underlay underlay_;                                         ///< the frame's unchanging first commands, drawn
    std::size_t lastSameFirst_ = 0;                             ///< first commands unchanged at the last finish
    std::uint64_t nextPicture_ = 1;                             ///< the number the next changed picture gets
    std::unordered_map<SDL_Texture*, std::uint64_t> pictures_;  ///< textures whose picture changed, by number
    SDL_Texture* lastAsked_ = nullptr;                          ///< the texture pictureOf answered last
    std::uint64_t lastAnswer_ = 0;                              ///< and its answer
};

}  // namespace engine::detail
