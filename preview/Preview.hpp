// A shaded picture of a model, rendered offscreen through Mesa's surfaceless
// EGL platform: no display server is needed. The view is three-quarter from
// the upper right of the text's front, the model fitted to the picture.
#pragma once

#include "mesh/Model.hpp"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelp {

class TPreviewError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TPreviewOptions {
  int width = 1200;  // 16..8192
  int height = 800;  // 16..8192
  std::array<std::uint8_t, 3> background{36, 42, 54};
  // Kept below 255 / 1.1 so the brightest lit faces do not clip and shift hue.
  std::array<std::uint8_t, 3> colour{224, 104, 48};
};

// Rows top to bottom, three bytes a pixel.
struct TImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// Throws TPreviewError for a size out of range, a model without triangles or
// extent, an index past its object's vertices, a coordinate that is not
// finite, and when no OpenGL context can be had. Calls are serialised within
// the process; a context the calling thread had current is restored. The
// surfaceless EGL display stays initialised after the first call.
TImage RenderPreview(const TModel& model, const TPreviewOptions& options = {});

// The same picture as an 8-bit RGB PNG. The file is written beside the path
// and renamed into place, so a failure leaves no file behind and an existing
// one untouched. Throws TPreviewError naming the path and the cause.
void WritePreviewPng(const TModel& model, const std::string& path, const TPreviewOptions& options = {});

// A rendered picture as that PNG, for callers that render before they write.
void WritePreviewPng(const TImage& image, const std::string& path);

}  // namespace kelp
