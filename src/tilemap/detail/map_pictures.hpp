// The pictures of a map as the warnings' model reads them: decoded without a window, once each.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/picture_pixels.hpp"
#include "files/file_stamp.hpp"
#include "tiled/tiled.hpp"

namespace tilemap::detail {

// The pixels of one row of a picture that show (alpha above 0), as runs: [begin, end) in the
// row, each either wholly opaque or wholly see-through in part.
struct AlphaRun {
    int begin = 0, end = 0;  ///< the columns it covers, [begin, end)
    bool opaque = false;     ///< every pixel of it wholly opaque
};
using AlphaRows = std::vector<std::vector<AlphaRun>>;  ///< a picture's runs, row by row

// A picture as the model reads it: its pixels and runs, and the state of the file they came from.
struct DecodedPicture {
    engine::PicturePixels pixels;           ///< as the game would load it, its clear colour made clear
    AlphaRows runs;                         ///< its pixels that show, row by row
    std::string file;                       ///< as the game opens it
    std::optional<files::FileStamp> stamp;  ///< the file's, taken before it was read
};

// Pictures by the image's name and the colour drawn clear in it, as the game keys its textures
// (textureKey); null for one that has no pixels.
using DecodedPictures = std::map<std::string, std::shared_ptr<const DecodedPicture>>;

// The pictures that a map's drawing uses, each decoded once when it is first asked for, as the
// game would load it, or taken from `previous` when its file is as it was then. A picture that is
// missing, refused or past the decoding budget has no pixels: the model draws it as an opaque
// pattern, so that whatever covers, moves or flips it still counts.
class MapPictures {
public:
    /// the map's pictures, beside it; those of `previous` (may be null) whose files are unchanged are shared
    MapPictures(std::string mapPath, const DecodedPictures* previous)
        : mapPath_(std::move(mapPath)), previous_(previous) {}
    // The picture named `image` (as the map writes it) with `transparent` made clear, or null when
    // it has no pixels.
    const DecodedPicture* find(const std::string& image, std::optional<tiled::Rgb> transparent);
    const DecodedPictures& pictures() const { return pictures_; }  ///< every picture asked for so far

private:
    std::shared_ptr<const DecodedPicture> kept(const std::string& key, const std::string& file,
                                               const std::optional<files::FileStamp>& stamp) const;

    std::string mapPath_;
    const DecodedPictures* previous_;
    std::size_t decodedBytes_ = 0;
    DecodedPictures pictures_;
};

}  // namespace tilemap::detail
