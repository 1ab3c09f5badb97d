// The steps of a tile set that both formats share, once its own fields are read: cutting a grid,
// finding described tiles, ordering a collection, sizing images from their headers, and making
// the set whole.
#include "tiled/detail/tileset_steps.hpp"

#include "tiled/detail/reader_text.hpp"

#include "files/picture_header.hpp"

#include <algorithm>
#include <limits>

namespace tiled::detail {

// An empty imageDir stands for the map's own directory. The result is still relative to the
// context's base directory, which imageSizeOnDisk puts in front before opening the file.
std::filesystem::path imagePathIn(const std::filesystem::path& imageDir, std::string_view image) {
    return imageDir.empty() ? std::filesystem::path(image) : imageDir / image;
}

// Run this on the finished set, not while tiles are being read: an animation may show a tile that
// comes later in the file.
void checkAnimations(const Tileset& tileset) {
    for (const Tile& tile : tileset.tiles()) {
        for (const AnimationFrame& frame : tile.animation()) {
            if (!tileset.tile(frame.tileId)) {
                fail("Tile set " + inQuotes(tileset.name()) + " tile " + std::to_string(tile.id()) +
                     ": animation frame shows tile " + std::to_string(frame.tileId) + ", which the set lacks");
            }
        }
    }
}

// Takes the block of tile numbers from the context before the moves, since the draft's tile count
// is needed for it. The draft is used up afterwards.
std::unique_ptr<Tileset> finishedTileset(ReadContext& context, TilesetDraft& draft) {
    const std::uint32_t firstNumber = context.numberTiles(draft.tiles.size());
    return std::make_unique<Tileset>(std::move(draft.parts), std::move(draft.tiles), firstNumber);
}

// Gives the draft one tile per cell, row by row, so that a tile's id equals its index. Columns and
// count are worked out from the image size only where the file leaves them out. The caller must
// have made sure that the tile size is above 0, as the steps are divisors.
void cutGrid(ReadContext& context, TilesetDraft& draft, bool columnsGiven, bool countGiven, const std::string& owner) {
    TilesetParts& set = draft.parts;
    const std::int64_t stepX = std::int64_t(set.tileSize.x) + set.spacing;
    const std::int64_t stepY = std::int64_t(set.tileSize.y) + set.spacing;
    // The editor's own rule for how many cells fit in the image.
    const auto fitting = [&](int imageExtent, std::int64_t step) {
        // The last tile needs no gap after it, hence the added spacing: an extent of 70, no
        // margin, spacing 2 and 16-pixel tiles give (70 + 2) / 18 = 4, where 70 / 18 would give 3.
        return std::max<std::int64_t>(0, (std::int64_t(imageExtent) - 2 * set.margin + set.spacing) / step);
    };
    if (!columnsGiven) {
        set.columns = int(fitting(set.imageSize.x, stepX));
    }
    if (!countGiven) {
        set.tileCount =
            int(std::min<std::int64_t>(std::numeric_limits<int>::max(), set.columns * fitting(set.imageSize.y, stepY)));
    }
    if (set.tileCount > 0 && set.columns <= 0) {
        fail(owner + " has " + std::to_string(set.tileCount) + " tiles but no columns");
    }
    // Has to come before the resize, so that a count over the map's limit is refused before memory
    // is taken for it. The cap on the derived count above does not hide an oversized grid, as the
    // capped value is refused here as well.
    context.countTiles(std::size_t(set.tileCount), set.name);
    draft.tiles.resize(std::size_t(set.tileCount));
    for (int id = 0; id < set.tileCount; ++id) {
        TileParts& tile = draft.tiles[std::size_t(id)];
        tile.id = std::uint32_t(id);
        const std::int64_t x = set.margin + (id % set.columns) * stepX;
        const std::int64_t y = set.margin + (id / set.columns) * stepY;
        if (x > std::numeric_limits<int>::max() || y > std::numeric_limits<int>::max()) {
            fail(owner + ": tile " + std::to_string(id) + " lies beyond any image size");
        }
        tile.drawingRect = {int(x), int(y), set.tileSize.x, set.tileSize.y};
    }
}

// Only finds a tile that cutGrid has made and never adds one. A missing id is refused like one out
// of range; for a set of 20 tiles, 0 to 19 are accepted.
TileParts& describedGridTile(TilesetDraft& draft, std::optional<std::int64_t> id, const std::string& owner) {
    if (!id || *id < 0 || *id >= draft.parts.tileCount) {
        fail(owner + " describes a tile whose \"id\" is not one of its " + std::to_string(draft.parts.tileCount) +
             " tiles");
    }
    return draft.tiles[std::size_t(*id)];
}

// Works in place, so references to the draft's tiles taken earlier may show a different tile
// afterwards. Once sorted, equal ids are neighbours, and comparing each tile with the one before
// it finds every repeat.
void sortCollection(TilesetDraft& draft, const std::string& owner) {
    std::sort(draft.tiles.begin(), draft.tiles.end(),
              [](const TileParts& a, const TileParts& b) { return a.id < b.id; });
    for (std::size_t i = 1; i < draft.tiles.size(); ++i) {
        if (draft.tiles[i].id == draft.tiles[i - 1].id) {
            fail(owner + " lists tile " + std::to_string(draft.tiles[i].id) + " twice");
        }
    }
}

// Returns no size for a picture whose header is refused, unless `needed` is set, in which case it
// fails with the refusal as the reason.
std::optional<Vec2i> imageSizeOnDisk(const ReadContext& context, const std::filesystem::path& image,
                                     const std::string& owner, bool needed) {
    const std::filesystem::path file = context.baseDir() / image;
    // Read from the header as the game reads it, so that what the game refuses gives no size here.
    const files::PictureCheck picture = files::checkPictureFile(file);
    if (!picture.header && needed) {
        fail(owner + " does not give the size of its image, and the image cannot be read for it: " +
             file.generic_string() + ": " + picture.refusal);
    }
    if (!picture.header) return std::nullopt;
    return Vec2i{int(picture.header->size.width), int(picture.header->size.height)};
}

void findImageSize(const ReadContext& context, TilesetParts& set, bool needed, const std::string& owner) {
    if (const auto size = imageSizeOnDisk(context, set.imagePath, owner, needed)) {
        set.imageSize = *size;
    }
}

// Compares sets across the whole map, so it is for when all of them are read. Only the pointers
// are sorted; the order of `tilesets` does not change.
void checkFirstGids(const std::vector<std::unique_ptr<Tileset>>& tilesets) {
    std::vector<const Tileset*> byGid;
    for (const auto& tileset : tilesets) {
        byGid.push_back(tileset.get());
    }
    std::sort(byGid.begin(), byGid.end(), [](auto* a, auto* b) { return a->firstGid() < b->firstGid(); });
    for (std::size_t i = 1; i < byGid.size(); ++i) {
        if (byGid[i]->firstGid() == byGid[i - 1]->firstGid()) {
            fail("Tile sets " + inQuotes(byGid[i - 1]->name()) + " and " + inQuotes(byGid[i]->name()) +
                 " share firstgid " + std::to_string(byGid[i]->firstGid()));
        }
    }
}

}  // namespace tiled::detail
