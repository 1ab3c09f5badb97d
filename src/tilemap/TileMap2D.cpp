// Loading a map's images once and drawing its layers with offsets, parallax and culling.
#include "tilemap/TileMap2D.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>

#include "engine/engine.hpp"
#include "tilemap/detail/texture_key.hpp"

namespace {

// Reads the map file; a failed read throws the reader's error, which says it as the game does.
std::unique_ptr<tiled::Map> loadMap(const std::string& path) {
    const std::filesystem::path file(path);
    return tiled::parse(file, tiled::isLzmaFileName(file));
}

using tilemap::detail::engineColour;
using tilemap::detail::textureKey;

// The cache key of a tile: its set's grid image, or the tile's own image in a collection.
std::string imageKeyOf(const tiled::Tile& tile) {
    const auto& setImage = tile.tileset().imagePath();
    return textureKey(setImage.empty() ? tile.image().string() : setImage.string(), tile.tileset().transparentColor());
}

[[noreturn]] void failOnUndrawableLayer(const tiled::Layer& layer) {
    throw MapRefusal(MapRefusal::Kind::UndrawableLayer,
                     engine::textFormat("ERROR: Unsupported Tileson layer type %u", static_cast<unsigned>(layer.type())));
}

// The key's image name alone: a key's colour follows a NUL. Built whole, as a path may be
// longer than a formatted text holds.
[[noreturn]] void failOnMissingImage(const std::string& key) {
    throw MapRefusal(MapRefusal::Kind::TileWithoutImage,
                     "ERROR: Tile-map is missing image: " + key.substr(0, key.find('\0')) + "\n");
}

// Whether some collection tile has no image, so that a cell showing it could not be drawn.
bool hasTileWithoutImage(const tiled::Map& map) {
    return std::any_of(map.tilesets().begin(), map.tilesets().end(), [](const auto& tileset) {
        return tileset->imagePath().empty() &&
               std::any_of(tileset->tiles().begin(), tileset->tiles().end(),
                           [](const tiled::Tile& tile) { return tile.image().empty(); });
    });
}

bool hasImage(const tiled::Tile& tile) { return !tile.tileset().imagePath().empty() || !tile.image().empty(); }

// A cell of `tile` shows the tile or, when it is animated, each of its frames in turn.
void requireImages(const tiled::Tile& tile) {
    if (!hasImage(tile)) failOnMissingImage("");
    for (const tiled::AnimationFrame& frame : tile.animation()) {
        if (const tiled::Tile* shown = tile.tileset().tile(frame.tileId); shown && !hasImage(*shown)) {
            failOnMissingImage("");
        }
    }
}

// Refuses, with the texts the drawing would give, a map that holds something the game cannot draw.
void requireDrawable(const std::vector<tiled::Layer>& layers, bool checkCells) {
    for (const auto& layer : layers) {
        switch (layer.type()) {
        case tiled::LayerType::TileLayer:
            if (checkCells) {
                for (const auto& object : layer.tileObjects()) requireImages(object.tile());
            }
            break;
        case tiled::LayerType::ImageLayer:
            break;
        case tiled::LayerType::Group:
            requireDrawable(layer.layers(), checkCells);
            break;
        default:
            failOnUndrawableLayer(layer);
        }
    }
}

// The map's folder and an image the map names, joined with one slash ("./Data" and "sky.png"
// give "./Data/sky.png"; "./", a map's folder when its path names none, gives "./sky.png"), so
// that a message names the file as a designer would write it; an absolute image path is
// already the file.
std::string joinedImagePath(const std::string& directory, const std::string& image) {
    if (directory.empty() || std::filesystem::path(image).is_absolute()) return image;
    return directory.ends_with('/') ? directory + image : directory + '/' + image;
}

void addImage(std::vector<TileMap2D::Image>& images, const std::string& mapPath, const std::string& name,
              std::optional<tiled::Rgb> transparent, std::string user) {
    images.push_back({name, TileMap2D::imageFile(mapPath, name), transparent, std::move(user)});
}

std::string quoted(const std::string& name) { return "'" + name + "'"; }

// The images of the image layers among `layers`, a group's where the group stands.
void addLayerImages(std::vector<TileMap2D::Image>& images, const std::string& mapPath,
                    const std::vector<tiled::Layer>& layers) {
    for (const auto& layer : layers) {
        if (layer.type() == tiled::LayerType::ImageLayer) {
            addImage(images, mapPath, layer.image(), layer.transparentColor(), "image layer " + quoted(layer.name()));
        } else if (layer.type() == tiled::LayerType::Group) {
            addLayerImages(images, mapPath, layer.layers());
        }
    }
}

// The map, once it is known to be one the game can draw.
std::unique_ptr<tiled::Map> drawableMap(std::unique_ptr<tiled::Map> map) {
    try {
        TileMap2D::requireDrawable(*map);
    } catch (const MapRefusal& refusal) {
        // The game's text first, then the checker's words for each layer it cannot draw.
        throw MapRefusal(refusal.kind(), refusal.what(), tilemap::adviceFor(*map));
    }
    return map;
}

// A grid index for a world coordinate, saturated so that far-away views cannot overflow.
int gridIndex(double cells) {
    if (!(cells > static_cast<double>(INT_MIN))) return INT_MIN;
    if (!(cells < static_cast<double>(INT_MAX))) return INT_MAX;
    return static_cast<int>(std::floor(cells));
}

}  // namespace

