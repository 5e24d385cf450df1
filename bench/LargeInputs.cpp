#include "bench/LargeInputs.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>
#include <random>
#include <utility>

namespace kelp::bench {
namespace {

constexpr double HalfExtent = 32768.0;
constexpr double TwoPi = 2 * std::numbers::pi;
constexpr std::uint64_t Seed = 0x6B656C70;

// mt19937_64's sequence is fixed by the standard; the distributions of
// <random> are not, so the mapping to numbers is done here.
class TRandom {
 public:
  explicit TRandom(std::uint64_t seed) : engine_(seed) {}
  double Uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }  // [0, 1)
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(engine_() % n); }

 private:
  std::mt19937_64 engine_;
};

TKelpTriangulationPoint Polar(double radius, double angle, double x0 = 0, double y0 = 0) {
  return {x0 + radius * std::cos(angle), y0 + radius * std::sin(angle)};
}

TKelpTriangulationPoint OnIntegers(TKelpTriangulationPoint p) { return {std::round(p.x), std::round(p.y)}; }

// Angles of an Archimedean spiral at equal steps of arc length (the length
// grows with the square of the angle).
double SpiralAngle(double first, double last, std::size_t k, std::size_t count) {
  const double t = static_cast<double>(k) / static_cast<double>(count - 1);
  return std::sqrt(first * first + (last * last - first * first) * t);
}

// Fisher-Yates with TRandom: std::shuffle's result differs between libraries.
std::vector<std::size_t> ShuffledIndices(std::size_t count, TRandom& random) {
  std::vector<std::size_t> indices(count);
  std::iota(indices.begin(), indices.end(), std::size_t{0});
  for (std::size_t i = count; i > 1; --i) std::swap(indices[i - 1], indices[random.Below(i)]);
  return indices;
}

// Star-shaped about its centre: strictly increasing angles, radii > 0.
TKelpTriangulationPolygon StarHole(TRandom& random, double x0, double y0, double size) {
  const std::size_t corners = 3 + random.Below(30);
  const double phase = TwoPi * random.Uniform();
  TKelpTriangulationPolygon hole;
  for (std::size_t j = 0; j < corners; ++j) {
    const double slot = static_cast<double>(j) + 0.5 + 0.8 * (random.Uniform() - 0.5);
    const double radius = size * (0.35 + 0.65 * random.Uniform());
    hole.push_back(OnIntegers(Polar(radius, phase + TwoPi * slot / static_cast<double>(corners), x0, y0)));
  }
  return hole;
}

TKelpTriangulationPolygon RectangleHole(TRandom& random, double x0, double y0, double size) {
  const double w = size * (0.4 + 0.6 * random.Uniform());
  const double h = size * (0.4 + 0.6 * random.Uniform());
  return {OnIntegers({x0 - w, y0 - h}), OnIntegers({x0 + w, y0 - h}), OnIntegers({x0 + w, y0 + h}),
          OnIntegers({x0 - w, y0 + h})};
}

TKelpTriangulationPolygon RoundHole(TRandom& random, double x0, double y0, double size) {
  const std::size_t corners = 8 + random.Below(57);
  const double phase = TwoPi * random.Uniform();
  TKelpTriangulationPolygon hole;
  for (std::size_t j = 0; j < corners; ++j)
    hole.push_back(OnIntegers(Polar(size, phase + TwoPi * static_cast<double>(j) / static_cast<double>(corners), x0, y0)));
  return hole;
}

// Within 0.45 cell of the cell's centre on each axis: 0.15 of jitter plus a
// size of at most 0.3, so holes of neighbouring cells keep apart.
TKelpTriangulationPolygon HoleInCell(TRandom& random, double cellX, double cellY, double cell) {
  const double x0 = cellX + cell * 0.3 * (random.Uniform() - 0.5);
  const double y0 = cellY + cell * 0.3 * (random.Uniform() - 0.5);
  const double size = cell * (0.12 + 0.18 * random.Uniform());
  TKelpTriangulationPolygon hole;
  switch (random.Below(3)) {
    case 0: hole = StarHole(random, x0, y0, size); break;
    case 1: hole = RectangleHole(random, x0, y0, size); break;
    default: hole = RoundHole(random, x0, y0, size); break;
  }
  std::reverse(hole.begin(), hole.end());  // clockwise, as holes usually come
  return hole;
}

