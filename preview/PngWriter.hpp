// 8-bit RGB PNG files written whole or not at all.
#pragma once

#include "preview/Preview.hpp"

#include <string>

namespace kelp::detail {

// Writes a temporary file beside the path, flushes it to disk and renames it
// over the path. Throws TPreviewError naming the path and the cause; the
// temporary is removed then and an existing file at the path is untouched.
void WritePngAtomically(const TImage& image, const std::string& path);

}  // namespace kelp::detail