std::unique_ptr<tiled::Map> TileMap2D::readMap(const std::string& path) { return drawableMap(loadMap(path)); }

void TileMap2D::requireDrawable(const tiled::Map& map) { ::requireDrawable(map.layers(), hasTileWithoutImage(map)); }

std::string TileMap2D::imageFile(const std::string& mapPath, const std::string& image) {
    return joinedImagePath(engine::directoryPath(mapPath), image);
}

std::string TileMap2D::pictureRefusal(const std::string& file) { return engine::pictureRefusal(file); }

std::vector<TileMap2D::Image> TileMap2D::imagesOf(const tiled::Map& map, const std::string& mapPath) {
    std::vector<Image> images;
    addLayerImages(images, mapPath, map.layers());
    for (const auto& tileset : map.tilesets()) {
        const auto transparent = tileset->transparentColor();
        const std::string user = "tile set " + quoted(tileset->name());
        if (!tileset->imagePath().empty()) {
            addImage(images, mapPath, tileset->imagePath().string(), transparent, user);
            continue;
        }
        for (const auto& tile : tileset->tiles()) {
            if (!tile.image().empty()) {
                addImage(images, mapPath, tile.image().string(), transparent,
                         "tile " + std::to_string(tile.id()) + " of " + user);
            }
        }
    }
    return images;
}

TileMap2D::TileMap2D(const std::string& path) : TileMap2D(loadMap(path), path) {}

std::string TileMap2D::Image::key() const { return textureKey(name, transparent); }

TileMap2D::TileMap2D(std::unique_ptr<tiled::Map> read, const std::string& path)
    : TileMap2D(std::move(read), path, nullptr) {}

TileMap2D::TileMap2D(std::unique_ptr<tiled::Map> read, const std::string& path, const TileMap2D* previous)
    : map(drawableMap(std::move(read))) {
    const std::vector<Image> images = imagesOf(*map, path);
    requirePicturesFit(images);
    try {
        for (const Image& image : images) loadTexture(image, previous);
    } catch (const engine::EngineError& error) {
        // An image layer that names no image is opened as the map's folder, which fails here.
        std::vector<std::string> advice = tilemap::adviceFor(*map);
        if (advice.empty()) throw;
        throw tilemap::MapImageError(error, std::move(advice));
    }
    resolveTileTextures();
    for (const auto& tileset : map->tilesets()) growTileReach(*tileset);
    animations = TileAnimations(*map);
}

