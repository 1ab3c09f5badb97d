// Animated GIFs from RGB frames: changed areas only, exact colours where they fit in a palette.
#include "capture/detail/gif_encoder.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace capture::detail {
namespace {

constexpr int kBytesPerPixel = 3;
constexpr int kPaletteColours = 256;  // the most a GIF palette holds
// The file's own palette sits right after the 6-byte signature and the 7-byte screen descriptor.
constexpr std::size_t kGlobalPaletteOffset = 13;

std::uint32_t rgbAt(const std::uint8_t* pixel) {
    return (std::uint32_t{pixel[0]} << 16) | (std::uint32_t{pixel[1]} << 8) | pixel[2];
}

GifColorType colourOf(std::uint32_t rgb) {
    return {static_cast<GifByteType>(rgb >> 16), static_cast<GifByteType>(rgb >> 8), static_cast<GifByteType>(rgb)};
}

// giflib hands the encoded bytes here, a few hundred at a time.
int writeToFile(GifFileType* gif, const GifByteType* data, int length) {
    auto* file = static_cast<CaptureFile*>(gif->UserData);
    return file->write(data, static_cast<std::size_t>(length)) ? length : 0;
}

// The smallest palette size a GIF allows for this many colours: a power of two from 2 up.
int paletteSizeFor(int colours) {
    int size = 2;
    while (size < colours) size *= 2;
    return size;
}

}  // namespace

// Up to 256 colours with their indices, found again through a small open-addressed table.
class GifEncoder::Palette {
public:
    int size() const { return size_; }
    const GifColorType* colours() const { return colours_.data(); }

    // The colour's index, or -1 when it is not in the palette.
    int find(std::uint32_t rgb) const {
        for (std::size_t slot = slotOf(rgb);; slot = (slot + 1) % kSlots) {
            if (keys_[slot] == 0) return -1;
            if (keys_[slot] == rgb + 1) return values_[slot];
        }
    }

    // Adds a colour not yet in the palette; false when the palette is full.
    bool add(std::uint32_t rgb) {
        if (size_ == kPaletteColours) return false;
        std::size_t slot = slotOf(rgb);
        while (keys_[slot] != 0) slot = (slot + 1) % kSlots;
        keys_[slot] = rgb + 1;
        values_[slot] = static_cast<std::uint8_t>(size_);
        colours_[static_cast<std::size_t>(size_++)] = colourOf(rgb);
        return true;
    }

    // The colour at an index, as 0xRRGGBB.
    std::uint32_t rgb(int index) const {
        const GifColorType& c = colours_[static_cast<std::size_t>(index)];
        return (std::uint32_t{c.Red} << 16) | (std::uint32_t{c.Green} << 8) | c.Blue;
    }

    // Every colour of `other` that this palette lacks, added; false (and unchanged) when
    // they do not all fit.
    bool addAllOf(const Palette& other) {
        int missing = 0;
        for (int i = 0; i < other.size_; ++i) missing += find(other.rgb(i)) < 0 ? 1 : 0;
        if (size_ + missing > kPaletteColours) return false;
        for (int i = 0; i < other.size_; ++i) {
            if (find(other.rgb(i)) < 0) add(other.rgb(i));
        }
        return true;
    }

private:
    static constexpr std::size_t kSlots = 1024;  // four per colour: probes stay short

    static std::size_t slotOf(std::uint32_t rgb) { return (rgb * 2654435761u) >> 22; }

    std::array<std::uint32_t, kSlots> keys_{};  // colour + 1; 0 marks a free slot
    std::array<std::uint8_t, kSlots> values_{};
    std::array<GifColorType, kPaletteColours> colours_{};
    int size_ = 0;
};

