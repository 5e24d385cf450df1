// The triangulators by name: each name finds its triangulator and runs that
// triangulator's public entry with the fill rule and mode it is given, so
// that a tool, a benchmark or a fuzz target choosing one by name runs what
// the name says.
#include "checking/GlyphOutlines.hpp"
#include "checking/TriangulationChecker.hpp"
#include "checking/Triangulators.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kelp::checking {
namespace {

// The order counts as well as the names, since whole vectors are compared.
TEST(TriangulatorNames, AreTheTriangulatorsFoldersInTableOrder) {
  // font_check's help, its table and the fuzz targets' names use them.
  EXPECT_EQ(TriangulatorNames(), (std::vector<std::string_view>{"delaunay-clip", "sweep", "trapezoidal"}));
}

struct TLookupCase {
  const char* given;
  const char* found;  // nullptr: nothing
};

class TriangulatorLookup : public ::testing::TestWithParam<TLookupCase> {};

// Underscores may stand for hyphens, and the entry found still carries the hyphenated name.
// Otherwise the whole name must match: other case, a trailing space, a prefix or a longer name
// finds nothing.
TEST_P(TriangulatorLookup, FindsExactlyTheNamedEntry) {
  const TTriangulatorEntry* entry = FindTriangulator(GetParam().given);
  if (GetParam().found == nullptr) {
    // The streamed name is evaluated only when the check fails, and then entry is not null.
    EXPECT_EQ(entry, nullptr) << entry->name;
  } else {
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, GetParam().found);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, TriangulatorLookup,
                         ::testing::Values(TLookupCase{"delaunay-clip", "delaunay-clip"},
                                           TLookupCase{"delaunay_clip", "delaunay-clip"},
                                           TLookupCase{"sweep", "sweep"},
                                           TLookupCase{"trapezoidal", "trapezoidal"},
                                           TLookupCase{"", nullptr},
                                           TLookupCase{"B", nullptr},
                                           TLookupCase{"Sweep", nullptr},
                                           TLookupCase{"sweep ", nullptr},
                                           TLookupCase{"sweep-0", nullptr},
                                           TLookupCase{"delaunay", nullptr},
                                           TLookupCase{"delaunay-clipper", nullptr},
                                           TLookupCase{"delaunay_clip_", nullptr}));

using TDirectCall = std::function<bool(TKelpTriangulationTriangles&, TFillRule, std::int32_t,
                                       const TKelpTriangulationPolygons&)>;

struct TEntryCase {
  const char* name;
  // A count, not a highest value: 5 means modes 0 to 4.
  std::int32_t modes;
  TDirectCall direct;  // the public entry of triangulation/KelpTriangulation.hpp
};

// Without this GoogleTest would describe a failing case by the raw bytes of the struct.
void PrintTo(const TEntryCase& c, std::ostream* out) { *out << c.name; }

// Two counter-clockwise squares, one inside the other: even-odd fills the
// frame between them, non-zero the whole outer square.
const TKelpTriangulationPolygons NestedSquares = {{{0, 0}, {4, 0}, {4, 4}, {0, 4}},
                                                  {{1, 1}, {3, 1}, {3, 3}, {1, 3}}};

class TriangulatorEntry : public ::testing::TestWithParam<TEntryCase> {
 protected:
  const TTriangulatorEntry& Entry() const {
    const TTriangulatorEntry* entry = FindTriangulator(GetParam().name);
    // An ASSERT macro returns without a value, which a function returning a reference cannot do;
    // GoogleTest reports the exception as a failure of the test.
    if (entry == nullptr) throw std::runtime_error(std::string("no triangulator ") + GetParam().name);
    return *entry;
  }
};

// Runs each input through the table's function and through the direct call, with the same
// arguments, and expects identical output. For the sweep that is 2 inputs x 5 modes x 2 fill rules
// = 20 pairs, for the others 4.
TEST_P(TriangulatorEntry, RunsItsPublicEntryWithTheGivenFillRuleAndMode) {
  const TTriangulatorEntry& entry = Entry();
  EXPECT_EQ(entry.modes, GetParam().modes);
  // 'B' has two holes and curves, so the sweep's modes give different triangles.
  const TKelpTriangulationPolygons letterB = [] {
    for (const TGlyphContours& glyph : LoadCharacterSetOutlines(FreeSansPath()))
      if (glyph.code == 'B') return glyph.contours;
    return TKelpTriangulationPolygons{};
  }();
  // With no contours both calls could agree without having triangulated anything, so a missing
  // letter must stop the test here.
  ASSERT_FALSE(letterB.empty());
  for (const TKelpTriangulationPolygons* input : {&NestedSquares, &letterB})
    for (std::int32_t mode = 0; mode < entry.modes; ++mode)
      for (const TFillRule fillRule : {0, 1}) {
        // Fresh for each pair, so no triangles carry over from the mode or rule before.
        TKelpTriangulationTriangles byName, direct;
        const bool byNameOk = entry.triangulate(byName, fillRule, mode, *input);
        const bool directOk = GetParam().direct(direct, fillRule, mode, *input);
        EXPECT_EQ(byNameOk, directOk) << "mode " << mode << ", fill rule " << int(fillRule);
        // Equal sizes are needed before the loop indexes both lists with one counter.
        ASSERT_EQ(byName.size(), direct.size()) << "mode " << mode << ", fill rule " << int(fillRule);
        for (std::size_t t = 0; t < byName.size(); ++t)
          for (int c = 0; c < 3; ++c) {
            // Compared without a tolerance, because the same code on the same input should give
            // the same doubles, in the same order.
            EXPECT_EQ(byName[t][c].x, direct[t][c].x) << "triangle " << t;
            EXPECT_EQ(byName[t][c].y, direct[t][c].y) << "triangle " << t;
          }
      }
}

// What a caller that passes non-zero learns from the flag: the region it gets.
TEST_P(TriangulatorEntry, SaysWhetherItFollowsTheFillRule) {
  // Both squares run counter-clockwise, so the inner one has winding number 2: non-zero fills all
  // 16 units of area, even-odd only 16 - 4 = 12. With the inner square clockwise its winding would
  // be 0 and both rules would give 12, telling nothing apart.
  const TTriangulatorEntry& entry = Entry();
  TKelpTriangulationTriangles out;
  ASSERT_TRUE(entry.triangulate(out, 1, 0, NestedSquares));
  const TRegionCheck nonZero = CheckTriangulation(NestedSquares, ClipperLib::pftNonZero, out);
  const TRegionCheck evenOdd = CheckTriangulation(NestedSquares, ClipperLib::pftEvenOdd, out);
  // The result must fit exactly one of the two regions. An entry that follows the rule covers 16
  // and fails the even-odd check by 4; one that ignores it covers 12 and fails the non-zero check
  // by 4.
  EXPECT_EQ(nonZero.Holds(1e-9), entry.takesFillRule) << nonZero.Describe();
  EXPECT_EQ(evenOdd.Holds(1e-9), !entry.takesFillRule) << evenOdd.Describe();
}

// The lambdas bring the three entries to one signature, dropping what an entry does not take. A
// dropped argument must then make no difference through the table either: trapezoidal has to give
// the same triangles for both fill rules.
INSTANTIATE_TEST_SUITE_P(
    Table, TriangulatorEntry,
    ::testing::Values(TEntryCase{"delaunay-clip", 1,
                                 [](auto& out, TFillRule fillRule, std::int32_t, const auto& in) {
                                   return TriangulateDelaunayClip(out, fillRule, in);
                                 }},
                      TEntryCase{"sweep", 5,
                                 [](auto& out, TFillRule fillRule, std::int32_t mode, const auto& in) {
                                   return TriangulateSweep(out, fillRule, mode, in);
                                 }},
                      TEntryCase{"trapezoidal", 1,
                                 [](auto& out, TFillRule, std::int32_t, const auto& in) {
                                   return TriangulateTrapezoidal(out, in);
                                 }}),
    [](const auto& info) {
      std::string name = info.param.name;
      // GoogleTest does not accept hyphens in test names, so "delaunay-clip" becomes
      // "delaunayclip"; the results must stay distinct.
      std::erase(name, '-');
      return name;
    });

}  // namespace
}  // namespace kelp::checking
