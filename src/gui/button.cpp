// Drawing a push button and telling whether it was clicked this frame.
#include "gui/button.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "engine/engine.hpp"

namespace gui {
namespace {

// The three looks of a button: fill, border and text colour.
struct Look {
    engine::Color base;
    engine::Color border;
    engine::Color text;
};

// Takes 0xRRGGBB and gives an opaque colour. Each cast keeps only the low eight bits of the
// shifted value, so 0xc9effe becomes 201, 239, 254.
constexpr engine::Color hex(unsigned rgb) {
    return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
            static_cast<std::uint8_t>(rgb), 255};
}

constexpr Look kNormal{hex(0xc9c9c9), hex(0x838383), hex(0x686868)};
constexpr Look kHovered{hex(0xc9effe), hex(0x5bb2d9), hex(0x6c9bbc)};
constexpr Look kPressed{hex(0x97e8ff), hex(0x0492c7), hex(0x368baf)};
constexpr engine::Color kFocusRing = hex(0x0492c7);
constexpr float kFocusRingWidth = 3.0f;
constexpr float kFocusRingGap = 2.0f;  // between the button's border and the ring
constexpr float kBorderWidth = 2.0f;
constexpr float kTextPadding = 4.0f;  // keeps left/right aligned text off the border
constexpr int kDefaultTextSize = 10;
constexpr int kTextSpacing = 1;

// Keyed by (control, property) and holding only what was set explicitly. The table is built on
// first use, so it exists whichever style function is called first.
std::map<std::pair<int, int>, int>& styles() {
    static std::map<std::pair<int, int>, int> table;
    return table;
}

// Every property other than TEXT_SIZE gets the centre alignment here, so a new property needs its
// own case.
int defaultValue(int property) {
    return property == TEXT_SIZE ? kDefaultTextSize : TEXT_ALIGN_CENTER;
}

// The right and bottom edges are left out, so two buttons that share an edge never both contain
// the same point.
bool contains(engine::Rectangle r, engine::Vector2 p) {
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// A release over the button is a click, wherever the press was. It is judged where the release
// happened, not where the pointer is by the time the frame runs: a release and a move away can
// come in one frame.
bool clickedIn(engine::Rectangle bounds) {
    const auto releases = engine::mouseReleases();
    return std::any_of(releases.begin(), releases.end(),
                       [&](engine::Vector2 release) { return contains(bounds, release); });
}

// With x 100, width 280 and text 80 wide, left gives 106, right 294 and centre 200. An unknown
// alignment centres, and centred text wider than the button sticks out equally on both sides.
float textX(engine::Rectangle bounds, float textWidth, int alignment) {
    switch (alignment) {
        case TEXT_ALIGN_LEFT: return bounds.x + kBorderWidth + kTextPadding;
        case TEXT_ALIGN_RIGHT: return bounds.x + bounds.width - kBorderWidth - kTextPadding - textWidth;
        default: return bounds.x + (bounds.width - textWidth) / 2.0f;
    }
}

void drawLabel(engine::Rectangle bounds, const std::string& text, engine::Color color) {
    const engine::Font font = engine::defaultFont();
    const float size = static_cast<float>(getStyle(BUTTON, TEXT_SIZE));
    const engine::Vector2 measured = engine::measureText(font, text, size, kTextSpacing);
    const engine::Vector2 position{textX(bounds, measured.x, getStyle(BUTTON, TEXT_ALIGNMENT)),
                                   bounds.y + (bounds.height - measured.y) / 2.0f};
    // The casts drop the fraction, so the text starts on a whole pixel: 200.5 becomes 200.
    engine::drawTextEx(font, text, {static_cast<float>(static_cast<int>(position.x)),
                                    static_cast<float>(static_cast<int>(position.y))},
                       size, kTextSpacing, color);
}

const Look& lookOf(bool over, bool focused) {
    if (over && engine::isMouseLeftDown()) return kPressed;
    return over || focused ? kHovered : kNormal;
}

// Outside the button, so that its own look stays as the mouse would give it.
void drawFocusRing(engine::Rectangle bounds) {
    const float outset = kFocusRingGap + kFocusRingWidth;
    engine::drawRectangleLines(
        {bounds.x - outset, bounds.y - outset, bounds.width + 2 * outset, bounds.height + 2 * outset}, kFocusRingWidth,
        kFocusRing);
}

}  // namespace

void setStyle(int control, int property, int value) {
    auto& table = styles();
    if (control == DEFAULT) {
        // A default setting reaches every control, as if each had been set.
        std::erase_if(table, [property](const auto& entry) { return entry.first.second == property; });
    }
    // Without the erasing above, an older BUTTON entry would still hide a new DEFAULT value in
    // getStyle. A BUTTON value set afterwards overrides it again.
    table[{control, property}] = value;
}

// The control's own entry wins, then DEFAULT's, then the built-in value. With only DEFAULT's
// TEXT_SIZE set to 40, BUTTON gets 40; with an empty table it gets 10.
int getStyle(int control, int property) {
    const auto& table = styles();
    if (auto it = table.find({control, property}); it != table.end()) return it->second;
    if (auto it = table.find({DEFAULT, property}); it != table.end()) return it->second;
    return defaultValue(property);
}

void resetStyle() { styles().clear(); }

bool button(engine::Rectangle bounds, const std::string& text, bool focused) {
    const bool over = contains(bounds, engine::mousePosition());
    const bool clicked = clickedIn(bounds);
    const Look& look = lookOf(over, focused);

    if (focused) drawFocusRing(bounds);
    engine::drawRectangle(bounds, look.base);
    engine::drawRectangleLines(bounds, kBorderWidth, look.border);
    drawLabel(bounds, text, look.text);
    return clicked;
}

}  // namespace gui
