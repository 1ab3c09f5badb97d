// Each picture format the game reads, and a few it refuses, at 100 x 100 and at 20000 x 20000:
// the game's loader and the map checker give the same verdict. The huge ones would take
// gigabytes and seconds once decoded; both refuse them from their first bytes. Pictures cut
// short or broken, and every kind of BMP, get the same verdict from both too.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

#include <sys/wait.h>

#include "engine/engine.hpp"
#include "engine/texture.hpp"
#include "files/picture_header.hpp"
#include "frame_capture.hpp"
#include "support/picture_headers.hpp"
#include "support/scratch_directory.hpp"
#include "support/special_files.hpp"
#include "tilemap/TileMap2D.hpp"

namespace {

namespace ts = testing_support;

constexpr std::uint32_t kSmall = 100;
constexpr std::uint32_t kHuge = 20000;
const std::string kTooLarge = "image is 20000 x 20000; at most 16384 x 16384";

using Save = std::function<int(SDL_Surface*, const char*)>;

// A whole 100 x 100 picture, saved by SDL in the format `save` writes: of one colour, or a
// gradient, whose pixel data is most of its file.
void savePicture(const std::filesystem::path& file, const Save& save, bool gradient = false) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kSmall, kSmall, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 40, 160, 90, 255));
    for (int y = 0; gradient && y < surface->h; ++y) {
        auto* row = static_cast<std::uint8_t*>(surface->pixels) + std::ptrdiff_t(y) * surface->pitch;
        for (int x = 0; x < surface->w; ++x) {
            row[4 * x] = std::uint8_t(x * 2), row[4 * x + 1] = std::uint8_t(y * 2),
                    row[4 * x + 2] = std::uint8_t(x ^ y);
        }
    }
    ASSERT_EQ(save(surface, file.c_str()), 0) << SDL_GetError();
    SDL_FreeSurface(surface);
}

const Save kSavePng = [](SDL_Surface* s, const char* f) { return IMG_SavePNG(s, f); };
const Save kSaveJpeg = [](SDL_Surface* s, const char* f) { return IMG_SaveJPG(s, f, 90); };
const Save kSaveBmp = [](SDL_Surface* s, const char* f) { return SDL_SaveBMP(s, f); };

std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const std::filesystem::path& file, const std::string& content) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

std::filesystem::path pictureFixture(const std::string& name) {
    return std::filesystem::absolute(tilemap_test::fixture("pictures/" + name));
}

struct Format {
    const char* name;
    std::function<void(const std::filesystem::path&)> small;  ///< writes a whole 100 x 100 picture, or its header
    std::function<std::string()> huge;                        ///< a 20000 x 20000 header
    std::string refusal;                                      ///< why it is refused at both sizes; "" when read
};

// The game's verdict: "" when the texture loads at its size, else the reason it gives.
std::string gameVerdict(const std::filesystem::path& file, std::uint32_t side) {
    try {
        const engine::Texture texture(file.string());
        return texture.width() == int(side) && texture.height() == int(side) ? "" : "loaded at another size";
    } catch (const engine::EngineError& error) {
        return error.reason();
    }
}

// The game's verdict whatever the size: "" when the texture loads.
std::string loadVerdict(const std::filesystem::path& file) {
    try {
        const engine::Texture texture(file.string());
        return "";
    } catch (const engine::EngineError& error) {
        return error.reason();
    }
}

// The checker's verdict on a map whose one image layer shows `file`: "" when it passes the
// picture, else the reason it gives in its report.
std::string checkerVerdict(const std::filesystem::path& folder, const std::filesystem::path& file) {
    const std::filesystem::path map = folder / "picture.tmj";
    std::ofstream(map, std::ios::trunc) << R"({"width":1,"height":1,"tilewidth":8,"tileheight":8,"tilesets":[],)"
                                        << R"("layers":[{"type":"imagelayer","name":"p","image":")" << file.string()
                                        << R"("}]})";
    FILE* pipe = popen(("'" PIPWICK_MAPCHECK "' '" + map.string() + "'").c_str(), "r");
    if (pipe == nullptr) return "the checker did not run";
    std::string report;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) report.append(buffer, n);
    const int status = pclose(pipe);
    const std::string marker = "; refused: " + file.string() + " (image layer 'p': ";
    const std::size_t at = report.find(marker);
    if (at == std::string::npos) return status == 0 ? "" : "failed without refusing: " + report;
    // The one image's refusal ends the report's first line, closing the bracket.
    const std::size_t start = at + marker.size();
    return report.substr(start, report.find(")\n", start) - start);
}

