// The model as the GPU draws it: triangles already in clip coordinates, each
// corner with the normal it is lit by. Camera and fitting are done here in
// double precision so a model far from the origin or of any size draws the
// same; the GPU lights each pixel from the normal interpolated across its
// triangle, as the viewers the models are made for do.
#pragma once

#include "preview/Preview.hpp"

#include <array>
#include <vector>

namespace kelp::detail {

struct TSceneVertex {
  float clip[4];
  // Unit length, in the camera's frame, turned to the side the eye sees.
  float normal[3];
};

// Lights fixed to the camera, which looks along -z. A pixel of normal n is
// colour * (ambient + keyStrength * max(0, n.key) + fillStrength * max(0, n.fill)),
// each channel rounded to the nearest of 0..255.
struct TSceneLighting {
  std::array<float, 3> key;   // unit, towards the light
  std::array<float, 3> fill;  // unit, towards the light
  float ambient;
  float keyStrength;
  float fillStrength;
  std::array<float, 3> colour;  // 0..255
};

struct TScene {
  std::vector<TSceneVertex> vertices;  // three per drawn triangle
  TSceneLighting lighting;
};

// Throws TPreviewError for a size out of range or a model that cannot be
// shown (see RenderPreview).
TScene BuildPreviewScene(const TModel& model, const TPreviewOptions& options);

}  // namespace kelp::detail
