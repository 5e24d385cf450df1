// The short differential run CTest executes, and the checks of its oracle,
// shrinker and generators.
//
// Coverage: seed 1, cases 0..19 of each class, over every triangulator run
// in the table below, at every variant: plain and near-degenerate, each as
// generated, scaled by powers of two, moved far, and both. The trapezoidal
// triangulator takes no fill rule and no mode; everything else runs under
// every rule and mode. Cases found by longer runs are unit tests next to the
// code they caught (findings/ README.md says where open ones are kept).
#include "tests/differential/DifferentialRun.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace kelp::differential;
using TContours = TKelpTriangulationPolygons;

// The seed is fixed, so a failing case comes back with the same contours on the next run.
constexpr std::uint64_t CiSeed = 1;
constexpr int CiCases = 20;
// Spent afresh on each failing run, not shared across the test.
constexpr int CiShrinkBudget = 300;

const std::vector<TVariant> AllVariants{{false, false, false}, {false, false, true}, {false, true, false},
                                        {false, true, true},   {true, false, false},  {true, false, true},
                                        {true, true, false},   {true, true, true}};

// One row becomes one test. Both mode bounds are inclusive, and classes are matched by their text
// against the names in ShapeClasses().
struct TCoverage {
  const char* name;
  const char* triangulator;
  std::int32_t firstMode, lastMode;
  std::vector<TFillRule> rules;
  std::vector<const char*> classes;  // empty: all
  std::vector<TVariant> variants;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing parameter would be
// printed as raw bytes.
void PrintTo(const TCoverage& c, std::ostream* out) { *out << c.name; }

// Has to stay above Coverage, as do the variant lists: Coverage copies them during start-up, and
// objects in one source file are initialised in the order they are defined.
const std::vector<TFillRule> AllRules{0, 1, 2, 3};

const TCoverage Coverage[] = {
    {"SweepSplitAndMergedModes", "sweep", 0, 2, AllRules, {}, AllVariants},
    {"SweepFusedPolygons", "sweep", 3, 3, AllRules, {}, AllVariants},
    {"SweepFusedPolygonsAndPairs", "sweep", 4, 4, AllRules, {}, AllVariants},
    {"DelaunayClip", "delaunay-clip", 0, 0, AllRules, {}, AllVariants},
    {"Trapezoidal", "trapezoidal", 0, 0, {0}, {}, AllVariants},
};

class DifferentialRun : public ::testing::TestWithParam<TCoverage> {};

TEST_P(DifferentialRun, EveryRunFillsExactlyTheRegion) {
  const TCoverage& coverage = GetParam();
  const auto* triangulator = kelp::checking::FindTriangulator(coverage.triangulator);
  ASSERT_NE(triangulator, nullptr);
  std::vector<const TShapeClass*> classes;
  for (const TShapeClass& shapeClass : ShapeClasses())
    if (coverage.classes.empty() ||
        std::any_of(coverage.classes.begin(), coverage.classes.end(),
                    [&](const char* name) { return shapeClass.name == name; }))
      classes.push_back(&shapeClass);
  // A misspelt class name in a row matches nothing and would quietly reduce the coverage; the
  // count exposes it.
  ASSERT_EQ(classes.size(), coverage.classes.empty() ? ShapeClasses().size() : coverage.classes.size());

  for (const TShapeClass* shapeClass : classes)
    for (const TVariant& variant : coverage.variants)
      for (int index = 0; index < CiCases; ++index) {
        // Built once per index, so all modes and rules of the row see identical contours.
        const TShapeCase shapeCase = MakeCase(*shapeClass, variant, CiSeed, index);
        for (std::int32_t mode = coverage.firstMode; mode <= coverage.lastMode; ++mode)
          for (const TFillRule rule : coverage.rules) {
            const TTriangulatorRun run{triangulator, mode, rule};
            const TVerdict verdict = RunAndCheck(run, shapeCase.contours);
            if (!verdict.Failed()) continue;
            // Shrinking holds on to the primary failure alone, so the shrunk verdict can differ
            // from the one reported for the full case.
            const TShrunk shrunk = Shrink(run, shapeCase.contours, verdict.Primary(), CiShrinkBudget);
            // ADD_FAILURE does not leave the test, so the loops go on and later failures are
            // reported as well.
            ADD_FAILURE() << Origin(shapeCase) << ": " << verdict.Describe() << "\nshrunk:\n"
                          << Fixture(run, shrunk.contours, shrunk.verdict, verdict.Primary(), Origin(shapeCase));
          }
      }
}

// Row names become part of the test names, so they have to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Differential, DifferentialRun, ::testing::ValuesIn(Coverage),
                         [](const auto& info) { return std::string(info.param.name); });

