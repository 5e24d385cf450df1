// Seeded shape generators for the differential test of the triangulators.
//
// Every shape comes from std::mt19937_64 (its output is fixed by the C++
// standard) through arithmetic of our own: doubles are built from the raw
// 64-bit draws, directions come from the rational parametrisation of the
// circle rather than sin and cos, scales are exact powers of two. So one seed
// gives the same shape, bit for bit, on every machine.
//
// Base shapes lie within about ±100 units. A variant then makes them
// near-degenerate (points perturbed by 1e-12..1e-9 of the shape's size,
// near-coincident points, contours doubling back on themselves, slivers
// 1e-12..1e-7 of the size high),
// scales them by 2^-40..2^40 and moves them by up to 1e7 along each axis.
#pragma once

#include "triangulation/KelpTriangulation.hpp"

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>

namespace kelp::differential {

// Doubles and integers from the raw draws of the standard engine.
class TRandom {
 public:
  explicit TRandom(std::uint64_t seed) : engine_(seed) {}
  // [0, 1) from the top 53 bits.
  double Unit() { return static_cast<double>(engine_() >> 11) * 0x1p-53; }
  double Between(double low, double high) { return low + (high - low) * Unit(); }
  // 0 .. count - 1 (count > 0).
  int Below(int count) { return static_cast<int>(engine_() % static_cast<std::uint64_t>(count)); }
  bool Chance(double probability) { return Unit() < probability; }
  double Sign() { return (engine_() & 1) != 0 ? 1.0 : -1.0; }

 private:
  std::mt19937_64 engine_;
};

// A well-mixed seed from a seed and a few indices (SplitMix64 steps).
std::uint64_t MixSeed(std::uint64_t seed, std::uint64_t a, std::uint64_t b = 0);

using TShapeGenerator = TKelpTriangulationPolygons (*)(TRandom& random);

struct TShapeClass {
  std::string_view name;
  std::string_view description;
  TShapeGenerator generate;
};

// star, holes, glyph, crossing, overlap, grid: in this order.
std::span<const TShapeClass> ShapeClasses();
const TShapeClass* FindShapeClass(std::string_view name);

struct TVariant {
  bool nearDegenerate = false;
  bool moved = false;
  bool scaled = false;
};

// "plain", "near-degenerate", each with "+moved", "+scaled" or "+moved+scaled".
std::string VariantName(const TVariant& variant);

struct TShapeCase {
  const TShapeClass* shapeClass;
  TVariant variant;
  std::uint64_t seed;  // the run's seed
  int index;           // the case's number within its class
  TKelpTriangulationPolygons contours;
};

// Case `index` of a class under a variant: the same base shape for every
// variant of one (seed, class, index), so a variant's failure can be set
// beside the plain shape's result.
TShapeCase MakeCase(const TShapeClass& shapeClass, const TVariant& variant, std::uint64_t seed, int index);

}  // namespace kelp::differential