class PictureVerdicts : public tilemap_test::HeadlessWindowTest {};

TEST_F(PictureVerdicts, TheGameAndTheCheckerAgreeOnEachFormatAtBothSizes) {
    const auto notRead = [](const std::string& format) {
        return format + " pictures are not read; the game reads PNG, JPEG and BMP";
    };
    const auto headerOf = [](auto make) {
        return [make](const std::filesystem::path& file) { std::ofstream(file, std::ios::binary) << make(kSmall); };
    };
    const Format formats[] = {
        {"PNG", [](const auto& file) { savePicture(file, kSavePng); }, [] { return ts::pngHeader(kHuge, kHuge); }, ""},
        {"JPEG", [](const auto& file) { savePicture(file, kSaveJpeg); }, [] { return ts::jpegHeader(kHuge, kHuge); },
         ""},
        {"BMP", [](const auto& file) { savePicture(file, kSaveBmp); }, [] { return ts::bmpHeader(kHuge, kHuge); }, ""},
        {"GIF", headerOf([](auto side) { return ts::gifHeader(std::uint16_t(side), std::uint16_t(side)); }),
         [] { return ts::gifHeader(kHuge, kHuge); }, notRead("GIF")},
        {"TIFF", headerOf([](auto side) { return ts::tiffHeader(side, side); }),
         [] { return ts::tiffHeader(kHuge, kHuge); }, notRead("TIFF")},
        {"SVG", headerOf([](auto side) { return ts::svgText(side, side); }), [] { return ts::svgText(kHuge, kHuge); },
         notRead("SVG")},
        {"WebP", headerOf([](auto side) { return ts::webpHeader(side, side); }),
         [] { return ts::webpHeader(kHuge, kHuge); }, notRead("WebP")},
    };
    const ts::ScratchDirectory scratch("pipwick-verdicts");
    for (const Format& format : formats) {
        for (const std::uint32_t side : {kSmall, kHuge}) {
            SCOPED_TRACE(std::string(format.name) + " at " + std::to_string(side));
            // Named .png whatever it holds, as in a level where a picture was saved in the wrong format.
            const std::filesystem::path file =
                scratch.path() / (std::string(format.name) + std::to_string(side) + ".png");
            if (side == kSmall) {
                format.small(file);
            } else {
                std::ofstream(file, std::ios::binary) << format.huge();
            }
            const std::string expected = !format.refusal.empty() ? format.refusal : side == kHuge ? kTooLarge : "";
            EXPECT_EQ(gameVerdict(file, side), expected);
            EXPECT_EQ(checkerVerdict(scratch.path(), file), expected);
        }
    }
}

// A picture cut short, in its pixels or at its end, and one whose pixels are broken: both refuse
// it, with the same reason, in every format the game reads. (libjpeg only warns about a JPEG
// cut short, and SDL_image then showed its lower part in grey.)
TEST_F(PictureVerdicts, APictureCutShortOrBrokenIsRefusedByBoth) {
    const ts::ScratchDirectory scratch("pipwick-verdicts");
    const auto saved = [&](const char* name, const Save& save) {
        const std::filesystem::path file = scratch.path() / name;
        savePicture(file, save, true);
        return contentOf(file);
    };
    const std::string png = saved("whole.png", kSavePng), jpeg = saved("whole.jpg", kSaveJpeg),
                      bmp = saved("whole.bmp", kSaveBmp);
    const std::string progressive = contentOf(pictureFixture("progressive.jpg"));
    const std::string rle8 = contentOf(pictureFixture("rle8.bmp"));
    const auto firstPart = [](const std::string& whole) { return whole.substr(0, whole.size() * 3 / 4); };
    std::string changedPng = png;
    changedPng[png.size() - 13] ^= 0x10;  // the last byte of the last pixel chunk's checksum, before IEND's 12
    const struct {
        const char* name;
        std::string content;
        std::string reason;
    } cases[] = {
        {"a PNG cut in its pixels", firstPart(png), files::kCutShort},
        {"a PNG without its end chunk", png.substr(0, png.size() - 12), files::kCutShort},
        {"a PNG whose pixels fail their checksum", changedPng, "IDAT: CRC error"},
        {"a JPEG cut in its pixels", firstPart(jpeg), files::kCutShort},
        {"a progressive JPEG cut in its pixels", firstPart(progressive), files::kCutShort},
        {"a JPEG whose pixels end early", firstPart(jpeg) + "\xFF\xD9",
         "Corrupt JPEG data: premature end of data segment"},
        {"a BMP cut in its pixels", firstPart(bmp), files::kCutShort},
        {"an RLE8 BMP cut in its pixels", firstPart(rle8), files::kCutShort},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = scratch.path() / "picture.png";
        write(file, c.content);
        EXPECT_EQ(loadVerdict(file), c.reason);
        EXPECT_EQ(checkerVerdict(scratch.path(), file), c.reason);
    }
}