namespace {

using Palette = GifEncoder::Palette;

// Calls `visit(rgb)` for each pixel of the area, row by row, stopping when it returns false.
template <typename Visit>
bool eachPixel(const RgbFrame& frame, int left, int top, int width, int height, Visit visit) {
    for (int y = top; y < top + height; ++y) {
        const std::uint8_t* pixel =
            frame.pixels.data() + (static_cast<std::size_t>(y) * frame.width + left) * kBytesPerPixel;
        for (int x = 0; x < width; ++x, pixel += kBytesPerPixel) {
            if (!visit(rgbAt(pixel))) return false;
        }
    }
    return true;
}

}  // namespace

void GifEncoder::GifCloser::operator()(GifFileType* gif) const { EGifCloseFile(gif, nullptr); }

GifEncoder::GifEncoder(std::string name, int width, int height)
    : file_(std::move(name)), width_(width), height_(height), global_(std::make_unique<Palette>()) {}

GifEncoder::~GifEncoder() = default;

std::string GifEncoder::failure() const { return file_.failed() ? file_.failure() : giflibFailure_; }

bool GifEncoder::giflibFailed(int error) {
    if (giflibFailure_.empty()) giflibFailure_ = GifErrorString(error);
    return false;
}

bool GifEncoder::start(const RgbFrame& first) {
    int error = 0;
    gif_.reset(EGifOpen(&file_, writeToFile, &error));
    if (!gif_) return giflibFailed(error);
    // The palette is written now as a placeholder and filled in at the end, once every
    // colour of the recording has been seen.
    const std::array<GifColorType, kPaletteColours> placeholder{};
    ColorMapObject* palette = GifMakeMapObject(kPaletteColours, placeholder.data());
    EGifSetGifVersion(gif_.get(), true);
    const int status = EGifPutScreenDesc(gif_.get(), first.width, first.height, 8, 0, palette);
    GifFreeMapObject(palette);
    if (status != GIF_OK) return giflibFailed(gif_->Error);

    static const char kApplication[] = "NETSCAPE2.0";
    const GifByteType repeatForever[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_.get(), APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif_.get(), sizeof kApplication - 1, kApplication) != GIF_OK ||
        EGifPutExtensionBlock(gif_.get(), sizeof repeatForever, repeatForever) != GIF_OK ||
        EGifPutExtensionTrailer(gif_.get()) != GIF_OK) {
        return giflibFailed(gif_->Error);
    }
    return true;
}

bool GifEncoder::add(RgbFrame& frame) {
    if (failed()) return false;
    if (frame.width != width_ || frame.height != height_ ||
        frame.pixels.size() != static_cast<std::size_t>(width_) * height_ * kBytesPerPixel) {
        return giflibFailed(E_GIF_ERR_DATA_TOO_BIG);
    }
    if (frames_ == 0 && !start(frame)) return false;
    const Area area = frames_ == 0 ? Area{0, 0, width_, height_} : changedArea(frame);
    // Each frame goes to the system as soon as it is encoded, so a full disk ends the
    // recording at once rather than at its end.
    if (!writeImage(frame, area) || !file_.flush()) return false;
    previous_.swap(frame.pixels);
    ++frames_;
    return true;
}

GifEncoder::Area GifEncoder::changedArea(const RgbFrame& frame) const {
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * kBytesPerPixel;
    auto row = [&](const std::vector<std::uint8_t>& pixels, int y) { return pixels.data() + y * rowBytes; };
    auto rowDiffers = [&](int y) { return std::memcmp(row(previous_, y), row(frame.pixels, y), rowBytes) != 0; };
    int top = 0;
    while (top < height_ && !rowDiffers(top)) ++top;
    // An unchanged frame still needs a picture to carry its delay: one unchanged pixel.
    if (top == height_) return {0, 0, 1, 1};
    int bottom = height_ - 1;
    while (!rowDiffers(bottom)) --bottom;

    auto pixelDiffers = [&](int x, int y) {
        return std::memcmp(row(previous_, y) + x * kBytesPerPixel, row(frame.pixels, y) + x * kBytesPerPixel,
                           kBytesPerPixel) != 0;
    };
    int left = width_;
    int right = -1;
    for (int y = top; y <= bottom; ++y) {
        for (int x = 0; x < left; ++x) {
            if (pixelDiffers(x, y)) left = x;
        }
        for (int x = width_ - 1; x > right; --x) {
            if (pixelDiffers(x, y)) right = x;
        }
    }
    return {left, top, right - left + 1, bottom - top + 1};
}