// A closed random walk (its drift removed so that it ends where it began),
// averaged over 17 neighbours so bays are not single-point spikes.
std::vector<double> SmoothedClosedWalk(std::size_t count, TRandom& random) {
  std::vector<double> walk(count);
  double sum = 0;
  for (double& value : walk) value = sum += 2 * random.Uniform() - 1;
  for (std::size_t i = 0; i < count; ++i) walk[i] -= sum * static_cast<double>(i + 1) / static_cast<double>(count);
  constexpr std::size_t Reach = 8;
  std::vector<double> smoothed(count);
  for (std::size_t i = 0; i < count; ++i) {
    double total = 0;
    for (std::size_t k = 0; k <= 2 * Reach; ++k) total += walk[(i + count + k - Reach) % count];
    smoothed[i] = total / (2 * Reach + 1);
  }
  return smoothed;
}

}  // namespace

TKelpTriangulationPolygons SpiralBand(std::size_t points) {
  const std::size_t perArm = std::max<std::size_t>(points / 2, 3);
  const double turns = std::max(2.0, std::round(std::sqrt(static_cast<double>(points)) / 4));
  const double pitch = HalfExtent / (turns + 1.5);  // radius gained per turn; the band is half of it
  const double first = TwoPi, last = TwoPi * (turns + 1);
  TKelpTriangulationPolygon band;
  band.reserve(2 * perArm);
  for (std::size_t k = 0; k < perArm; ++k) {  // outwards along the outer side
    const double angle = SpiralAngle(first, last, k, perArm);
    band.push_back(OnIntegers(Polar(pitch * angle / TwoPi + pitch / 2, angle)));
  }
  for (std::size_t k = perArm; k-- > 0;) {  // back along the inner side
    const double angle = SpiralAngle(first, last, k, perArm);
    band.push_back(OnIntegers(Polar(pitch * angle / TwoPi, angle)));
  }
  return {band};
}

TKelpTriangulationPolygons SquareWithHoles(std::size_t holes) {
  TRandom random(Seed + holes);
  // A quarter of the cells stays empty so the holes' layout is irregular.
  const auto grid = static_cast<std::size_t>(std::ceil(std::sqrt(1.25 * static_cast<double>(holes))));
  const double cell = 2 * HalfExtent / static_cast<double>(grid);
  TKelpTriangulationPolygons contours{{{-HalfExtent, -HalfExtent}, {HalfExtent, -HalfExtent},
                                       {HalfExtent, HalfExtent}, {-HalfExtent, HalfExtent}}};
  const std::vector<std::size_t> cells = ShuffledIndices(grid * grid, random);
  for (std::size_t i = 0; i < holes; ++i) {
    const double cellX = -HalfExtent + cell * (static_cast<double>(cells[i] % grid) + 0.5);
    const double cellY = -HalfExtent + cell * (static_cast<double>(cells[i] / grid) + 0.5);
    contours.push_back(HoleInCell(random, cellX, cellY, cell));
  }
  return contours;
}

TKelpTriangulationPolygons RadialCoastline(std::size_t points) {
  TRandom random(Seed + points);
  std::vector<double> walk = SmoothedClosedWalk(points, random);
  const double mean = std::accumulate(walk.begin(), walk.end(), 0.0) / static_cast<double>(points);
  double largest = 0;
  for (double& value : walk) largest = std::max(largest, std::fabs(value -= mean));
  // Radii between 0.55 and 1.45 of the mean radius.
  const double radius = 0.68 * HalfExtent, swing = largest > 0 ? 0.45 / largest : 0;
  TKelpTriangulationPolygon coast;
  coast.reserve(points);
  for (std::size_t i = 0; i < points; ++i)
    coast.push_back(Polar(radius * (1 + swing * walk[i]), TwoPi * static_cast<double>(i) / static_cast<double>(points)));
  return {coast};
}

std::size_t PointCount(const TKelpTriangulationPolygons& contours) {
  std::size_t count = 0;
  for (const auto& contour : contours) count += contour.size();
  return count;
}

}  // namespace kelp::bench