// Every kind of BMP that SDL decodes is read, the right way up, by both: top-down rows, RLE8
// and RLE4, OS/2's headers; the kinds it does not decode are refused by name. (Before, each of
// the first kinds was refused as "broken BMP header".) Each shows quad8's four colours.
TEST_F(PictureVerdicts, EveryKindOfBmpIsReadTheRightWayUpOrRefusedByName) {
    const std::string codings = "the game reads them uncompressed, in RLE8 or RLE4, or with bit fields";
    const struct {
        const char* file;
        std::string refusal;
    } kinds[] = {
        {"bottom-up.bmp", ""},
        {"top-down.bmp", ""},
        {"rle8.bmp", ""},
        {"rle4.bmp", ""},
        {"os2-core.bmp", ""},
        {"os2-info.bmp", ""},
        {"holds-jpeg.bmp", "BMP pictures that hold a JPEG are not read; " + codings},
        {"os2-huffman.bmp", "OS/2 BMP pictures in Huffman coding are not read; " + codings},
        {"two-bits.bmp", "BMP pictures of 2 bits a pixel are not read; the game reads 1, 4, 8, 16, 24 and 32"},
        {"os2-short.bmp",
         "BMP pictures with a 16-byte information header are not read; the game reads those of 12 bytes and of 40 or "
         "more"},
    };
    const engine::Color quadrants[] = {{200, 30, 30, 255}, {30, 200, 30, 255}, {30, 30, 200, 255}, {220, 220, 40, 255}};
    const ts::ScratchDirectory scratch("pipwick-verdicts");
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.file);
        const std::filesystem::path file = pictureFixture(kind.file);
        EXPECT_EQ(loadVerdict(file), kind.refusal);
        EXPECT_EQ(checkerVerdict(scratch.path(), file), kind.refusal);
        if (!kind.refusal.empty()) continue;
        const engine::Texture texture(file.string());
        const tilemap_test::Frame frame = tilemap_test::drawFrame([&] {
            engine::drawTextureV(texture, {0, 0}, engine::WHITE);
        });
        for (int quadrant = 0; quadrant < 4; ++quadrant) {
            EXPECT_EQ(frame.at(2 + quadrant % 2 * 4, 2 + quadrant / 2 * 4), quadrants[quadrant])
                << "quadrant " << quadrant;
        }
    }
}

