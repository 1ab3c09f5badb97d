// A level map made in the Tiled editor, with every image it names loaded up front, drawn
// layer by layer with offsets and parallax relative to a 2D camera.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/camera.hpp"
#include "engine/texture.hpp"
#include "engine/types.hpp"
#include "files/file_stamp.hpp"
#include "tiled/tiled.hpp"
#include "tilemap/map_advice.hpp"
#include "tilemap/TileAnimations.hpp"

// The game's refusal of a map it read but cannot draw, in the game's own words; its kind lets a
// tool that sorts refusals (the map checker's error codes) tell them apart without the words.
class MapRefusal : public std::runtime_error, public tilemap::MapAdvice {
public:
    enum class Kind {
        UndrawableLayer,   ///< a layer of a kind the game does not draw
        TileWithoutImage,  ///< a cell whose tile, or one of its frames, has no image
        PicturesTooLarge,  ///< pictures that would take more memory once loaded than a level may
    };
    /// the game's text; `advice`, the checker's words for each layer the game cannot draw
    MapRefusal(Kind kind, const std::string& text, std::vector<std::string> advice = {})
        : std::runtime_error(text), tilemap::MapAdvice(std::move(advice)), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }  ///< what the game could not draw

private:
    Kind kind_;
};

// A parsed map, its texture cache and its animation clock, which starts when the map is loaded.
class TileMap2D {
public:
    // Reads the map at `path` (readMap) and loads every image it names; needs an open window.
    // Throws what readMap throws, engine::EngineError when one of its images cannot be loaded
    // (its reason opens with what uses the image: "used by image layer 'sky': ...").
    explicit TileMap2D(const std::string& path);
    // Takes the map tiled::parse read from `path` (or the one readMap gave), refuses it as readMap
    // does and loads every image it names; needs an open window. Throws what the other one throws.
    TileMap2D(std::unique_ptr<tiled::Map> read, const std::string& path);
    // The same, for a reload: the textures of `previous` (the map this one replaces, or null)
    // whose files are as they were when it loaded them are shared, not decoded again, so a save
    // of the map alone costs none of its pictures. `previous` is left as it was.
    TileMap2D(std::unique_ptr<tiled::Map> read, const std::string& path, const TileMap2D* previous);
    // The map at `path` as the game takes it, before any image is loaded; needs no window. Throws
    // the game's texts for a map it refuses: the reader's tiled::ReadError, "Failed to load
    // tile-map %s. Error: %s" when the file as a whole cannot be read and "ERROR: ..." for bad
    // content, and a MapRefusal "ERROR: Unsupported Tileson layer type %u"
    // for a layer it cannot draw, "ERROR: Tile-map is missing image: " for a cell whose tile (or
    // one of its frames) has no image.
    static std::unique_ptr<tiled::Map> readMap(const std::string& path);
    // Throws readMap's texts for content of a map already read that the game cannot draw (a layer
    // it cannot draw, a cell whose tile has no image); returns when the game can draw it all.
    static void requireDrawable(const tiled::Map& map);
    // The file the game opens for `image`, named by the map at `mapPath`: an absolute path as it
    // stands, any other joined to the map's folder with one slash ("./Data/sky.png" for
    // "Data/Level 1.tmj", "./sky.png" for "level.tmj").
    static std::string imageFile(const std::string& mapPath, const std::string& image);
    // An image a map names, as the game loads it.
    struct Image {
        std::string name;                       ///< as the map writes it
        std::string file;                       ///< the file opened for it (imageFile)
        std::optional<tiled::Rgb> transparent;  ///< the colour drawn clear in it, if any
        std::string user;                       ///< what uses it: "image layer 'sky'", "tile set 'props'"
        std::string key() const;  ///< the texture it loads as: its name as written, and the colour drawn clear
    };
    // Every image that `map`, read from `mapPath`, names, in the order the game loads them: the
    // image layers (a group's where the group stands), then each tile set's one image or else its
    // tiles' own images. An image named twice is listed twice.
    static std::vector<Image> imagesOf(const tiled::Map& map, const std::string& mapPath);
    // Throws a MapRefusal "ERROR: the map's pictures take N MiB once loaded, more than the 256 MiB
    // a level may hold: FILE (USER) W x H, N MiB; ..." when `images` (of imagesOf; the map checker
    // passes those it found there), each texture once and sized from its header alone, would take
    // more than files::kLevelPictureBytes; an image whose header cannot be read counts nothing, as
    // its load fails anyway. Needs no window: nothing is decoded.
    static void requirePicturesFit(const std::vector<Image>& images);
    // Why loading a map would refuse the picture `file`: no picture of a format the game reads,
    // too large, or its pixels cut short or broken; empty when it decodes whole. Needs no window.
    static std::string pictureRefusal(const std::string& file);
    virtual ~TileMap2D() = default;
    TileMap2D(const TileMap2D&) = delete;
    TileMap2D& operator=(const TileMap2D&) = delete;