namespace {

// Gives each pixel of the area its index in `colours`, adding colours as they come; false
// when there are more than a palette holds.
bool indexColours(const RgbFrame& frame, int left, int top, int width, int height, Palette& colours,
                  std::uint8_t* indices) {
    std::uint32_t last = 0xffffffff;
    int lastIndex = 0;
    return eachPixel(frame, left, top, width, height, [&](std::uint32_t rgb) {
        // Neighbouring pixels mostly share a colour; the table is asked only on a change.
        if (rgb != last) {
            last = rgb;
            lastIndex = colours.find(rgb);
            if (lastIndex < 0 && colours.add(rgb)) lastIndex = colours.size() - 1;
            if (lastIndex < 0) return false;
        }
        *indices++ = static_cast<std::uint8_t>(lastIndex);
        return true;
    });
}

// A pixel is neutral when its channels lie this close together: it is kept a true grey.
constexpr int kMostNeutralSpread = 4;
// Palette entries kept for greys when a frame has more colours than a palette holds.
constexpr int kMostGreyLevels = 48;

int spreadOf(std::uint32_t rgb) {
    const int r = static_cast<int>(rgb >> 16), g = static_cast<int>((rgb >> 8) & 0xff),
              b = static_cast<int>(rgb & 0xff);
    return std::max({r, g, b}) - std::min({r, g, b});
}

int greyOf(std::uint32_t rgb) {
    return static_cast<int>(((rgb >> 16) + ((rgb >> 8) & 0xff) + (rgb & 0xff) + 1) / 3);
}

int squaredDistance(std::uint32_t rgb, const GifColorType& c) {
    const int r = static_cast<int>(rgb >> 16) - c.Red;
    const int g = static_cast<int>((rgb >> 8) & 0xff) - c.Green;
    const int b = static_cast<int>(rgb & 0xff) - c.Blue;
    return r * r + g * g + b * b;
}

int nearest(std::uint32_t rgb, const GifColorType* colours, int count) {
    int best = 0;
    for (int i = 1; i < count; ++i) {
        if (squaredDistance(rgb, colours[i]) < squaredDistance(rgb, colours[best])) best = i;
    }
    return best;
}

// The grey levels a frame's neutral pixels are drawn with: every grey present when they fit,
// else evenly spaced from the darkest to the lightest.
std::vector<int> greyLevels(const std::array<bool, 256>& present) {
    std::vector<int> greys;
    for (int v = 0; v < 256; ++v) {
        if (present[static_cast<std::size_t>(v)]) greys.push_back(v);
    }
    if (greys.size() > static_cast<std::size_t>(kMostGreyLevels)) {
        const int darkest = greys.front(), lightest = greys.back();
        greys.resize(kMostGreyLevels);
        for (int i = 0; i < kMostGreyLevels; ++i) greys[i] = darkest + (lightest - darkest) * i / (kMostGreyLevels - 1);
    }
    return greys;
}

// Colours gathered into cells of 6 bits a channel: the pixels of a cell share a palette entry,
// chosen for the mean of their colours.
class ColourCells {
public:
    static constexpr std::size_t kCells = std::size_t{1} << 18;
    static std::uint32_t cellOf(std::uint32_t rgb) {
        return ((rgb >> 6) & 0x3f000) | ((rgb >> 4) & 0xfc0) | ((rgb >> 2) & 0x3f);
    }

    ColourCells() : cells_(kCells) {}