void TileMap2D::growTileReach(const tiled::Tileset& tileset) {
    // A tile reaches from its grid corner as far as its image, moved by its set's offset.
    const tiled::Vec2i offset = tileset.tileOffset();
    const auto grow = [&](int width, int height) {
        largestTileReach.x = std::max(largestTileReach.x, static_cast<float>(width + std::abs(offset.x)));
        largestTileReach.y = std::max(largestTileReach.y, static_cast<float>(height + std::abs(offset.y)));
    };
    grow(tileset.tileSize().x, tileset.tileSize().y);
    for (const auto& tile : tileset.tiles()) grow(tile.drawingRect().width, tile.drawingRect().height);
}

void TileMap2D::loadTexture(const Image& image, const TileMap2D* previous) {
    const std::string key = image.key();
    if (textures.contains(key)) return;
    // Taken before the file is read: a save while it is read then shows as a change next time.
    std::optional<files::FileStamp> stamp = files::stampOf(image.file);
    if (previous != nullptr) {
        const auto kept = previous->textures.find(key);
        if (stamp && kept != previous->textures.end() && kept->second.file == image.file &&
            kept->second.stamp == stamp) {
            textures.try_emplace(key, kept->second);
            return;
        }
    }
    try {
        auto texture = std::make_shared<const engine::Texture>(image.file, engineColour(image.transparent));
        textures.try_emplace(key, LoadedTexture{std::move(texture), image.file, std::move(stamp)});
    } catch (const engine::EngineError& error) {
        // The file alone does not say where in the map to look: the second line names its user.
        const std::string reason = error.reason().empty() ? "" : ": " + error.reason();
        throw engine::EngineError(error.what(), "used by " + image.user + reason);
    }
}

void TileMap2D::resolveTileTextures() {
    for (const auto& tileset : map->tilesets()) {
        for (const auto& tile : tileset->tiles()) {
            if (tile.number() >= tileTextures.size()) tileTextures.resize(tile.number() + 1, nullptr);
            const auto found = textures.find(imageKeyOf(tile));
            tileTextures[tile.number()] = found == textures.end() ? nullptr : found->second.texture.get();
        }
    }
}

engine::Vector2 TileMap2D::getSize() const {
    return {static_cast<float>(map->size().x), static_cast<float>(map->size().y)};
}

void TileMap2D::update(float frameTime) {
    advanceTime(std::chrono::microseconds(std::llround(static_cast<double>(frameTime) * 1e6)));
}

void TileMap2D::advanceTime(std::chrono::microseconds step) { animations.advance(step); }

const engine::Texture& TileMap2D::textureFor(const std::string& key) const {
    const auto found = textures.find(key);
    if (found == textures.end()) failOnMissingImage(key);
    return *found->second.texture;
}

void TileMap2D::draw(const engine::Camera2D& camera, engine::Color tint) const {
    const DrawView view = viewThrough(camera);
    for (const auto& layer : map->layers()) drawLayer(layer, view, {0.0f, 0.0f}, tint);
}

TileMap2D::DrawView TileMap2D::viewThrough(const engine::Camera2D& camera) const {
    const int width = engine::screenWidth();
    const int height = engine::screenHeight();
    const tiled::Vec2f origin = map->parallaxOrigin();
    const engine::Vector2 originOnScreen = engine::worldToScreen({origin.x, origin.y}, camera);
    DrawView view;
    view.drift = {originOnScreen.x - static_cast<float>(width / 2), originOnScreen.y - static_cast<float>(height / 2)};
    // The all-zero stand-in camera of a scene without one reads as the screen itself here,
    // which is where such a scene draws.
    view.tileArea = engine::visibleWorldRect(camera, width, height);
    // A tile is drawn from its grid corner, moved by its set's offset, as large as its image.
    view.tileArea.x -= largestTileReach.x;
    view.tileArea.y -= largestTileReach.y;
    view.tileArea.width += 2.0f * largestTileReach.x;
    view.tileArea.height += 2.0f * largestTileReach.y;
    return view;
}

