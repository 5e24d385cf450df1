// One differential run: every case of the chosen classes and variants
// through every mode and fill rule of the chosen triangulators, checked by
// the oracle; failures counted per (triangulator run, class, variant) and
// grouped by (triangulator, class, variant, check), the first of each group
// shrunk.
#pragma once

#include "tests/differential/DifferentialOracle.hpp"
#include "tests/differential/DifferentialShapes.hpp"
#include "tests/differential/DifferentialShrinker.hpp"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace kelp::differential {

struct TFinding;

struct TRunOptions {
  std::uint64_t seed = 1;
  int cases = 20;  // per class and variant
  std::vector<const TShapeClass*> classes;
  std::vector<TVariant> variants;
  std::vector<const checking::TTriangulatorEntry*> triangulators;
  int shrinkBudget = 600;  // triangulator runs per shrunk failure
  // Too slow: its candidates may each take the whole limit.
  int slowShrinkBudget = 24;
  int cpuLimitSeconds = 0;  // per triangulator run; 0: in this process (RunAndCheck)
  std::function<void(const std::string&)> progress;  // called per case; may be empty
  std::function<void(const TFinding&)> found;  // called per new finding once shrunk; may be empty
};

// Every mode and fill rule the triangulator offers.
std::vector<TTriangulatorRun> RunsOf(const checking::TTriangulatorEntry& triangulator);

// plain and near-degenerate (as chosen), each at the origin, moved, scaled,
// moved and scaled (as chosen).
std::vector<TVariant> VariantsOf(bool plain, bool nearDegenerate, bool move, bool scale);

// "class star, variant plain, seed 1, case 3"
std::string Origin(const TShapeCase& shapeCase);

struct TTally {
  TTriangulatorRun run;
  const TShapeClass* shapeClass;
  TVariant variant;
  int cases = 0;
  int failedCases = 0;
  int checkCounts[CheckCount] = {};
};

struct TFinding {
  TTriangulatorRun run;
  const TShapeClass* shapeClass;
  TVariant variant;
  TCheck check;
  int count = 0;  // failed runs of the group
  std::string origin;  // of the first case
  TVerdict verdict;  // of the first case
  TShrunk shrunk;
};

struct TReport {
  std::vector<TTally> tallies;
  std::vector<TFinding> findings;
  long runs = 0;
  long failedRuns = 0;
};

TReport RunDifferential(const TRunOptions& options);

// The failures per triangulator run × class × variant (rows with a failure
// only), the totals, then failed runs per triangulator × variant × class.
void PrintSummary(std::FILE* out, const TReport& report);

void PrintFinding(std::FILE* out, const TFinding& finding);

}  // namespace kelp::differential