// The report of the checker on `map`, and its exit status.
std::pair<std::string, int> checkerReport(const std::filesystem::path& map) {
    FILE* pipe = popen(("'" PIPWICK_MAPCHECK "' '" + map.string() + "'").c_str(), "r");
    if (pipe == nullptr) return {"the checker did not run", -1};
    std::string report;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) report.append(buffer, n);
    const int status = pclose(pipe);
    return {report, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The pictures of a map are summed from their headers before any is decoded: three of 6000 x
// 6000, each within what one picture may take (137 MiB), take 412 MiB together, more than a
// level may (256 MiB); the game and the checker refuse the map, naming each picture with its
// figures. A picture named twice is one texture and counts once; with a colour drawn clear in
// one of its uses, it is two. (The pictures are headers only: decoding any would fail.)
TEST_F(PictureVerdicts, ThePicturesOfAMapAreSummedBeforeAnyIsDecoded) {
    const ts::ScratchDirectory scratch("pipwick-verdicts");
    for (const char* name : {"x.png", "y.png", "z.png"}) write(scratch.path() / name, ts::pngHeader(6000, 6000));
    const auto named = [&](const char* name, const char* layer) {
        return (scratch.path() / name).lexically_normal().string() + " (image layer '" + layer +
               "') 6000 x 6000, 137 MiB";
    };
    const struct {
        const char* name;
        std::string layers;
        std::string refusal;  ///< the game's, "" when the pictures fit
    } cases[] = {
        {"three pictures",
         R"({"type":"imagelayer","name":"x","image":"x.png"},{"type":"imagelayer","name":"y","image":"y.png"},)"
         R"({"type":"imagelayer","name":"z","image":"z.png"})",
         "ERROR: the map's pictures take 412 MiB once loaded, more than the 256 MiB a level may hold: " +
             named("x.png", "x") + "; " + named("y.png", "y") + "; " + named("z.png", "z")},
        {"one picture named twice",
         R"({"type":"imagelayer","name":"a","image":"x.png"},{"type":"imagelayer","name":"b","image":"x.png"})", ""},
        {"one picture twice, once with a colour drawn clear",
         R"({"type":"imagelayer","name":"a","image":"x.png"},)"
         R"({"type":"imagelayer","name":"b","image":"x.png","transparentcolor":"#ff00ff"})",
         "ERROR: the map's pictures take 275 MiB once loaded, more than the 256 MiB a level may hold: " +
             named("x.png", "a") + "; " + named("x.png", "b")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path map = scratch.path() / "pictures.tmj";
        write(map, R"({"width":1,"height":1,"tilewidth":8,"tileheight":8,"tilesets":[],"layers":[)" + c.layers + "]}");
        const int texturesBefore = engine::Texture::liveCount();
        std::string refusal;
        try {
            TileMap2D level(map.string());
        } catch (const MapRefusal& error) {
            refusal = error.what();
        } catch (const std::exception&) {
            // The pictures fit, and loading went on to decode them, which fails.
        }
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(engine::Texture::liveCount(), texturesBefore);
        const auto [report, status] = checkerReport(map);
        EXPECT_EQ(status, 1) << report;
        if (c.refusal.empty()) {
            EXPECT_EQ(report.find("pictures take"), std::string::npos) << report;
        } else {
            EXPECT_EQ(report.substr(0, report.find('\n')), map.string() + ": " + c.refusal);
        }
    }
}

// A CMYK JPEG shows the colour it was saved in (SDL_image showed its red as blue).
TEST_F(PictureVerdicts, ACmykJpegShowsItsColour) {
    const engine::Texture texture(pictureFixture("cmyk.jpg").string());
    const tilemap_test::Frame frame = tilemap_test::drawFrame([&] {
        engine::drawTextureV(texture, {0, 0}, engine::WHITE);
    });
    const engine::Color shown = frame.at(8, 8);
    const engine::Color saved{200, 30, 30, 255};  // quad8's first quadrant
    constexpr int kJpegTolerance = 6;
    EXPECT_NEAR(shown.r, saved.r, kJpegTolerance);
    EXPECT_NEAR(shown.g, saved.g, kJpegTolerance);
    EXPECT_NEAR(shown.b, saved.b, kJpegTolerance);
}

// A FIFO, a directory and a device named as a picture: refused by both at once, for the same
// reason, where the checker used to wait on the FIFO for ever. (A hang ends in ctest's timeout.)
TEST_F(PictureVerdicts, TheGameAndTheCheckerRefuseWhatIsNoRegularFileAlike) {
    const ts::ScratchDirectory scratch("pipwick-verdicts");
    for (const auto& special : ts::specialFiles(scratch.path(), ".png")) {
        SCOPED_TRACE(special.kind);
        EXPECT_EQ(gameVerdict(special.path, kSmall), special.reason);
        EXPECT_EQ(checkerVerdict(scratch.path(), special.path), special.reason);
    }
}

}  // namespace
