// The warnings' pictures: decoded as the game would load them, with the runs of pixels that show.
#include "tilemap/detail/map_pictures.hpp"

#include "tilemap/TileMap2D.hpp"
#include "tilemap/detail/texture_key.hpp"

namespace tilemap::detail {
namespace {

// Pictures decoded for the model at most: past this, a picture is drawn as the opaque pattern, so
// that a map of huge pictures costs the warnings no more memory than this.
constexpr std::size_t kDecodedBytesBudget = std::size_t(512) << 20;
constexpr int kBytesPerPixel = 4;

AlphaRows alphaRowsOf(const engine::PicturePixels& picture) {
    AlphaRows rows(std::size_t(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* alpha = &picture.rgba[std::size_t(y) * std::size_t(picture.width) * kBytesPerPixel + 3];
        std::vector<AlphaRun>& runs = rows[std::size_t(y)];
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t a = alpha[std::size_t(x) * kBytesPerPixel];
            if (a == 0) continue;
            const bool opaque = a == 255;
            if (runs.empty() || runs.back().end != x || runs.back().opaque != opaque) runs.push_back({x, x, opaque});
            runs.back().end = x + 1;
        }
    }
    return rows;
}

}  // namespace

std::shared_ptr<const DecodedPicture> MapPictures::kept(const std::string& key, const std::string& file,
                                                        const std::optional<files::FileStamp>& stamp) const {
    if (!previous_ || !stamp) return nullptr;
    const auto found = previous_->find(key);
    if (found == previous_->end() || !found->second) return nullptr;
    return found->second->file == file && found->second->stamp == stamp ? found->second : nullptr;
}

const DecodedPicture* MapPictures::find(const std::string& image, std::optional<tiled::Rgb> transparent) {
    const std::string key = textureKey(image, transparent);
    const auto [at, added] = pictures_.try_emplace(key);
    if (added && decodedBytes_ <= kDecodedBytesBudget) {
        const std::string file = TileMap2D::imageFile(mapPath_, image);
        // Taken before the file is read: a save while it is read then shows as a change next time.
        const std::optional<files::FileStamp> stamp = files::stampOf(file);
        at->second = kept(key, file, stamp);
        if (!at->second) {
            std::string reason;
            std::optional<engine::PicturePixels> pixels =
                engine::decodePicturePixels(file, engineColour(transparent), reason);
            if (pixels) {
                AlphaRows runs = alphaRowsOf(*pixels);
                at->second = std::make_shared<const DecodedPicture>(
                    DecodedPicture{std::move(*pixels), std::move(runs), file, stamp});
            }
        }
        if (at->second) decodedBytes_ += at->second->pixels.rgba.size();
        if (decodedBytes_ > kDecodedBytesBudget) at->second.reset();
    }
    return at->second.get();
}

}  // namespace tilemap::detail