// The oracle against faults made on purpose: fakes that triangulate a
// convex counter-clockwise first contour as a fan, then do one thing wrong.
using TFake = bool (*)(TKelpTriangulationTriangles&, TFillRule, std::int32_t, const TContours&);

// A ring of n points gives n - 2 triangles, all sharing ring[0]; the 7 points of Hexagon give 5,
// with areas 1250, 1875, 1875, 2500 and 2500, together 10000. Rule and mode are ignored.
bool Fan(TKelpTriangulationTriangles& out, TFillRule, std::int32_t, const TContours& input) {
  out.clear();
  const auto& ring = input[0];
  for (std::size_t i = 1; i + 1 < ring.size(); ++i) out.push_back({ring[0], ring[i], ring[i + 1]});
  return !out.empty();
}

bool FanWithoutLast(TKelpTriangulationTriangles& out, TFillRule rule, std::int32_t mode, const TContours& input) {
  Fan(out, rule, mode, input);
  // Leaves 2500 of Hexagon's 10000 uncovered.
  out.pop_back();
  return true;
}

bool FanTwiceFirst(TKelpTriangulationTriangles& out, TFillRule rule, std::int32_t mode, const TContours& input) {
  Fan(out, rule, mode, input);
  out.push_back(out.front());
  return true;
}

bool FanClockwise(TKelpTriangulationTriangles& out, TFillRule rule, std::int32_t mode, const TContours& input) {
  Fan(out, rule, mode, input);
  // Swapping two corners reverses the triangle's direction but leaves the area it covers
  // unchanged, so orientation is the sole fault.
  std::swap(out.back()[1], out.back()[2]);
  return true;
}

bool FanAndFarTriangle(TKelpTriangulationTriangles& out, TFillRule rule, std::int32_t mode, const TContours& input) {
  Fan(out, rule, mode, input);
  // Counter-clockwise and well away from Hexagon, so it adds area outside the region without
  // overlapping the fan or tripping the orientation check.
  out.push_back({{{1000, 1000}, {1001, 1000}, {1000, 1001}}});
  return true;
}

// The whole fan moves as one, so its triangles still fit together. Hexagon is 100 high, so a strip
// of area 1e-4 is missed on the left and as much spills over on the right.
bool FanShifted(TKelpTriangulationTriangles& out, TFillRule rule, std::int32_t mode, const TContours& input) {
  Fan(out, rule, mode, input);
  for (auto& t : out)
    for (auto& p : t) p.x += 1e-6;  // 1e-8 of the shape: far above 1e-11 rounding
  return true;
}

bool FanWithNaN(TKelpTriangulationTriangles& out, TFillRule rule, std::int32_t mode, const TContours& input) {
  Fan(out, rule, mode, input);
  out.push_back({{{0, 0}, {NAN, 0}, {0, 1}}});
  return true;
}

bool Refuse(TKelpTriangulationTriangles& out, TFillRule, std::int32_t, const TContours&) {
  out.clear();
  return false;
}

struct TFakeCase {
  const char* name;
  TFake triangulate;
  // Compared for equality, not as a mask: a fake that sets off an extra check fails the test just
  // as one that goes unnoticed does.
  unsigned expected;  // TCheck bits
};

void PrintTo(const TFakeCase& c, std::ostream* out) { *out << c.name; }

class OracleCatches : public ::testing::TestWithParam<TFakeCase> {};

// A hexagon of size 100 with a collinear point, counter-clockwise.
const TContours Hexagon{{{0, -50}, {50, -50}, {100, 0}, {75, 25}, {50, 50}, {0, 50}, {-50, 0}}};

