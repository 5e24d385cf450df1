#include "tests/differential/DifferentialShapes.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kelp::differential {
namespace {

using TPoint = TKelpTriangulationPoint;
using TContour = TKelpTriangulationPolygon;
using TContours = TKelpTriangulationPolygons;

// A unit direction `turn` of a full turn round (turn in [0, 1)), through
// t = tan(angle / 2) within each quadrant: exact arithmetic only, so no libm
// differences between machines. Not uniform in angle, but monotone.
TPoint Direction(double turn) {
  const double quarters = (turn - std::floor(turn)) * 4;
  const int quadrant = std::min(3, static_cast<int>(quarters));
  const double t = quarters - quadrant;
  const double c = (1 - t * t) / (1 + t * t);
  const double s = 2 * t / (1 + t * t);
  switch (quadrant) {
    case 0: return {c, s};
    case 1: return {-s, c};
    case 2: return {-c, -s};
    default: return {s, -c};
  }
}

TPoint Along(TPoint centre, TPoint direction, double length) {
  return {centre.x + direction.x * length, centre.y + direction.y * length};
}

TContour Oriented(TContour contour, bool counterClockwise) {
  if (!counterClockwise) std::reverse(contour.begin(), contour.end());
  return contour;
}

// A ring star-shaped about its centre (so simple), counter-clockwise: corner
// i at turn (i + jitter) / n, its distance from the centre in
// [radius * (1 - dent), radius].
TContour Ring(TRandom& random, TPoint centre, double radius, int corners, double dent) {
  const double start = random.Unit();
  TContour ring;
  for (int i = 0; i < corners; ++i) {
    const double turn = start + (i + random.Between(-0.35, 0.35)) / corners;
    ring.push_back(Along(centre, Direction(turn), radius * (1 - dent * random.Unit())));
  }
  return ring;
}

TContour Rectangle(double left, double bottom, double right, double top) {
  return {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
}

// Stars: one star-shaped contour, spikes alternating with dents, either way round.
TContours Star(TRandom& random) {
  const int spikes = 3 + random.Below(14);
  const TPoint centre{random.Between(-10, 10), random.Between(-10, 10)};
  const double start = random.Unit();
  TContour star;
  for (int i = 0; i < 2 * spikes; ++i) {
    const double radius = i % 2 == 0 ? random.Between(50, 100) : random.Between(5, 50);
    star.push_back(Along(centre, Direction(start + (i + random.Between(-0.3, 0.3)) / (2 * spikes)), radius));
  }
  return {Oriented(star, random.Chance(0.5))};
}

// A square or round outer contour with holes in the cells of a grid laid
// over its middle; holes run the other way round, now and then the same way.
TContours Holes(TRandom& random) {
  const bool counterClockwise = random.Chance(0.5);
  TContours contours;
  if (random.Chance(0.5))
    contours.push_back(Oriented(Rectangle(-100, -100, 100, 100), counterClockwise));
  else
    contours.push_back(Oriented(Ring(random, {0, 0}, 100, 10 + random.Below(20), 0.08), counterClockwise));
  const int cells = 1 + random.Below(4);
  const double cell = 110.0 / cells;
  for (int row = 0; row < cells; ++row) {
    for (int column = 0; column < cells; ++column) {
      if (!random.Chance(0.7)) continue;
      const double left = -55 + column * cell, bottom = -55 + row * cell;
      const bool holeCounterClockwise = random.Chance(0.8) ? !counterClockwise : counterClockwise;
      if (random.Chance(0.5)) {
        const double x0 = left + cell * random.Between(0.05, 0.4), x1 = left + cell * random.Between(0.6, 0.95);
        const double y0 = bottom + cell * random.Between(0.05, 0.4), y1 = bottom + cell * random.Between(0.6, 0.95);
        contours.push_back(Oriented(Rectangle(x0, y0, x1, y1), holeCounterClockwise));
      } else {
        const TPoint centre{left + cell / 2, bottom + cell / 2};
        contours.push_back(
            Oriented(Ring(random, centre, cell * random.Between(0.2, 0.45), 3 + random.Below(10), 0.3),
                     holeCounterClockwise));
      }
    }
  }
  return contours;
}

// A ring and, inside it, one or two rings of the other orientation, to `depth`.
void Nest(TRandom& random, TContours& contours, TPoint centre, double radius, int depth, bool counterClockwise) {
  const int corners = 6 + random.Below(20);
  contours.push_back(Oriented(Ring(random, centre, radius, corners, 0.1), counterClockwise));
  if (depth == 0) return;
  // The ring's inner radius is at least 0.9 * cos(pi / 6) * radius > 0.77 * radius.
  const int children = 1 + random.Below(2);
  if (children == 1) {
    const TPoint inner = Along(centre, Direction(random.Unit()), radius * random.Between(0, 0.15));
    Nest(random, contours, inner, radius * random.Between(0.3, 0.55), depth - 1, !counterClockwise);
    return;
  }
  const TPoint axis = Direction(random.Unit());
  for (const double side : {-1.0, 1.0})
    Nest(random, contours, Along(centre, axis, side * 0.4 * radius), radius * random.Between(0.2, 0.33), depth - 1,
         !counterClockwise);
}

// Glyph-like nests: an outer ring, holes in it, islands in the holes.
TContours Glyph(TRandom& random) {
  TContours contours;
  const int glyphs = 1 + random.Below(2);
  for (int g = 0; g < glyphs; ++g) {
    const TPoint centre{glyphs == 1 ? 0.0 : (g == 0 ? -50.0 : 52.0), 0};
    Nest(random, contours, centre, glyphs == 1 ? 100 : 48, 1 + random.Below(3), random.Chance(0.5));
  }
  return contours;
}

// Self-crossing contours: random polygons, star polygons {n/k}, loops that
// wind round twice or three times, bow ties.
TContours Crossing(TRandom& random) {
  TContours contours;
  const int count = 1 + random.Below(2);
  for (int c = 0; c < count; ++c) {
    TContour contour;
    switch (random.Below(4)) {
      case 0: {
        const int corners = 4 + random.Below(13);
        for (int i = 0; i < corners; ++i) contour.push_back({random.Between(-100, 100), random.Between(-100, 100)});
        break;
      }
      case 1: {
        const int corners = 5 + random.Below(9);
        int step = 2 + random.Below(std::max(1, (corners - 1) / 2 - 1));
        while (std::gcd(corners, step) != 1) --step;
        const TPoint centre{random.Between(-20, 20), random.Between(-20, 20)};
        const double start = random.Unit();
        for (int i = 0; i < corners; ++i)
          contour.push_back(
              Along(centre, Direction(start + static_cast<double>(i * step % corners) / corners),
                    random.Between(60, 90)));
        break;
      }
      case 2: {
        const int loops = 2 + random.Below(2), corners = 5 + random.Below(8);
        const TPoint centre{random.Between(-20, 20), random.Between(-20, 20)};
        const double start = random.Unit();
        for (int i = 0; i < loops * corners; ++i)
          contour.push_back(Along(centre, Direction(start + static_cast<double>(i % corners) / corners),
                                  random.Between(30, 90)));
        break;
      }
      default: {
        const double w = random.Between(30, 90), h = random.Between(30, 90), dx = random.Between(-20, 20);
        contour = {{-w, -h}, {w + dx, h}, {w, -h}, {-w - dx, h}};
        break;
      }
    }
    contours.push_back(Oriented(contour, random.Chance(0.5)));
  }
  return contours;
}

// Overlapping rings and rectangles, each of either orientation.
TContours Overlap(TRandom& random) {
  TContours contours;
  const int count = 2 + random.Below(4);
  for (int c = 0; c < count; ++c) {
    const TPoint centre{random.Between(-50, 50), random.Between(-50, 50)};
    const double radius = random.Between(20, 60);
    if (random.Chance(0.3))
      contours.push_back(Oriented(
          Rectangle(centre.x - radius, centre.y - radius * random.Between(0.3, 1), centre.x + radius,
                    centre.y + radius * random.Between(0.3, 1)),
          random.Chance(0.5)));
    else
      contours.push_back(Oriented(Ring(random, centre, radius, 3 + random.Below(10), 0.2), random.Chance(0.5)));
  }
  return contours;
}

// Points on a small integer grid: collinear runs, repeated points, shared
// and overlapping edges, rectangles sharing sides.
TContours Grid(TRandom& random) {
  const int size = 2 + random.Below(7);
  TContours contours;
  const int count = 1 + random.Below(4);
  for (int c = 0; c < count; ++c) {
    if (random.Chance(0.4)) {
      const int x0 = random.Below(size), y0 = random.Below(size);
      const int x1 = x0 + 1 + random.Below(size - x0), y1 = y0 + 1 + random.Below(size - y0);
      contours.push_back(Oriented(Rectangle(x0, y0, x1, y1), random.Chance(0.5)));
      continue;
    }
    TContour contour;
    const int corners = 3 + random.Below(8);
    for (int i = 0; i < corners; ++i)
      contour.push_back({static_cast<double>(random.Below(size + 1)), static_cast<double>(random.Below(size + 1))});
    contours.push_back(contour);
  }
  return contours;
}

constexpr TShapeClass Classes[] = {
    {"star", "one star-shaped contour, spikes and dents", Star},
    {"holes", "a square or round outer contour with holes", Holes},
    {"glyph", "nests: outer rings, holes, islands in holes", Glyph},
    {"crossing", "self-crossing contours, star polygons, multiple loops", Crossing},
    {"overlap", "overlapping rings of mixed orientation", Overlap},
    {"grid", "points on a small integer grid", Grid},
};

double ShapeSize(const TContours& contours) {
  double low = INFINITY, high = -INFINITY;
  for (const auto& contour : contours)
    for (const auto& p : contour) {
      low = std::min({low, p.x, p.y});
      high = std::max({high, p.x, p.y});
    }
  return high > low ? high - low : 1;
}

// A distance of 1e-12 .. 1e-9 of the shape's size, from decimal powers so
// that no libm call is involved.
double Tiny(TRandom& random, double size) {
  static constexpr double Powers[] = {1e-12, 1e-11, 1e-10};
  return size * Powers[random.Below(3)] * random.Between(1, 10);
}

TPoint Nudged(TRandom& random, TPoint p, double size) {
  return {p.x + random.Sign() * Tiny(random, size), p.y + random.Sign() * Tiny(random, size)};
}

// Applies one to four of: perturbed points, near-coincident points (pairs
// and triples), contours that double back along an edge or out to a spike
// and back, added sliver triangles and quads (up to 1e-7 of the size high:
// thin enough to meet the triangulators' tolerances, thick enough to count).
TContours NearDegenerate(TContours contours, TRandom& random) {
  const double size = ShapeSize(contours);
  const int operations = 1 + random.Below(4);
  for (int op = 0; op < operations; ++op) {
    switch (random.Below(5)) {
      case 0:
        for (auto& contour : contours)
          for (auto& p : contour)
            if (random.Chance(0.35)) p = Nudged(random, p, size);
        break;
      case 1:
        for (auto& contour : contours) {
          const int at = random.Below(static_cast<int>(contour.size()));
          const TPoint p = contour[at];
          const int copies = 1 + random.Below(2);
          for (int k = 0; k < copies; ++k) contour.insert(contour.begin() + at + 1, Nudged(random, p, size));
        }
        break;
      case 2: {  // back along the edge into the corner, then out again
        auto& contour = contours[random.Below(static_cast<int>(contours.size()))];
        const int n = static_cast<int>(contour.size());
        const int at = random.Below(n);
        const TPoint corner = contour[at], before = contour[(at + n - 1) % n];
        const double f = random.Between(0.1, 0.9);
        const TPoint back{corner.x + (before.x - corner.x) * f, corner.y + (before.y - corner.y) * f};
        const TPoint again = random.Chance(0.5) ? corner : Nudged(random, corner, size);
        contour.insert(contour.begin() + at + 1, {back, again});
        break;
      }
      case 3: {  // a spike out and straight back
        auto& contour = contours[random.Below(static_cast<int>(contours.size()))];
        const int at = random.Below(static_cast<int>(contour.size()));
        const TPoint corner = contour[at];
        const TPoint tip = Along(corner, Direction(random.Unit()), size * random.Between(0.05, 0.4));
        const TPoint again = random.Chance(0.5) ? corner : Nudged(random, corner, size);
        contour.insert(contour.begin() + at + 1, {tip, again});
        break;
      }
      default: {  // a sliver triangle or quad, 1e-12 .. 1e-7 of the size high
        const auto& host = contours[random.Below(static_cast<int>(contours.size()))];
        const TPoint a = host[random.Below(static_cast<int>(host.size()))];
        const TPoint b = host[random.Below(static_cast<int>(host.size()))];
        if (a.x == b.x && a.y == b.y) break;
        const TPoint normal = Direction(random.Unit());
        const double high = Tiny(random, size) * (random.Chance(0.5) ? 1.0 : 1e2);
        const TPoint middle{(a.x + b.x) / 2 + normal.x * high, (a.y + b.y) / 2 + normal.y * high};
        const double low = high * random.Between(0.2, 0.8);
        const TPoint overA = Along(a, normal, low), overB = Along(b, normal, high);
        contours.push_back(
            Oriented(random.Chance(0.5) ? TContour{a, b, middle} : TContour{a, b, overB, overA}, random.Chance(0.5)));
        break;
      }
    }
  }
  return contours;
}

// Scaled by 2^-40 .. 2^40 (exact), then moved by up to 1e7 on each axis.
TContours Transformed(TContours contours, const TVariant& variant, TRandom& random) {
  const double factor = variant.scaled ? std::ldexp(1.0, random.Below(81) - 40) : 1.0;
  const double dx = variant.moved ? random.Between(-1e7, 1e7) : 0.0;
  const double dy = variant.moved ? random.Between(-1e7, 1e7) : 0.0;
  for (auto& contour : contours)
    for (auto& p : contour) p = {p.x * factor + dx, p.y * factor + dy};
  return contours;
}

}  // namespace

std::uint64_t MixSeed(std::uint64_t seed, std::uint64_t a, std::uint64_t b) {
  std::uint64_t state = seed;
  for (const std::uint64_t word : {a, b}) {
    state += 0x9E3779B97F4A7C15ull + word;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    state = z ^ (z >> 31);
  }
  return state;
}

std::span<const TShapeClass> ShapeClasses() { return Classes; }

const TShapeClass* FindShapeClass(std::string_view name) {
  for (const TShapeClass& shapeClass : Classes)
    if (shapeClass.name == name) return &shapeClass;
  return nullptr;
}

std::string VariantName(const TVariant& variant) {
  std::string name = variant.nearDegenerate ? "near-degenerate" : "plain";
  if (variant.moved) name += "+moved";
  if (variant.scaled) name += "+scaled";
  return name;
}

TShapeCase MakeCase(const TShapeClass& shapeClass, const TVariant& variant, std::uint64_t seed, int index) {
  const auto classIndex = static_cast<std::uint64_t>(&shapeClass - Classes);
  const std::uint64_t shapeSeed = MixSeed(seed, classIndex, static_cast<std::uint64_t>(index));
  TRandom shapeRandom(shapeSeed);
  TContours contours = shapeClass.generate(shapeRandom);
  if (variant.nearDegenerate) {
    TRandom degenerateRandom(MixSeed(shapeSeed, 1));
    contours = NearDegenerate(std::move(contours), degenerateRandom);
  }
  TRandom transformRandom(MixSeed(shapeSeed, 2));
  contours = Transformed(std::move(contours), variant, transformRandom);
  return {&shapeClass, variant, seed, index, std::move(contours)};
}

}  // namespace kelp::differential
