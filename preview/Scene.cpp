#include "preview/Scene.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <string>
#include <utility>

namespace kelp::detail {

namespace {

using TVector = std::array<double, 3>;

constexpr int MinSize = 16;
constexpr int MaxSize = 8192;
constexpr double FillShare = 0.85;
// Half the vertical field of view a bounding sphere would fill: sets how
// strong the perspective is, while fitting decides the scale.
constexpr double HalfFieldOfView = 10 * std::numbers::pi / 180;

// Lights are fixed to the camera, which looks along -z. The key light comes
// from the upper left front, the fill from the right, so the front face, the
// top walls and the right walls each get their own shade.
constexpr double Ambient = 0.15;
constexpr double KeyStrength = 0.8;
constexpr double FillStrength = 0.3;
constexpr TVector KeyDirection{-0.3, 0.15, 0.94};
constexpr TVector FillDirection{0.8, 0.2, 0.57};

TVector Normalised(const TVector& v) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return {v[0] / length, v[1] / length, v[2] / length};
}

double Dot(const TVector& a, const TVector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// What Normalised gives for a finite direction; zero, infinite or NaN
// vectors come out as zero or NaN.
bool IsUnit(const TVector& v) {
  const double square = Dot(v, v);
  return square > 0.5 && square < 2;
}

TVector Cross(const TVector& a, const TVector& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

TVector Minus(const TVector& a, const TVector& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// Turned -25 degrees about y, then 20 degrees about x: the camera stands up
// and to the right of the front, so the right and top walls show.
std::array<TVector, 3> ViewRotation() {
  const double yaw = -25 * std::numbers::pi / 180;
  const double pitch = 20 * std::numbers::pi / 180;
  const double cy = std::cos(yaw), sy = std::sin(yaw);
  const double cp = std::cos(pitch), sp = std::sin(pitch);
  // Rows of Rx(pitch) * Ry(yaw).
  return {TVector{cy, 0, sy}, TVector{sp * sy, cp, -sp * cy}, TVector{-cp * sy, sp, cp * cy}};
}

std::string ObjectLabel(const TMeshObject& object, std::size_t index) {
  return object.name.empty() ? "object " + std::to_string(index) : "object '" + object.name + "'";
}

struct TBounds {
  TVector low{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
              std::numeric_limits<double>::infinity()};
  TVector high{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
               -std::numeric_limits<double>::infinity()};
};

// Checks every triangle and bounds the vertices they use; vertices no
// triangle uses may hold anything.
TBounds UsedBounds(const TModel& model) {
  TBounds bounds;
  std::size_t triangles = 0;
  for (std::size_t o = 0; o < model.objects.size(); ++o) {
    const TMeshObject& object = model.objects[o];
    for (std::size_t t = 0; t < object.triangles.size(); ++t) {
      for (const std::uint32_t index : object.triangles[t]) {
        if (index >= object.vertices.size()) {
          throw TPreviewError("preview: " + ObjectLabel(object, o) + ", triangle " + std::to_string(t) +
                              " uses vertex " + std::to_string(index) + " of " +
                              std::to_string(object.vertices.size()));
        }
        const TMeshVertex& vertex = object.vertices[index];
        for (int axis = 0; axis < 3; ++axis) {
          if (!std::isfinite(vertex[axis])) {
            throw TPreviewError("preview: " + ObjectLabel(object, o) + ", vertex " + std::to_string(index) +
                                " has a coordinate that is not a finite number");
          }
          bounds.low[axis] = std::min(bounds.low[axis], vertex[axis]);
          bounds.high[axis] = std::max(bounds.high[axis], vertex[axis]);
        }
      }
    }
    triangles += object.triangles.size();
  }
  if (triangles == 0) throw TPreviewError("preview: the model has no triangles");
  return bounds;
}

void CheckPreviewOptions(const TPreviewOptions& options) {
  for (const auto& [name, value] : {std::pair{"width", options.width}, std::pair{"height", options.height}}) {
    if (value < MinSize || value > MaxSize) {
      throw TPreviewError(std::string("preview: ") + name + " " + std::to_string(value) + " is outside " +
                          std::to_string(MinSize) + ".." + std::to_string(MaxSize));
    }
  }
}

TSceneLighting Lighting(const TPreviewOptions& options) {
  const TVector key = Normalised(KeyDirection);
  const TVector fill = Normalised(FillDirection);
  TSceneLighting lighting{};
  for (int axis = 0; axis < 3; ++axis) {
    lighting.key[axis] = static_cast<float>(key[axis]);
    lighting.fill[axis] = static_cast<float>(fill[axis]);
    lighting.colour[axis] = options.colour[axis];
  }
  lighting.ambient = static_cast<float>(Ambient);
  lighting.keyStrength = static_cast<float>(KeyStrength);
  lighting.fillStrength = static_cast<float>(FillStrength);
  return lighting;
}

}  // namespace

TScene BuildPreviewScene(const TModel& model, const TPreviewOptions& options) {
  CheckPreviewOptions(options);
  const TBounds bounds = UsedBounds(model);

  // Everything is moved into the unit sphere first, so neither huge nor tiny
  // models lose precision in the float coordinates the GPU gets.
  TVector centre{};
  TVector halfSize{};
  for (int axis = 0; axis < 3; ++axis) {
    centre[axis] = bounds.low[axis] / 2 + bounds.high[axis] / 2;
    halfSize[axis] = bounds.high[axis] / 2 - bounds.low[axis] / 2;
  }
  // Divided by the largest half size first, so even a model spanning most of
  // the doubles has a finite radius.
  const double largest = std::max({halfSize[0], halfSize[1], halfSize[2]});
  if (!(largest > 0)) throw TPreviewError("preview: the model has no extent");
  const double radius = std::hypot(halfSize[0] / largest, halfSize[1] / largest, halfSize[2] / largest);

  const std::array<TVector, 3> rotation = ViewRotation();
  std::vector<std::vector<TVector>> placed(model.objects.size());
  for (std::size_t o = 0; o < model.objects.size(); ++o) {
    placed[o].reserve(model.objects[o].vertices.size());
    for (const TMeshVertex& vertex : model.objects[o].vertices) {
      const TVector unit = {(vertex[0] - centre[0]) / largest / radius, (vertex[1] - centre[1]) / largest / radius,
                            (vertex[2] - centre[2]) / largest / radius};
      placed[o].push_back({Dot(rotation[0], unit), Dot(rotation[1], unit), Dot(rotation[2], unit)});
    }
  }

  // The eye is on +z, looking at the centre. Fitting works on the points'
  // directions from the eye; shifting and scaling them afterwards gives an
  // off-centre frustum that still is a true perspective view.
  const double eye = 1 / std::sin(HalfFieldOfView);
  double uLow = std::numeric_limits<double>::infinity(), uHigh = -uLow;
  double vLow = uLow, vHigh = -uLow;
  for (std::size_t o = 0; o < model.objects.size(); ++o) {
    for (const TMeshTriangle& triangle : model.objects[o].triangles) {
      for (const std::uint32_t index : triangle) {
        const TVector& p = placed[o][index];
        const double u = p[0] / (eye - p[2]);
        const double v = p[1] / (eye - p[2]);
        uLow = std::min(uLow, u);
        uHigh = std::max(uHigh, u);
        vLow = std::min(vLow, v);
        vHigh = std::max(vHigh, v);
      }
    }
  }
  const double width = options.width;
  const double height = options.height;
  // A model seen as a line along one axis is fitted along the other.
  constexpr double Flat = 1e-9;
  double pixelsPerUnit = std::numeric_limits<double>::infinity();
  if (uHigh - uLow > Flat) pixelsPerUnit = std::min(pixelsPerUnit, FillShare * width / (uHigh - uLow));
  if (vHigh - vLow > Flat) pixelsPerUnit = std::min(pixelsPerUnit, FillShare * height / (vHigh - vLow));
  if (!std::isfinite(pixelsPerUnit)) throw TPreviewError("preview: the model has no extent seen from the camera");
  const double uCentre = (uLow + uHigh) / 2;
  const double vCentre = (vLow + vHigh) / 2;
  const double xScale = 2 * pixelsPerUnit / width;
  const double yScale = 2 * pixelsPerUnit / height;
  // The unit sphere lies between these distances from the eye.
  const double near = eye - 1.02;
  const double far = eye + 1.02;
  const double depthScale = (far + near) / (far - near);
  const double depthOffset = -2 * far * near / (far - near);

  const TVector eyePoint{0, 0, eye};

  TScene scene{{}, Lighting(options)};
  for (std::size_t o = 0; o < model.objects.size(); ++o) {
    const TMeshObject& object = model.objects[o];
    const bool shaded = object.cornerNormals.size() == 3 * object.triangles.size();
    for (std::size_t t = 0; t < object.triangles.size(); ++t) {
      const std::array<const TVector*, 3> corners{&placed[o][object.triangles[t][0]], &placed[o][object.triangles[t][1]],
                                                  &placed[o][object.triangles[t][2]]};
      const TVector& a = *corners[0];
      const TVector normal = Normalised(Cross(Minus(*corners[1], a), Minus(*corners[2], a)));
      // A triangle of no area covers no pixel.
      if (!IsUnit(normal)) continue;
      // Lit on the side the eye sees, so a model with inward triangles still
      // reads as a solid.
      const double facing = Dot(normal, Minus(eyePoint, a)) < 0 ? -1 : 1;
      for (int k = 0; k < 3; ++k) {
        TVector cornerNormal = normal;
        if (shaded) {
          const TMeshNormal& n = object.cornerNormals[3 * t + k];
          // Unit, so corners weigh alike in the interpolation; one of no
          // direction keeps the face's.
          const TVector turned = Normalised({Dot(rotation[0], n), Dot(rotation[1], n), Dot(rotation[2], n)});
          if (IsUnit(turned)) cornerNormal = turned;
        }
        const TVector& p = *corners[k];
        const double w = eye - p[2];
        TSceneVertex& vertex = scene.vertices.emplace_back();
        vertex.clip[0] = static_cast<float>(xScale * (p[0] - uCentre * w));
        vertex.clip[1] = static_cast<float>(yScale * (p[1] - vCentre * w));
        vertex.clip[2] = static_cast<float>(depthScale * w + depthOffset);
        vertex.clip[3] = static_cast<float>(w);
        for (int axis = 0; axis < 3; ++axis) vertex.normal[axis] = static_cast<float>(facing * cornerNormal[axis]);
      }
    }
  }
  return scene;
}

}  // namespace kelp::detail