TEST_P(OracleCatches, ExactlyTheFaultMadeOnPurpose) {
  // The run keeps a pointer to this entry, so the entry has to outlive the RunAndCheck call.
  const kelp::checking::TTriangulatorEntry fake{"fake", 1, true, GetParam().triangulate};
  const TVerdict verdict = RunAndCheck({&fake, 0, 0}, Hexagon);
  EXPECT_EQ(verdict.failures, GetParam().expected) << verdict.Describe();
}

INSTANTIATE_TEST_SUITE_P(
    Oracle, OracleCatches,
    ::testing::Values(TFakeCase{"ExactFan", Fan, 0}, TFakeCase{"DroppedTriangle", FanWithoutLast, CheckMissed},
                      TFakeCase{"DuplicatedTriangle", FanTwiceFirst, CheckOverlap},
                      TFakeCase{"ClockwiseTriangle", FanClockwise, CheckClockwise},
                      TFakeCase{"TriangleOutside", FanAndFarTriangle, CheckSpilled},
                      TFakeCase{"ShiftedByOneMillionth", FanShifted, CheckMissed | CheckSpilled},
                      TFakeCase{"NaNCorner", FanWithNaN, CheckNonFinite},
                      TFakeCase{"RefusesValidInput", Refuse, CheckRefused}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Oracle, SweepCountsAClockwiseContourAsPositiveWinding) {
  const auto* sweep = kelp::checking::FindTriangulator("sweep");
  ASSERT_NE(sweep, nullptr);
  // Two clockwise 10 by 10 squares, area 200 together: all of it counts under rule 2 and none
  // under rule 3. With the opposite sign convention the two results would swap.
  const TContours clockwise{{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {{20, 0}, {20, 10}, {30, 10}, {30, 0}}};
  EXPECT_NEAR(RunAndCheck({sweep, 0, 2}, clockwise).regionArea, 200, 1e-9);
  EXPECT_EQ(RunAndCheck({sweep, 0, 3}, clockwise).regionArea, 0);
}

// Mode 4 cuts a single contour as one polygon only when it neither crosses
// nor touches itself; a contour that passes a point twice, or repeats one,
// is filled by its winding (for these clockwise loops nothing under the
// negative rule), though Clipper's region of it is one polygon.
TEST(Oracle, SweepModeFourFillsAContourTouchingItselfByWinding) {
  const auto* sweep = kelp::checking::FindTriangulator("sweep");
  ASSERT_NE(sweep, nullptr);
  const TContours passedTwice{{{0, 100}, {40, 0}, {0, 60}, {100, 40}, {40, 0}}};
  const TContours repeated{{{30, 100}, {30, 30}, {0, 0}, {0, 0}}};
  for (const TContours& touching : {passedTwice, repeated}) {
    const TVerdict verdict = RunAndCheck({sweep, 4, 3}, touching);
    EXPECT_EQ(verdict.regionArea, 0);
    EXPECT_FALSE(verdict.Failed()) << verdict.Describe();
  }
  const TContours square{{{0, 0}, {0, 10}, {10, 10}, {10, 0}}};
  EXPECT_NEAR(RunAndCheck({sweep, 4, 3}, square).regionArea, 100, 1e-9);
  EXPECT_NEAR(RunAndCheck({sweep, 3, 3}, repeated).regionArea, 0, 1e-9);
}

// A contour that comes within a rounding of crossing itself (a spike back to
// a point 3e-10 off its start): whether mode 4 takes it as simple is
// decided far below any tolerance, so nothing (its winding region under the
// negative rule) and the polygon both count as right; for a plain square
// nothing is a refusal.
TEST(Oracle, ModeFourShortcutNearlyCrossingAcceptsEitherRegion) {
  const kelp::checking::TTriangulatorEntry sweepRefusing{"sweep", 5, true, Refuse};
  const TContours nearlyCrossing{
      {{40, 100}, {15.6079624184, 23.3991706083}, {17, 50}, {15.6079624184, 23.399170608}, {-2, 20}}};
  EXPECT_FALSE(RunAndCheck({&sweepRefusing, 4, 3}, nearlyCrossing).Failed());
  const auto* sweep = kelp::checking::FindTriangulator("sweep");
  ASSERT_NE(sweep, nullptr);
  const TVerdict real = RunAndCheck({sweep, 4, 1}, nearlyCrossing);
  EXPECT_GT(real.regionArea, 600);
  EXPECT_FALSE(real.Failed()) << real.Describe();
  const TContours square{{{0, 0}, {0, 10}, {10, 10}, {10, 0}}};
  EXPECT_EQ(RunAndCheck({&sweepRefusing, 4, 3}, square).failures, CheckRefused);
}

// Three triangles of the integer grid meeting along y = 50 (Clipper 6.4.2
// unites them to 1883.33 on an unsheared grid): the region is 1450, as the
// sweep fills it.
TEST(Oracle, TrianglesMeetingAlongOneHorizontalLineHaveTheirWindingRegion) {
  const auto* sweep = kelp::checking::FindTriangulator("sweep");
  ASSERT_NE(sweep, nullptr);
  const TContours meeting{{{20, 50}, {50, 50}, {20, 30}}, {{0, 0}, {20, 50}, {30, 50}}, {{20, 0}, {80, 50}, {20, 50}}};
  const TVerdict verdict = RunAndCheck({sweep, 0, 1}, meeting);
  EXPECT_NEAR(verdict.regionArea, 1450, 1e-6);
  EXPECT_FALSE(verdict.Failed()) << verdict.Describe();
}

// Fans only the first contour, so every other contour goes missing.
bool FanFirstContour(TKelpTriangulationTriangles& out, TFillRule rule, std::int32_t mode, const TContours& input) {
  return Fan(out, rule, mode, input);
}

TEST(Shrinker, KeepsTheFailureAndDropsWhatItDoesNotNeed) {
  const kelp::checking::TTriangulatorEntry fake{"fake", 1, true, FanFirstContour};
  // Dropping the first square still leaves one square fanned and one missed, so that candidate is
  // kept and 0.123456789 goes with it. Dropping another would leave a single contour, which the
  // fan fills completely.
  const TContours squares{
      {{0.123456789, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {0, 10}},
      {{20, 0}, {25, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 5}},
      {{40, 0}, {50, 0}, {50, 10}, {45, 10}, {40, 10}},
  };
  const TTriangulatorRun run{&fake, 0, 0};
  ASSERT_TRUE(RunAndCheck(run, squares).failures & CheckMissed);
  const TShrunk shrunk = Shrink(run, squares, CheckMissed, 1000);
  EXPECT_TRUE(shrunk.verdict.failures & CheckMissed);
  // Two contours of three points are the floor: one for the fan, one to be missed, and DropPoints
  // does not go below three.
  ASSERT_EQ(shrunk.contours.size(), 2u);
  EXPECT_EQ(shrunk.contours[0].size(), 3u);
  EXPECT_EQ(shrunk.contours[1].size(), 3u);
  const std::string fixture = Fixture(run, shrunk.contours, shrunk.verdict, CheckMissed, "");
  EXPECT_NE(fixture.find("fake even-odd: misses"), std::string::npos) << fixture;
  EXPECT_EQ(fixture.find("0.123456789"), std::string::npos) << fixture;
}

// One seed gives one shape on every machine: the bit patterns of the first
// case of each class and variant, hashed (FNV-1a).
std::uint64_t HashOf(const TContours& contours) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const auto& contour : contours) {
    for (const auto& p : contour)
      for (const double value : {p.x, p.y}) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        // Bytes are taken by shifting, lowest first, so the machine's byte order does not affect
        // the hash.
        for (int i = 0; i < 8; ++i) hash = (hash ^ ((bits >> (8 * i)) & 0xff)) * 0x100000001b3ull;
      }
    // Marks the end of a contour; without it, the same points divided differently among contours
    // would hash alike.
    hash = (hash ^ 0x5a) * 0x100000001b3ull;
  }
  return hash;
}

TEST(Shapes, OneSeedGivesTheSameShapesEverywhere) {
  std::uint64_t hash = 0;
  for (const TShapeClass& shapeClass : ShapeClasses())
    for (const TVariant& variant : VariantsOf(true, true, true, true))
      for (int index = 0; index < 3; ++index) hash ^= HashOf(MakeCase(shapeClass, variant, 7, index).contours) + index;
  // Any change to a generator, even to the order of its random draws, alters this value. It also
  // alters the cases that the differential run above covers.
  EXPECT_EQ(hash, 0x5a9324fa9c6bfe8dull);
}

}  // namespace
