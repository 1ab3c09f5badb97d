// A picture loaded into the renderer; owns its GPU texture.
#pragma once

#include <optional>
#include <string>

#include "engine/types.hpp"

struct SDL_Texture;

namespace engine {

// An image file uploaded to the renderer. Movable, not copyable; released when destroyed.
class Texture {
public:
    /// loads PNG, JPEG or BMP; throws EngineError "Failed to load Texture from file: %s"
    explicit Texture(const std::string& file);
    // Loads the file with every opaque pixel of exactly `transparent`'s red, green and blue made
    // fully transparent (the colour key of older tile sets); the key's alpha is not looked at.
    Texture(const std::string& file, std::optional<Color> transparent);
    Texture(SDL_Texture* opaqueHandle, int width, int height, std::string name);  ///< adopts one the renderer made
    ~Texture();                                  ///< releases the GPU texture
    Texture(Texture&& other) noexcept;           ///< takes over the other's texture
    Texture& operator=(Texture&& other) noexcept;  ///< releases own texture, takes the other's
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return width_; }    ///< width in pixels
    int height() const { return height_; }  ///< height in pixels
    bool opaque() const { return opaque_; }  ///< every pixel has full alpha, so it may be drawn without blending
    SDL_Texture* handle() const { return handle_; }  ///< the renderer's texture, for the drawing code

    static int liveCount();  ///< how many textures exist right now (leak checks)

private:
    SDL_Texture* handle_ = nullptr;  ///< the renderer's texture; null once moved from
    int width_ = 0;                  ///< in pixels
    int height_ = 0;                 ///< in pixels
    bool opaque_ = false;            ///< no pixel has any transparency
    std::string file_;               ///< the file it came from, for the log
};

// Why a Texture of `file` would be refused for what the file holds: no picture of a format the
// game reads, larger than the game's limit, or its pixels cut short or broken; empty when it
// decodes whole. Decodes it as a Texture does, without a window: the map checker's verdict.
std::string pictureRefusal(const std::string& file);

}  // namespace engine
