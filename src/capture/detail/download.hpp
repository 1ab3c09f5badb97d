// Handing a written capture to the player.
#pragma once

#include <string>

namespace capture::detail {

/// Gives a written capture to the player: in a browser as a download of the file (which lives in
/// the page's memory); on the desktop it already is in the working directory, so nothing to do.
void handOverCapture(const std::string& path, const char* mimeType);

}  // namespace capture::detail
