// What tests and benchmarks may ask about the last frame, and the game never needs: what it drew.
#pragma once

#include "engine/types.hpp"

namespace engine::inspection {

/// Around what the last finished frame drew anew (in frame pixels); empty: it showed the last one again.
Rectangle redrawnArea();

}  // namespace engine::inspection