    const tiled::Map& tiledMap() const { return *map; }  ///< the map as read
    engine::Vector2 getSize() const;  ///< the map's width and height in tiles
    void update(float frameTime);     ///< advances the tile animations by the frame's time, in seconds
    void advanceTime(std::chrono::microseconds step);  ///< advances the tile animations by `step`
    // The tile to draw for a cell of `tile` now: the current frame of an animated tile, else `tile`.
    const tiled::Tile& shownTile(const tiled::Tile& tile) const { return animations.shown(tile); }
    // Draws every layer, bottom first, in world coordinates seen through `camera`; only the
    // tiles that can touch the camera's view are drawn.
    void draw(const engine::Camera2D& camera, engine::Color tint) const;
    // The band a repeating image layer fills from world 0, one frame long: the frame's size unless
    // set. The map checker's whole-map picture sets the game's frame, which its window is not.
    void setRepeatBand(engine::Vector2 band) { repeatBand = band; }

private:
    // What every layer of one draw shares, worked out once from the camera.
    struct DrawView {
        engine::Vector2 drift;       ///< parallax origin on screen minus the screen's middle, in pixels
        engine::Rectangle tileArea;  ///< world area in which a tile's grid corner may lie and still be seen
    };

    std::unique_ptr<tiled::Map> map;  ///< the parsed map; never null
    TileAnimations animations;        ///< which frame each animated tile shows
    // One loaded image: its texture, which the map that replaces this one on a reload shares while
    // the file stays as it was, and the file's state when it was read.
    struct LoadedTexture {
        std::shared_ptr<const engine::Texture> texture;  ///< never null
        std::string file;                                ///< as opened
        std::optional<files::FileStamp> stamp;           ///< taken before it was read
    };
    /// loaded images, keyed by the path exactly as the map file writes it and any colour drawn clear
    std::unordered_map<std::string, LoadedTexture> textures;
    std::vector<const engine::Texture*> tileTextures;  ///< each tile's texture by its number; null without one
    engine::Vector2 largestTileReach;  ///< farthest a tile reaches from its grid corner (image and offset), for culling
    std::optional<engine::Vector2> repeatBand;  ///< the band of repeating image layers; the frame when unset

    void growTileReach(const tiled::Tileset& tileset);                ///< widens largestTileReach to the set's tiles
    void loadTexture(const Image& image, const TileMap2D* previous);  ///< adds one image unless cached or kept
    void resolveTileTextures();  ///< finds every tile's texture once, for tileTextures
    const engine::Texture& textureFor(const std::string& key) const;  ///< cached texture or "missing image" error
    DrawView viewThrough(const engine::Camera2D& camera) const;  ///< the parallax drift and culling area of `camera`
    void drawLayer(const tiled::Layer& layer, const DrawView& view, engine::Vector2 offset,
                   engine::Color tint) const;  ///< works out the layer's offset, draws by kind
    void drawTileLayer(const tiled::Layer& layer, engine::Vector2 offset, const engine::Rectangle& view,
                       engine::Color tint) const;  ///< tiles that can touch `view`, column by column
    void drawImageLayer(const tiled::Layer& layer, engine::Vector2 offset,
                        engine::Color tint) const;  ///< once or repeated
};