    void add(std::uint32_t rgb) {
        Cell& cell = cells_[cellOf(rgb)];
        if (cell.pixels++ == 0) used_.push_back(cellOf(rgb));
        cell.red += rgb >> 16;
        cell.green += (rgb >> 8) & 0xff;
        cell.blue += rgb & 0xff;
    }

    // Moves each palette colour to the mean of the pixels nearest to it (one round of k-means
    // after the median cut, which places colours by coarser 5-bit boxes), then gives each cell
    // its nearest entry.
    void refine(GifColorType* colours, int count) {
        std::vector<std::array<std::uint64_t, 4>> sums(static_cast<std::size_t>(count));
        for (const std::uint32_t index : used_) {
            const Cell& cell = cells_[index];
            auto& sum = sums[static_cast<std::size_t>(nearest(meanOf(cell), colours, count))];
            sum[0] += cell.red;
            sum[1] += cell.green;
            sum[2] += cell.blue;
            sum[3] += cell.pixels;
        }
        for (int i = 0; i < count; ++i) {
            const auto& sum = sums[static_cast<std::size_t>(i)];
            if (sum[3] == 0) continue;
            colours[i] = {static_cast<GifByteType>((sum[0] + sum[3] / 2) / sum[3]),
                          static_cast<GifByteType>((sum[1] + sum[3] / 2) / sum[3]),
                          static_cast<GifByteType>((sum[2] + sum[3] / 2) / sum[3])};
        }
        for (const std::uint32_t index : used_) {
            cells_[index].entry = static_cast<std::uint8_t>(nearest(meanOf(cells_[index]), colours, count));
        }
    }

    std::uint8_t entryOf(std::uint32_t rgb) const { return cells_[cellOf(rgb)].entry; }  ///< after refine

private:
    struct Cell {
        std::uint32_t red = 0;
        std::uint32_t green = 0;
        std::uint32_t blue = 0;
        std::uint32_t pixels = 0;
        std::uint8_t entry = 0;
    };
    static std::uint32_t meanOf(const Cell& cell) {
        const std::uint32_t half = cell.pixels / 2;
        return (((cell.red + half) / cell.pixels) << 16) | (((cell.green + half) / cell.pixels) << 8) |
               ((cell.blue + half) / cell.pixels);
    }

