// The model as the GPU draws it: flat-shaded triangles already in clip
// coordinates. Camera, fitting and lighting are done here in double precision
// so a model far from the origin or of any size draws the same.
#pragma once

#include "preview/Preview.hpp"

#include <cstdint>
#include <vector>

namespace kelp::detail {

struct TSceneVertex {
  float clip[4];
  std::uint8_t colour[4];
};

// Three vertices per drawn triangle. Throws TPreviewError for a size out of
// range or a model that cannot be shown (see RenderPreview).
std::vector<TSceneVertex> BuildPreviewScene(const TModel& model, const TPreviewOptions& options);

}  // namespace kelp::detail
