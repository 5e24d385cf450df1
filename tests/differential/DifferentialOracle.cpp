#include "tests/differential/DifferentialOracle.hpp"

#include "checking/TriangulationChecker.hpp"
#include "triangulation/kernel/InputFrame.hpp"

#include <polyclipping/clipper.hpp>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <span>
#include <vector>

namespace kelp::differential {
namespace {

using ClipperLib::Path;
using ClipperLib::Paths;
using TContours = TKelpTriangulationPolygons;

constexpr double RelativeAreaTolerance = 1e-9;
constexpr double DelaunayGridStep = 1e-4;
// delaunay-clip's grid is of input units from a box of 1 unit up, else
// relative to the box (its header).
constexpr TOrdinarySizes DelaunayGridSizes{0, std::numeric_limits<int>::max()};
constexpr double PointEqualityReach = 1e-11;
constexpr double SweepPointTolerance = 1e-12;
constexpr double ShortcutAmbiguity = 1e-8;
constexpr double TrapezoidalShear = 1e-10;
constexpr double OracleRoundingUnits = 2;
// Clipper 6.4.2 unites edges that overlap along one line wrongly at times,
// depending on their direction (three triangles meeting along y = 50
// came out 1883.33 for 1450; four grid contours sharing vertical edges
// 5175.79 for 4968.10 once sheared one way): the grid is sheared, y + k x
// from the box's centre, which keeps every area and winding, and a failure
// stands only where two of three shears agree on it.
constexpr double GridShears[] = {0x1p-10, -0x1p-10, 0};
// Corners beyond this many grid units are clamped: Clipper takes up to 2^62.
constexpr double GridClamp = 0x1p61;
// delaunay-clip refuses coordinates whose 10000-fold reaches 2^62.
constexpr double DelaunayRange = 0x1p62 / 10000;

struct TGrid {
  double cx = 0, cy = 0;
  double scale = 1;  // grid units per input unit, a power of two
  double shear = GridShears[0];
};

TGrid GridFor(const TContours& contours) {
  double left = INFINITY, right = -INFINITY, bottom = INFINITY, top = -INFINITY;
  for (const auto& contour : contours)
    for (const auto& p : contour) {
      left = std::min(left, p.x);
      right = std::max(right, p.x);
      bottom = std::min(bottom, p.y);
      top = std::max(top, p.y);
    }
  TGrid grid;
  grid.cx = left / 2 + right / 2;
  grid.cy = bottom / 2 + top / 2;
  const double half = std::max(right / 2 - left / 2, top / 2 - bottom / 2);
  if (half > 0) {
    int exponent = 0;
    std::frexp(half, &exponent);  // half < 2^exponent
    grid.scale = std::ldexp(1.0, 40 - exponent);
  }
  return grid;
}

ClipperLib::cInt ToUnits(double value) {
  return static_cast<ClipperLib::cInt>(std::llround(std::clamp(value, -GridClamp, GridClamp)));
}

ClipperLib::IntPoint ToGrid(const TKelpTriangulationPoint& p, const TGrid& grid) {
  const double dx = p.x - grid.cx, dy = p.y - grid.cy;
  return {ToUnits(dx * grid.scale), ToUnits((dy + grid.shear * dx) * grid.scale)};
}

double AreaOf(const Paths& paths, const TGrid& grid) {
  double area = 0;
  for (const auto& path : paths) area += ClipperLib::Area(path);
  return area / grid.scale / grid.scale;
}

using checking::Combine;

// A single 3-point contour is returned as one triangle whatever the rule
// (the header's common contract), so its region is the triangle itself.
bool IsSingleTriangle(const TContours& contours) { return contours.size() == 1 && contours[0].size() == 3; }

// How a triangulator's fill code reads Clipper's winding numbers (Clipper
// counts a counter-clockwise contour +1). The sweep adds +1 crossing an edge
// that runs towards increasing y (sweep/SweepState.hpp): a clockwise contour
// winds +1 for it, so its "positive" is Clipper's negative.
// Whether the contour passes one place twice as the sweep's mode 4 reads it
// before its shortcut, in the frame it works in: two points at one position
// (repeats next to each other too), both coordinates within
// SweepPointTolerance of the larger magnitude (at least that), or a point on
// another edge, away from its ends, within SweepPointTolerance of it.
// Clipper's region does not tell: a spike out and back, or a point passed
// twice with nothing between, leaves it one polygon of the contour's area.
// With pointReach and edgeReach for those tolerances, relative and absolute.
bool ComesWithin(const TKelpTriangulationPolygon& contour, double pointReach, double edgeReach) {
  const TInputFrame frame = ChooseInputFrame({contour}, OrdinarySizes);
  std::vector<TKelpTriangulationPoint> points;
  for (const auto& p : contour) points.push_back(frame.ToFrame(p));
  const auto near = [&](double a, double b) {
    return std::fabs(a - b) <= pointReach * std::max({1.0, std::fabs(a), std::fabs(b)});
  };
  const std::size_t n = points.size();
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if (near(points[i].x, points[j].x) && near(points[i].y, points[j].y)) return true;
  for (std::size_t e = 0; e < n; ++e) {
    const auto& a = points[e];
    const auto& b = points[(e + 1) % n];
    const double dx = b.x - a.x, dy = b.y - a.y, squared = dx * dx + dy * dy;
    for (const auto& p : points) {
      const double along = (p.x - a.x) * dx + (p.y - a.y) * dy;
      const double across = dx * (p.y - a.y) - dy * (p.x - a.x);
      if (along > 0 && along < squared && across * across <= edgeReach * edgeReach * squared) return true;
    }
  }
  return false;
}

bool SweepSeesTouch(const TKelpTriangulationPolygon& contour) {
  return ComesWithin(contour, SweepPointTolerance, SweepPointTolerance);
}

// A contour that comes within ShortcutAmbiguity (relative) of touching or
// crossing itself without doing either as the sweep reads it: whether mode
// 4 takes it as simple turns on crossings and touches far below its
// tolerance, below the grid Clipper's test of simplicity sees, so either
// region counts as right.
bool ShortcutIsAmbiguous(const TTriangulatorRun& run, const TContours& contours) {
  if (run.triangulator->name != "sweep" || run.mode < 4 || contours.size() != 1 || IsSingleTriangle(contours))
    return false;
  double largest = 1;
  const TInputFrame frame = ChooseInputFrame(contours, OrdinarySizes);
  for (const auto& p : contours[0]) {
    const TKelpTriangulationPoint f = frame.ToFrame(p);
    largest = std::max({largest, std::fabs(f.x), std::fabs(f.y)});
  }
  return !SweepSeesTouch(contours[0]) &&
         ComesWithin(contours[0], ShortcutAmbiguity, ShortcutAmbiguity * largest);
}

// One contour that neither crosses nor touches itself: Clipper's even-odd
// region of it is one polygon of the contour's own area, and the sweep sees
// no touch.
bool IsSimpleSingleContour(const TContours& contours, const TGrid& grid) {
  if (contours.size() != 1 || SweepSeesTouch(contours[0])) return false;
  Path path;
  for (const auto& p : contours[0]) path.push_back(ToGrid(p, grid));
  Paths simple;
  ClipperLib::SimplifyPolygon(path, simple, ClipperLib::pftEvenOdd);
  if (simple.size() != 1) return false;
  const double area = std::fabs(ClipperLib::Area(path));
  return std::fabs(std::fabs(ClipperLib::Area(simple[0])) - area) <= 1e-9 * area;
}

// The region the run's fill rule selects.
ClipperLib::PolyFillType RuleFill(const TTriangulatorRun& run) {
  if (!run.triangulator->takesFillRule) return ClipperLib::pftEvenOdd;
  const bool upward = run.triangulator->name == "sweep";
  switch (run.rule) {
    case 1: return ClipperLib::pftNonZero;
    case 2: return upward ? ClipperLib::pftNegative : ClipperLib::pftPositive;
    case 3: return upward ? ClipperLib::pftPositive : ClipperLib::pftNegative;
    default: return ClipperLib::pftEvenOdd;
  }
}

ClipperLib::PolyFillType RegionFill(const TTriangulatorRun& run, const TContours& contours, const TGrid& grid) {
  if (IsSingleTriangle(contours)) return ClipperLib::pftNonZero;
  // Mode 4 cuts a single simple contour as one polygon, whatever the rule
  // (its documented shortcut).
  if (run.triangulator->name == "sweep" && run.mode >= 4 && IsSimpleSingleContour(contours, grid))
    return ClipperLib::pftNonZero;
  return RuleFill(run);
}

double Distance(const TKelpTriangulationPoint& a, const TKelpTriangulationPoint& b) {
  return std::hypot(b.x - a.x, b.y - a.y);
}

// Displacement of a point each triangulator's own documented rounding allows.
// The triangulators work in the input's frame (moved near the origin, scaled
// by a power of two), so their tolerances apply to frame coordinates; mapping
// the triangles back rounds once more at the input's magnitude.
double AllowedDisplacement(const TTriangulatorRun& run, const TContours& contours) {
  const std::string_view name = run.triangulator->name;
  const TInputFrame frame = ChooseInputFrame(contours, name == "delaunay-clip" ? DelaunayGridSizes : OrdinarySizes);
  double largest = 0, largestY = 0, largestInput = 0;
  for (const auto& contour : contours)
    for (const auto& p : contour) {
      const TKelpTriangulationPoint f = frame.ToFrame(p);
      largest = std::max({largest, std::fabs(f.x), std::fabs(f.y)});
      largestY = std::max(largestY, std::fabs(f.y));
      largestInput = std::max({largestInput, std::fabs(p.x), std::fabs(p.y)});
    }
  const double toInput = std::ldexp(1.0, -frame.Exponent);
  const double mapBack = 4 * 0x1p-53 * largestInput;
  if (name == "delaunay-clip") return (DelaunayGridStep + PointEqualityReach * largest) * toInput + mapBack;
  if (name == "trapezoidal") return (PointEqualityReach * largest + TrapezoidalShear * largestY) * toInput + mapBack;
  return PointEqualityReach * largest * toInput + mapBack;
}

bool IsValid(const TContours& contours) {
  if (contours.empty()) return false;
  for (const auto& contour : contours) {
    if (contour.size() < 3) return false;
    for (const auto& p : contour)
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  }
  return true;
}

bool OutOfDelaunayRange(const TContours& contours) {
  for (const auto& contour : contours)
    for (const auto& p : contour)
      if (!(std::fabs(p.x) < DelaunayRange && std::fabs(p.y) < DelaunayRange)) return true;
  return false;
}

// Twice the signed area in extended precision, against the rounding bound
// of a double evaluation of either usual formula at these coordinates.
bool IsClockwiseBeyondRounding(const TKelpTriangulationTriangle& t) {
  using Wide = long double;
  const Wide a = (Wide(t[1].x) - t[0].x) * (Wide(t[2].y) - t[0].y);
  const Wide b = (Wide(t[1].y) - t[0].y) * (Wide(t[2].x) - t[0].x);
  double trapezoidTerms = 0;
  for (int i = 0; i < 3; ++i) {
    const auto& p = t[i];
    const auto& q = t[(i + 1) % 3];
    trapezoidTerms += std::fabs(q.x - p.x) * (std::fabs(p.y) + std::fabs(q.y));
  }
  const double bound = 8 * 0x1p-53 * std::max(static_cast<double>(std::fabs(a) + std::fabs(b)), trapezoidTerms);
  return static_cast<double>(a - b) < -bound;
}

// The 1/10000 grid of delaunay-clip's frame, in input units a power of two
// times 1/10000 from the frame's origin; mapping back rounds at the input's
// magnitude.
bool IsOffDelaunayGrid(double value, double origin, int exponent) {
  const double units = std::ldexp(value - origin, exponent) * 1e4;
  if (!(std::fabs(units) < 0x1p52)) return false;  // the grid is finer than a double there
  const double mapBack = std::ldexp(4 * 0x1p-53 * std::fabs(value), exponent) * 1e4;
  return std::fabs(units - std::nearbyint(units)) > 1e-6 + 4 * 0x1p-52 * std::fabs(units) + mapBack;
}

enum class TOutcome : char { Returned, Threw, Crashed, TooSlow };

struct TRunOutput {
  TOutcome outcome = TOutcome::Returned;
  bool returned = false;
  TKelpTriangulationTriangles triangles;
};

TRunOutput CallInProcess(const TTriangulatorRun& run, const TContours& contours) {
  TRunOutput output;
  try {
    output.returned = run.triangulator->triangulate(output.triangles, run.rule, run.mode, contours);
  } catch (const std::exception&) {
    output.outcome = TOutcome::Threw;
  }
  return output;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// In a child process: each run gets cpuLimitSeconds more CPU time than the
// child has used so far (SIGXCPU past it), and writes its status byte
// (Returned or Threw), its result byte, its triangle count and triangles.
[[noreturn]] void ServeRuns(int fd, std::span<const TTriangulatorRun> runs, const TContours& contours,
                            int cpuLimitSeconds) {
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  const rlimit memory{rlim_t{2} << 30, rlim_t{2} << 30};
  setrlimit(RLIMIT_AS, &memory);
  for (const TTriangulatorRun& run : runs) {
    const rlimit cpu{static_cast<rlim_t>(CpuSeconds()) + 1 + static_cast<rlim_t>(cpuLimitSeconds), RLIM_INFINITY};
    setrlimit(RLIMIT_CPU, &cpu);
    const TRunOutput output = CallInProcess(run, contours);
    const char header[2] = {static_cast<char>(output.outcome), static_cast<char>(output.returned)};
    const std::uint64_t count = output.triangles.size();
    if (!WriteAll(fd, header, sizeof header) || !WriteAll(fd, &count, sizeof count) ||
        !WriteAll(fd, output.triangles.data(), count * sizeof(TKelpTriangulationTriangle)))
      _exit(1);
  }
  _exit(0);
}

// Runs `runs` in one child process, reading each run's output as it comes;
// when the child dies, the run it was in is Crashed or TooSlow and a new
// child takes the rest. One fork serves a whole case.
std::vector<TRunOutput> CallIsolated(std::span<const TTriangulatorRun> runs, const TContours& contours,
                                     int cpuLimitSeconds) {
  std::vector<TRunOutput> outputs;
  while (outputs.size() < runs.size()) {
    const auto rest = runs.subspan(outputs.size());
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
      for (const TTriangulatorRun& run : rest) outputs.push_back(CallInProcess(run, contours));
      break;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      close(pipeEnds[0]);
      ServeRuns(pipeEnds[1], rest, contours, cpuLimitSeconds);
    }
    close(pipeEnds[1]);
    if (child < 0) {
      close(pipeEnds[0]);
      for (const TTriangulatorRun& run : rest) outputs.push_back(CallInProcess(run, contours));
      break;
    }
    std::vector<char> bytes;
    char buffer[1 << 16];
    for (;;) {
      const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      bytes.insert(bytes.end(), buffer, buffer + got);
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Every complete record is a run's output; what follows is the run the
    // child died in.
    std::size_t at = 0;
    while (outputs.size() < runs.size()) {
      std::uint64_t count = 0;
      if (bytes.size() - at < 2 + sizeof count) break;
      std::memcpy(&count, bytes.data() + at + 2, sizeof count);
      const std::size_t size = 2 + sizeof count + count * sizeof(TKelpTriangulationTriangle);
      if (bytes.size() - at < size) break;
      TRunOutput& output = outputs.emplace_back();
      output.outcome = static_cast<TOutcome>(bytes[at]);
      output.returned = bytes[at + 1] != 0;
      output.triangles.resize(count);
      std::memcpy(output.triangles.data(), bytes.data() + at + 2 + sizeof count,
                  count * sizeof(TKelpTriangulationTriangle));
      at += size;
    }
    if (outputs.size() == runs.size()) break;
    const bool slow = WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL);
    outputs.push_back({slow ? TOutcome::TooSlow : TOutcome::Crashed, false, {}});
  }
  return outputs;
}

}  // namespace

std::string_view FillRuleName(TFillRule rule) {
  switch (rule) {
    case 0: return "even-odd";
    case 1: return "non-zero";
    case 2: return "positive";
    case 3: return "negative";
    default: return "other";
  }
}

std::string RunName(const TTriangulatorRun& run) {
  std::string name(run.triangulator->name);
  if (run.triangulator->modes > 1) name += " mode " + std::to_string(run.mode);
  if (run.triangulator->takesFillRule) name += " " + std::string(FillRuleName(run.rule));
  return name;
}

std::string_view CheckName(TCheck check) {
  switch (check) {
    case CheckRefused: return "refuses";
    case CheckThrew: return "throws";
    case CheckCrashed: return "crashes";
    case CheckTooSlow: return "too-slow";
    case CheckNonFinite: return "non-finite";
    case CheckClockwise: return "clockwise";
    case CheckOverlap: return "overlaps";
    case CheckMissed: return "misses";
    case CheckSpilled: return "spills";
    case CheckOffGrid: return "off-grid";
  }
  return "?";
}

TCheck TVerdict::Primary() const {
  for (int i = 0; i < CheckCount; ++i)
    if ((failures >> i) & 1u) return static_cast<TCheck>(1u << i);
  return static_cast<TCheck>(0);
}

std::string TVerdict::Describe() const {
  std::string failed;
  for (int i = 0; i < CheckCount; ++i)
    if ((failures >> i) & 1u) failed += (failed.empty() ? "" : ", ") + std::string(CheckName(static_cast<TCheck>(1u << i)));
  char text[400];
  std::snprintf(text, sizeof text,
                "%s; %s, %zu triangles (%d clockwise, %d non-finite, %d off-grid); region %.6g, triangles %.6g, "
                "covered %.6g, missed %.6g, spilled %.6g, overlap %.6g, tolerance %.3g",
                failed.empty() ? "holds" : failed.c_str(), returned ? "true" : "false", triangles, clockwise,
                nonFinite, offGrid, regionArea, triangleArea, coveredArea, missedArea, spilledArea, overlapArea,
                tolerance);
  return text;
}

namespace {

TVerdict CheckAgainst(const TTriangulatorRun& run, const TContours& contours, const TRunOutput& output,
                      ClipperLib::PolyFillType fill, double shear) {
  TVerdict verdict;
  verdict.returned = output.returned;
  const TKelpTriangulationTriangles& triangles = output.triangles;
  switch (output.outcome) {
    case TOutcome::Returned: break;
    case TOutcome::Threw: verdict.failures |= CheckThrew; return verdict;
    case TOutcome::Crashed: verdict.failures |= CheckCrashed; return verdict;
    case TOutcome::TooSlow: verdict.failures |= CheckTooSlow; return verdict;
  }

  TGrid grid = GridFor(contours);
  grid.shear = shear;
  Paths contourPaths;
  double boundary = 0;
  for (const auto& contour : contours) {
    auto& path = contourPaths.emplace_back();
    for (std::size_t i = 0; i < contour.size(); ++i) {
      path.push_back(ToGrid(contour[i], grid));
      boundary += Distance(contour[i], contour[(i + 1) % contour.size()]);
    }
  }
  const Paths region = Combine(ClipperLib::ctUnion, contourPaths, {}, fill, fill);
  verdict.regionArea = AreaOf(region, grid);
  const double unit = 1 / grid.scale;
  const double baseTolerance = RelativeAreaTolerance * verdict.regionArea +
                               boundary * (AllowedDisplacement(run, contours) + OracleRoundingUnits * unit);

  if (!verdict.returned) {
    verdict.tolerance = baseTolerance;
    const bool mayRefuse = run.triangulator->name == "delaunay-clip" && OutOfDelaunayRange(contours);
    if (verdict.regionArea > baseTolerance && !mayRefuse) verdict.failures |= CheckRefused;
    return verdict;
  }

  verdict.triangles = triangles.size();
  const bool promisesGrid = run.triangulator->name == "delaunay-clip" && !IsSingleTriangle(contours);
  const TInputFrame frame = ChooseInputFrame(contours, DelaunayGridSizes);
  Paths trianglePaths;
  double trianglePerimeters = 0;
  for (const auto& t : triangles) {
    if (!std::all_of(t.begin(), t.end(), [](const auto& p) { return std::isfinite(p.x) && std::isfinite(p.y); })) {
      ++verdict.nonFinite;
      continue;
    }
    if (IsClockwiseBeyondRounding(t)) ++verdict.clockwise;
    if (promisesGrid && std::any_of(t.begin(), t.end(), [&](const auto& p) {
          return IsOffDelaunayGrid(p.x, frame.OriginX, frame.Exponent) ||
                 IsOffDelaunayGrid(p.y, frame.OriginY, frame.Exponent);
        }))
      ++verdict.offGrid;
    trianglePerimeters += Distance(t[0], t[1]) + Distance(t[1], t[2]) + Distance(t[2], t[0]);
    Path path{ToGrid(t[0], grid), ToGrid(t[1], grid), ToGrid(t[2], grid)};
    if (!ClipperLib::Orientation(path)) std::reverse(path.begin(), path.end());
    verdict.triangleArea += std::fabs(ClipperLib::Area(path)) / grid.scale / grid.scale;
    trianglePaths.push_back(std::move(path));
  }
  const Paths covered = Combine(ClipperLib::ctUnion, trianglePaths, {}, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  verdict.coveredArea = AreaOf(covered, grid);
  verdict.missedArea =
      AreaOf(Combine(ClipperLib::ctDifference, region, covered, ClipperLib::pftNonZero, ClipperLib::pftNonZero), grid);
  verdict.spilledArea =
      AreaOf(Combine(ClipperLib::ctDifference, covered, region, ClipperLib::pftNonZero, ClipperLib::pftNonZero), grid);
  verdict.overlapArea = std::max(0.0, verdict.triangleArea - verdict.coveredArea);
  verdict.tolerance = baseTolerance + OracleRoundingUnits * unit * trianglePerimeters;

  if (verdict.nonFinite > 0) verdict.failures |= CheckNonFinite;
  if (verdict.clockwise > 0) verdict.failures |= CheckClockwise;
  if (verdict.overlapArea > verdict.tolerance) verdict.failures |= CheckOverlap;
  if (verdict.missedArea > verdict.tolerance) verdict.failures |= CheckMissed;
  if (verdict.spilledArea > verdict.tolerance) verdict.failures |= CheckSpilled;
  if (verdict.offGrid > 0) verdict.failures |= CheckOffGrid;
  return verdict;
}

// Against the region the run selects; where mode 4's shortcut is ambiguous,
// against the other reading too, and the better verdict counts.
// A verdict whose region and covered areas agree with another's, of the
// three shears; a pass is taken as it is (Clipper's slips show as
// failures: region or covered area off by a large part).
TVerdict CheckSheared(const TTriangulatorRun& run, const TContours& contours, const TRunOutput& output,
                      ClipperLib::PolyFillType fill) {
  TVerdict verdicts[std::size(GridShears)];
  const auto agree = [&](std::size_t a, std::size_t b) {
    const TVerdict &u = verdicts[a], &v = verdicts[b];
    const double tolerance = std::max(u.tolerance, v.tolerance);
    return std::fabs(u.regionArea - v.regionArea) <= tolerance && std::fabs(u.coveredArea - v.coveredArea) <= tolerance;
  };
  for (std::size_t i = 0; i < std::size(GridShears); ++i) {
    verdicts[i] = CheckAgainst(run, contours, output, fill, GridShears[i]);
    if (i == 0 && !verdicts[0].Failed()) return verdicts[0];
    for (std::size_t j = 0; j < i; ++j)
      if (agree(i, j)) return verdicts[j];
  }
  return verdicts[0];
}

TVerdict Check(const TTriangulatorRun& run, const TContours& contours, const TRunOutput& output) {
  const ClipperLib::PolyFillType fill = RegionFill(run, contours, GridFor(contours));
  const TVerdict verdict = CheckSheared(run, contours, output, fill);
  if (!verdict.Failed() || !ShortcutIsAmbiguous(run, contours)) return verdict;
  const ClipperLib::PolyFillType other = fill == RuleFill(run) ? ClipperLib::pftNonZero : RuleFill(run);
  const TVerdict otherVerdict = CheckSheared(run, contours, output, other);
  return otherVerdict.Failed() ? verdict : otherVerdict;
}

}  // namespace

TVerdict RunAndCheck(const TTriangulatorRun& run, const TContours& contours, int cpuLimitSeconds) {
  return RunAndCheckAll(std::span(&run, 1), contours, cpuLimitSeconds)[0];
}

std::vector<TVerdict> RunAndCheckAll(std::span<const TTriangulatorRun> runs, const TContours& contours,
                                     int cpuLimitSeconds) {
  if (!IsValid(contours)) return std::vector<TVerdict>(runs.size());
  std::vector<TRunOutput> outputs;
  if (cpuLimitSeconds > 0)
    outputs = CallIsolated(runs, contours, cpuLimitSeconds);
  else
    for (const TTriangulatorRun& run : runs) outputs.push_back(CallInProcess(run, contours));
  std::vector<TVerdict> verdicts;
  for (std::size_t i = 0; i < runs.size(); ++i) verdicts.push_back(Check(runs[i], contours, outputs[i]));
  return verdicts;
}

}  // namespace kelp::differential