    std::vector<Cell> cells_;
    std::vector<std::uint32_t> used_;  // cells holding at least one pixel
};

// More colours than a palette holds. Greys get levels of their own, so that they stay grey;
// giflib's median cut, refined, picks the other colours.
bool quantize(const RgbFrame& frame, int left, int top, int width, int height, std::uint8_t* indices,
              std::array<GifColorType, kPaletteColours>& colours) {
    std::vector<GifByteType> red, green, blue;
    std::array<bool, 256> greyPresent{};
    auto cells = std::make_unique<ColourCells>();
    eachPixel(frame, left, top, width, height, [&](std::uint32_t rgb) {
        if (spreadOf(rgb) <= kMostNeutralSpread) {
            greyPresent[static_cast<std::size_t>(greyOf(rgb))] = true;
            return true;
        }
        red.push_back(static_cast<GifByteType>(rgb >> 16));
        green.push_back(static_cast<GifByteType>(rgb >> 8));
        blue.push_back(static_cast<GifByteType>(rgb));
        cells->add(rgb);
        return true;
    });

    const std::vector<int> greys = greyLevels(greyPresent);
    const int greyCount = static_cast<int>(greys.size());
    std::array<std::uint8_t, 256> levelOf{};  // grey value -> nearest level's palette index
    for (int v = 0, level = 0; v < 256; ++v) {
        while (level + 1 < greyCount && std::abs(greys[level + 1] - v) <= std::abs(greys[level] - v)) ++level;
        levelOf[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(level);
    }
    for (int i = 0; i < greyCount; ++i) colours[i] = colourOf(static_cast<std::uint32_t>(greys[i]) * 0x010101u);

    if (!red.empty()) {
        int size = kPaletteColours - greyCount;
        std::vector<GifByteType> ignored(red.size());
        if (GifQuantizeBuffer(static_cast<unsigned>(red.size()), 1, &size, red.data(), green.data(), blue.data(),
                              ignored.data(), colours.data() + greyCount) != GIF_OK) {
            return false;
        }
        cells->refine(colours.data() + greyCount, size);
    }
    eachPixel(frame, left, top, width, height, [&](std::uint32_t rgb) {
        *indices++ = static_cast<std::uint8_t>(spreadOf(rgb) <= kMostNeutralSpread
                                                   ? levelOf[static_cast<std::size_t>(greyOf(rgb))]
                                                   : greyCount + cells->entryOf(rgb));
        return true;
    });
    return true;
}

}  // namespace

bool GifEncoder::indexFrame(const RgbFrame& frame, Area area, ColorMapObject*& ownPalette) {
    indices_.resize(static_cast<std::size_t>(area.width) * area.height);
    auto framePalette = std::make_unique<Palette>();
    if (indexColours(frame, area.left, area.top, area.width, area.height, *framePalette, indices_.data())) {
        if (global_->addAllOf(*framePalette)) {
            // Indices into the frame's colours become indices into the file's palette.
            std::array<std::uint8_t, kPaletteColours> toGlobal{};
            for (int i = 0; i < framePalette->size(); ++i) {
                toGlobal[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(global_->find(framePalette->rgb(i)));
            }
            for (std::uint8_t& index : indices_) index = toGlobal[index];
            return true;
        }
        ownPalette = GifMakeMapObject(paletteSizeFor(framePalette->size()), nullptr);
        if (ownPalette != nullptr) std::copy_n(framePalette->colours(), framePalette->size(), ownPalette->Colors);
    } else {
        std::array<GifColorType, kPaletteColours> colours{};
        if (quantize(frame, area.left, area.top, area.width, area.height, indices_.data(), colours)) {
            ownPalette = GifMakeMapObject(kPaletteColours, colours.data());
        }
    }
    return ownPalette != nullptr || giflibFailed(E_GIF_ERR_NOT_ENOUGH_MEM);
}

bool GifEncoder::writeImage(const RgbFrame& frame, Area area) {
    // A palette of the frame's own only when its colours no longer fit in the file's.
    ColorMapObject* ownPalette = nullptr;
    if (!indexFrame(frame, area, ownPalette)) return false;

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = frame.delayCentiseconds;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t extensionSize = EGifGCBToExtension(&control, extension);
    // giflib keeps a copy of the last image's own palette and, given none for the next image,
    // drops it without freeing it; it is freed here instead.
    if (ownPalette == nullptr && gif_->Image.ColorMap != nullptr) {
        GifFreeMapObject(gif_->Image.ColorMap);
        gif_->Image.ColorMap = nullptr;
    }
    bool written =
        EGifPutExtension(gif_.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extensionSize), extension) == GIF_OK &&
        EGifPutImageDesc(gif_.get(), area.left, area.top, area.width, area.height, false, ownPalette) == GIF_OK;
    GifFreeMapObject(ownPalette);
    for (int y = 0; written && y < area.height; ++y) {
        written =
            EGifPutLine(gif_.get(), indices_.data() + static_cast<std::size_t>(y) * area.width, area.width) == GIF_OK;
    }
    return written || giflibFailed(gif_->Error);
}

bool GifEncoder::finish() {
    if (!failed() && gif_) {
        int error = 0;
        if (EGifCloseFile(gif_.release(), &error) != GIF_OK) giflibFailed(error);
        std::array<GifByteType, kPaletteColours * 3> palette{};
        std::memcpy(palette.data(), global_->colours(), palette.size());
        file_.overwrite(kGlobalPaletteOffset, palette.data(), palette.size());
    } else if (!failed()) {
        giflibFailure_ = "not one frame could be read";
    }
    if (failed()) {
        gif_.reset();
        file_.discard();
        return false;
    }
    return file_.commit();
}

}  // namespace capture::detail
