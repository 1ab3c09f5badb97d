// Steps of a tile set that both formats share, once its own fields are read: its grid cut into
// tiles, its described tiles found, its collection put in order, its images sized from their
// headers, and the set made whole, numbered in the map's tile list.
#pragma once

#include "tiled/detail/map_draft.hpp"
#include "tiled/detail/read_context.hpp"
#include "tiled/tiled.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tiled::detail {

// The largest tile id a set may have: the bits of a gid below its flip flags.
constexpr std::int64_t kLargestTileId = ~kCellFlags;

// An image a tile set names, as the map sees it: relative to the set's own file (`imageDir`, empty
// for a set in the map); an absolute path stays as it is.
std::filesystem::path imagePathIn(const std::filesystem::path& imageDir, std::string_view image);
// The tile set made whole, its tiles numbered on from the sets before it.
std::unique_ptr<Tileset> finishedTileset(ReadContext& context, TilesetDraft& draft);
// A grid set's tiles, cut from its image by the editor's rule; its columns and tile count come
// from the image where the file gives none (`columnsGiven`, `countGiven`).
void cutGrid(ReadContext& context, TilesetDraft& draft, bool columnsGiven, bool countGiven, const std::string& owner);
// The grid tile that a tile description names by `id`; fails for an id the set does not have.
TileParts& describedGridTile(TilesetDraft& draft, std::optional<std::int64_t> id, const std::string& owner);
// A collection's tiles in id order; fails for an id listed twice.
void sortCollection(TilesetDraft& draft, const std::string& owner);
// Fails for an animation frame that shows a tile the set lacks.
void checkAnimations(const Tileset& tileset);
// The size of an image that a tile set names (as the map sees it), read from the file's header;
// when it is `needed`, an image without a readable size is an error.
std::optional<Vec2i> imageSizeOnDisk(const ReadContext& context, const std::filesystem::path& image,
                                     const std::string& owner, bool needed);
// Sets a grid tile set's image size, which its file left out, from the image itself.
void findImageSize(const ReadContext& context, TilesetParts& set, bool needed, const std::string& owner);
// Fails when two of the map's tile sets share a first gid.
void checkFirstGids(const std::vector<std::unique_ptr<Tileset>>& tilesets);

}  // namespace tiled::detail
