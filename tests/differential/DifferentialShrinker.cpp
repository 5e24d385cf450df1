/*
 * Greedy search for a smaller or simpler contour set that still fails one check. Each pass copies
 * the current best set, changes the copy and hands it to TShrinker::Try, which reruns the
 * triangulator and keeps the copy only when the wanted failure is still there. The passes share
 * the TShrinker, so one pass starts from what the last one reached and they all draw on one run
 * budget. Start has to come before the passes, since they read Best(). Shrink repeats the four
 * passes until a round changes nothing or the budget is gone, and Fixture turns the result into
 * C++ text.
 */
#include "tests/differential/DifferentialShrinker.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace kelp::differential {
namespace {

using TContours = TKelpTriangulationPolygons;

bool Same(const TContours& a, const TContours& b) {
  return std::ranges::equal(a, b, [](const auto& ca, const auto& cb) {
    return std::ranges::equal(ca, cb, [](const auto& p, const auto& q) { return p.x == q.x && p.y == q.y; });
  });
}

class TShrinker {
 public:
  TShrinker(const TTriangulatorRun& run, TCheck check, int budget, int cpuLimitSeconds)
      : run_(run), check_(check), budget_(budget), cpuLimitSeconds_(cpuLimitSeconds) {}

  // Keeps `candidate` when it still fails the check; false when it does not
  // or the budget is spent.
  bool Try(const TContours& candidate) {
    if (runs_ >= budget_) return false;
    ++runs_;
    TVerdict verdict = RunAndCheck(run_, candidate, cpuLimitSeconds_);
    // Only the wanted bit counts: a candidate may gain or lose other failures and still be kept,
    // which is why its own verdict is stored with it.
    if ((verdict.failures & check_) == 0) return false;
    best_ = candidate;
    verdict_ = verdict;
    return true;
  }

  bool Exhausted() const { return runs_ >= budget_; }
  int Runs() const { return runs_; }
  const TContours& Best() const { return best_; }
  const TVerdict& Verdict() const { return verdict_; }
  void Start(const TContours& contours, const TVerdict& verdict) {
    best_ = contours;
    verdict_ = verdict;
  }