void TileMap2D::drawLayer(const tiled::Layer& layer, const DrawView& view, engine::Vector2 offset,
                          engine::Color tint) const {
    // A layer moves back by (1 - its parallax factor) of the parallax origin's drift.
    const engine::Vector2 layerOffset{
        (offset.x + layer.offset().x) - view.drift.x * (1.0f - layer.parallax().x),
        (offset.y + layer.offset().y) - view.drift.y * (1.0f - layer.parallax().y)};

    switch (layer.type()) {
    case tiled::LayerType::TileLayer:
        drawTileLayer(layer, layerOffset, view.tileArea, tint);
        break;
    case tiled::LayerType::ImageLayer:
        drawImageLayer(layer, layerOffset, tint);
        break;
    case tiled::LayerType::Group:
        for (const auto& child : layer.layers()) drawLayer(child, view, layerOffset, tint);
        break;
    default:
        failOnUndrawableLayer(layer);
    }
}

void TileMap2D::drawTileLayer(const tiled::Layer& layer, engine::Vector2 offset, const engine::Rectangle& view,
                              engine::Color tint) const {
    const auto& tiles = layer.tileObjects();
    const tiled::Vec2i grid = map->tileSize();
    if (tiles.empty() || grid.x <= 0 || grid.y <= 0) return;

    const auto drawTile = [&](const tiled::TileObject& object) {
        const tiled::Tile& tile = shownTile(object.tile());
        const tiled::IntRect cell = tile.drawingRect();
        const engine::Rectangle source{static_cast<float>(cell.x), static_cast<float>(cell.y),
                                       static_cast<float>(cell.width), static_cast<float>(cell.height)};
        const tiled::Vec2i moved = tile.tileset().tileOffset();
        const engine::Vector2 position{
            offset.x + static_cast<float>(object.column()) * static_cast<float>(grid.x) + static_cast<float>(moved.x),
            offset.y + static_cast<float>(object.row()) * static_cast<float>(grid.y) + static_cast<float>(moved.y)};
        const engine::Texture* texture = tileTextures[tile.number()];
        if (texture == nullptr) failOnMissingImage(imageKeyOf(tile));
        engine::drawTextureRec(*texture, source, position, tint);
    };

    // The grid cells whose corner lies in the view, column by column; empty columns cost nothing.
    const int firstColumn = gridIndex((static_cast<double>(view.x) - offset.x) / grid.x);
    const int lastColumn = gridIndex((static_cast<double>(view.x) + view.width - offset.x) / grid.x);
    const int firstRow = gridIndex((static_cast<double>(view.y) - offset.y) / grid.y);
    const int lastRow = gridIndex((static_cast<double>(view.y) + view.height - offset.y) / grid.y);
    tiles.forEachIn(firstColumn, lastColumn, firstRow, lastRow, drawTile);
}

void TileMap2D::drawImageLayer(const tiled::Layer& layer, engine::Vector2 offset, engine::Color tint) const {
    const engine::Texture& texture = textureFor(textureKey(layer.image(), layer.transparentColor()));
    const bool repeatX = layer.hasRepeatX();
    const bool repeatY = layer.hasRepeatY();
    if (!repeatX && !repeatY) {
        engine::drawTextureV(texture, offset, tint);
        return;
    }
    const auto textureWidth = static_cast<float>(texture.width());
    const auto textureHeight = static_cast<float>(texture.height());
    const auto width = repeatBand ? repeatBand->x : static_cast<float>(engine::screenWidth());
    const auto height = repeatBand ? repeatBand->y : static_cast<float>(engine::screenHeight());
    // A repeating layer fills a band as long as the screen from world x 0 (or y 0); its
    // offset scrolls the picture inside the band instead of moving the band.
    engine::Rectangle source{0.0f, 0.0f, textureWidth, textureHeight};
    engine::Rectangle destination{offset.x, offset.y, textureWidth, textureHeight};
    if (repeatX) {
        source.x = -offset.x;
        destination.x = 0.0f;
        destination.width = width;
    }
    if (repeatY) {
        source.y = -offset.y;
        destination.y = 0.0f;
        destination.height = height;
    }
    engine::drawTextureTiled(texture, source, destination, {0.0f, 0.0f}, 0.0f, 1.0f, tint);
}
