// A level's memory for pictures: what its textures will take, summed from the pictures' headers
// before any is decoded, against what a level may hold.
#include "tilemap/TileMap2D.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <unordered_set>

#include "files/picture_header.hpp"

namespace {

// One texture the map would load, as its picture's header tells it.
struct PictureCost {
    const TileMap2D::Image* image;
    files::PictureSize size;
    std::uint64_t bytes;
};

// The textures the map would load, each once, whose headers can be read, largest first.
std::vector<PictureCost> costsOf(const std::vector<TileMap2D::Image>& images) {
    std::vector<PictureCost> costs;
    std::unordered_set<std::string> counted;
    for (const TileMap2D::Image& image : images) {
        if (!counted.insert(image.key()).second) continue;
        const files::PictureCheck picture = files::checkPictureFile(image.file);
        if (!picture.header) continue;
        costs.push_back({&image, picture.header->size, files::loadedBytes(picture.header->size)});
    }
    std::stable_sort(costs.begin(), costs.end(), [](const auto& a, const auto& b) { return a.bytes > b.bytes; });
    return costs;
}

// The largest few, by name, user, size and cost; the rest only counted, so that a collection of
// thousands of pictures still gives a message that fits the error screen.
std::string listed(const std::vector<PictureCost>& costs) {
    constexpr std::size_t kNamed = 5;
    std::string text;
    std::uint64_t rest = 0;
    for (std::size_t i = 0; i < costs.size(); ++i) {
        const PictureCost& cost = costs[i];
        if (i >= kNamed) {
            rest += cost.bytes;
            continue;
        }
        const std::string file = std::filesystem::path(cost.image->file).lexically_normal().generic_string();
        text += (i ? "; " : "") + file + " (" + cost.image->user + ") " + std::to_string(cost.size.width) + " x " +
                std::to_string(cost.size.height) + ", " + files::mebibytes(cost.bytes);
    }
    if (costs.size() > kNamed) {
        text += "; and " + std::to_string(costs.size() - kNamed) + " more, " + files::mebibytes(rest);
    }
    return text;
}

}  // namespace

void TileMap2D::requirePicturesFit(const std::vector<Image>& images) {
    const std::vector<PictureCost> costs = costsOf(images);
    std::uint64_t total = 0;
    for (const PictureCost& cost : costs) total += cost.bytes;
    if (total <= files::kLevelPictureBytes) return;
    throw MapRefusal(MapRefusal::Kind::PicturesTooLarge,
                     "ERROR: the map's pictures take " + files::mebibytes(total) + " once loaded, more than the " +
                         files::mebibytes(files::kLevelPictureBytes) + " a level may hold: " + listed(costs));
}