 private:
  TTriangulatorRun run_;
  TCheck check_;
  int budget_;
  int cpuLimitSeconds_;
  int runs_ = 0;
  TContours best_;
  TVerdict verdict_;
};

bool DropContours(TShrinker& shrinker) {
  bool progress = false;
  // After a successful drop the next contour slides into position i, so i advances only on
  // failure. The last contour is never dropped.
  for (std::size_t i = 0; shrinker.Best().size() > 1 && i < shrinker.Best().size();) {
    TContours candidate = shrinker.Best();
    candidate.erase(candidate.begin() + static_cast<std::ptrdiff_t>(i));
    if (shrinker.Try(candidate))
      progress = true;
    else
      ++i;
  }
  return progress;
}

bool DropPoints(TShrinker& shrinker) {
  bool progress = false;
  for (std::size_t c = 0; c < shrinker.Best().size(); ++c) {
    // Long runs go first because one success then saves many triangulator runs. With 6 points,
    // length 3 can cut the contour to 3 at once; after that, 3 < 3 + length stops every shorter
    // length too.
    for (std::size_t length = shrinker.Best()[c].size() / 2; length >= 1; length /= 2) {
      for (std::size_t start = 0; start < shrinker.Best()[c].size() && !shrinker.Exhausted();) {
        if (shrinker.Best()[c].size() < 3 + length) break;
        TContours candidate = shrinker.Best();
        auto& points = candidate[c];
        const std::size_t end = std::min(points.size(), start + length);
        points.erase(points.begin() + static_cast<std::ptrdiff_t>(start), points.begin() + static_cast<std::ptrdiff_t>(end));
        if (shrinker.Try(candidate))
          progress = true;
        else
          start += length;
      }
    }
  }
  return progress;
}

// Rounds to significant decimal digits by printing and reading back: 123.456 at 2 digits becomes
// 120.
double Rounded(double value, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  return std::strtod(text, nullptr);
}

TContours MapPoints(const TContours& contours, const std::function<TKelpTriangulationPoint(TKelpTriangulationPoint)>& f) {
  TContours mapped = contours;
  for (auto& contour : mapped)
    for (auto& p : contour) p = f(p);
  return mapped;
}

bool RoundDigits(TShrinker& shrinker) {
  bool progress = false;
  for (int digits = 1; digits <= 16; ++digits) {
    const TContours candidate =
        MapPoints(shrinker.Best(), [digits](auto p) { return TKelpTriangulationPoint{Rounded(p.x, digits), Rounded(p.y, digits)}; });
    // An unchanged candidate would fail just as before, count as progress and keep Shrink looping
    // until the budget ran out.
    if (Same(candidate, shrinker.Best())) break;
    if (shrinker.Try(candidate)) {
      progress = true;
      break;
    }
  }
  // Points that resist rounding together may still round one by one, coarsest first; the gaps
  // between the digit counts save runs.
  static constexpr int PointDigits[] = {1, 2, 3, 5, 8, 12};
  for (std::size_t c = 0; c < shrinker.Best().size(); ++c)
    for (std::size_t i = 0; i < shrinker.Best()[c].size() && !shrinker.Exhausted(); ++i)
      for (const int digits : PointDigits) {
        TContours candidate = shrinker.Best();
        auto& p = candidate[c][i];
        p = {Rounded(p.x, digits), Rounded(p.y, digits)};
        if (Same(candidate, shrinker.Best())) break;
        if (shrinker.Try(candidate)) {
          progress = true;
          break;
        }
      }
  return progress;
}

bool MoveAndScale(TShrinker& shrinker) {
  double left = INFINITY, right = -INFINITY, bottom = INFINITY, top = -INFINITY;
  for (const auto& contour : shrinker.Best())
    for (const auto& p : contour) {
      left = std::min(left, p.x);
      right = std::max(right, p.x);
      bottom = std::min(bottom, p.y);
      top = std::max(top, p.y);
    }
  bool progress = false;
  for (int digits = 1; digits <= 3; ++digits) {
    const double dx = Rounded(left, digits), dy = Rounded(bottom, digits);
    // A move by zero changes nothing, so it must not reach Try and pass for progress.
    if (dx == 0 && dy == 0) break;
    if (shrinker.Try(MapPoints(shrinker.Best(), [dx, dy](auto p) { return TKelpTriangulationPoint{p.x - dx, p.y - dy}; }))) {
      progress = true;
      break;
    }
  }
  const double size = std::max(right - left, top - bottom);
  if (size > 0) {
    int exponent = 0;
    std::frexp(size, &exponent);
    // frexp gives size = m * 2^exponent with m in [0.5, 1), so the full shift brings the size into
    // [64, 128). A size of 6400 has exponent 13 and shift -6, giving 100. If that loses the
    // failure, the loop tries -3, then -1.
    const int shift = 7 - exponent;  // towards a size of about 100
    for (int step = shift; step != 0; step /= 2) {
      if (shrinker.Try(MapPoints(shrinker.Best(),
                                 [step](auto p) { return TKelpTriangulationPoint{std::ldexp(p.x, step), std::ldexp(p.y, step)}; }))) {
        progress = true;
        break;
      }
    }
  }
  return progress;
}

// The shortest text that reads back as the same double.
std::string Shortest(double value) {
  char text[64];
  // to_chars writes no terminating zero, so the end has to come from result.ptr.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// The call that reproduces the run, in the header's own terms.
std::string Call(const TTriangulatorRun& run) {
  const std::string rule = std::to_string(run.rule), mode = std::to_string(run.mode);
  if (run.triangulator->name == "sweep") return "TriangulateSweep(out, " + rule + ", " + mode + ", input)";
  if (run.triangulator->name == "delaunay-clip") return "TriangulateDelaunayClip(out, " + rule + ", input)";
  if (run.triangulator->name == "trapezoidal") return "TriangulateTrapezoidal(out, input)";
  return std::string(run.triangulator->name) + " mode " + mode + " rule " + rule;
}

}  // namespace

TShrunk Shrink(const TTriangulatorRun& run, const TContours& contours, TCheck check, int budget,
               int cpuLimitSeconds) {
  TShrinker shrinker(run, check, budget, cpuLimitSeconds);
  // This first run is not counted in Runs() or against the budget.
  shrinker.Start(contours, RunAndCheck(run, contours, cpuLimitSeconds));
  bool progress = true;
  while (progress && !shrinker.Exhausted()) {
    progress = DropContours(shrinker);
    // The pass stands left of || so that it runs even when an earlier one has already made
    // progress.
    progress = DropPoints(shrinker) || progress;
    progress = RoundDigits(shrinker) || progress;
    progress = MoveAndScale(shrinker) || progress;
  }
  return {shrinker.Best(), shrinker.Verdict(), shrinker.Runs()};
}

std::string Fixture(const TTriangulatorRun& run, const TContours& contours, const TVerdict& verdict, TCheck check,
                    const std::string& origin) {
  std::string text = "// " + RunName(run) + ": " + std::string(CheckName(check)) + "\n";
  text += "// " + verdict.Describe() + "\n";
  if (!origin.empty()) text += "// " + origin + "\n";
  // The variable is called input because the line from Call passes it by that name.
  text += "const TKelpTriangulationPolygons input{\n";
  for (const auto& contour : contours) {
    text += "    {";
    for (std::size_t i = 0; i < contour.size(); ++i) {
      text += (i == 0 ? "{" : ", {") + Shortest(contour[i].x) + ", " + Shortest(contour[i].y) + "}";
    }
    text += "},\n";
  }
  text += "};\n// " + Call(run) + "\n";
  return text;
}

}  // namespace kelp::differential
