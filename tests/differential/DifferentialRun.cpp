/*
 * Runs every chosen triangulator run over generated shape cases, then tallies, groups and prints
 * what the oracle rejects. RunDifferential drives it: the triangulators are expanded into a flat
 * list of runs, each class and variant pair gets one block of tallies in that run order, and
 * verdicts are matched to tallies by position. The first failure of a group is shrunk and stored
 * as a finding, while later ones only raise its count. The print functions read the finished
 * report and change nothing in it.
 */
#include "tests/differential/DifferentialRun.hpp"

#include <algorithm>
#include <map>
#include <tuple>

namespace kelp::differential {
namespace {

// Joins the non-zero counts in bit order, such as "refuses 2, misses 5". One run can fail several
// checks, so these counts may add up to more than the tally's failedCases.
std::string CheckCounts(const TTally& tally) {
  std::string text;
  for (int i = 0; i < CheckCount; ++i)
    if (tally.checkCounts[i] > 0)
      text += (text.empty() ? "" : ", ") + std::string(CheckName(static_cast<TCheck>(1u << i))) + " " +
              std::to_string(tally.checkCounts[i]);
  return text;
}

// Failed of all runs per triangulator and variant (rows) and class
// (columns), its modes and rules added up.
void PrintMatrix(std::FILE* out, const TReport& report) {
  // Classes and rows are kept in vectors because the map's order would be by pointer for classes
  // and alphabetical for variants; the vectors keep the order of first appearance.
  std::vector<const TShapeClass*> classes;
  std::vector<std::pair<std::string, std::string>> rows;  // triangulator, variant
  std::map<std::tuple<std::string, std::string, const TShapeClass*>, std::pair<int, int>> cells;
  for (const TTally& tally : report.tallies) {
    if (std::find(classes.begin(), classes.end(), tally.shapeClass) == classes.end()) classes.push_back(tally.shapeClass);
    const std::pair<std::string, std::string> row{std::string(tally.run.triangulator->name), VariantName(tally.variant)};
    if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
    // The first access creates the cell as 0/0, and every mode and rule of the triangulator then
    // adds to it: 1 of 20 and 3 of 20 print as 4/40.
    auto& cell = cells[{row.first, row.second, tally.shapeClass}];
    cell.first += tally.failedCases;
    cell.second += tally.cases;
  }
  // Brings a triangulator's rows together. The sort must be stable, as it compares names only and
  // the variants should stay in their order within each group.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::fprintf(out, "\nfailed runs (all modes and rules) per triangulator, variant and class\n%-14s %-30s",
               "triangulator", "variant");
  for (const TShapeClass* shapeClass : classes) std::fprintf(out, " %11s", std::string(shapeClass->name).c_str());
  std::fprintf(out, "\n");
  for (const auto& row : rows) {
    std::fprintf(out, "%-14s %-30s", row.first.c_str(), row.second.c_str());
    for (const TShapeClass* shapeClass : classes) {
      const auto& cell = cells[{row.first, row.second, shapeClass}];
      const std::string text = std::to_string(cell.first) + "/" + std::to_string(cell.second);
      std::fprintf(out, " %11s", text.c_str());
    }
    std::fprintf(out, "\n");
  }
}

}  // namespace

// The runs keep a pointer to the entry, so it must outlive them and any report built from them.
std::vector<TTriangulatorRun> RunsOf(const checking::TTriangulatorEntry& triangulator) {
  std::vector<TTriangulatorRun> runs;
  // Without fill rule support only rule 0 is run, so 3 modes give 3 runs instead of 12.
  const TFillRule rules = triangulator.takesFillRule ? 4 : 1;
  for (std::int32_t mode = 0; mode < triangulator.modes; ++mode)
    for (TFillRule rule = 0; rule < rules; ++rule) runs.push_back({&triangulator, mode, rule});
  return runs;
}

// With plain and move alone this gives two variants, unmoved and moved. With neither plain nor
// nearDegenerate the list is empty and no case is run.
std::vector<TVariant> VariantsOf(bool plain, bool nearDegenerate, bool move, bool scale) {
  std::vector<TVariant> variants;
  for (const bool degenerate : {false, true}) {
    if (degenerate ? !nearDegenerate : !plain) continue;
    for (const bool moved : {false, true})
      for (const bool scaled : {false, true})
        if ((!moved || move) && (!scaled || scale)) variants.push_back({degenerate, moved, scaled});
  }
  return variants;
}

std::string Origin(const TShapeCase& shapeCase) {
  return "class " + std::string(shapeCase.shapeClass->name) + ", variant " + VariantName(shapeCase.variant) +
         ", seed " + std::to_string(shapeCase.seed) + ", case " + std::to_string(shapeCase.index);
}

TReport RunDifferential(const TRunOptions& options) {
  TReport report;
  std::vector<TTriangulatorRun> runs;
  for (const auto* triangulator : options.triangulators)
    for (const TTriangulatorRun& run : RunsOf(*triangulator)) runs.push_back(run);

  // (triangulator, class, variant index, check) -> finding index: the modes
  // and rules of one triangulator mostly share a fault, so one fixture each.
  std::map<std::tuple<const checking::TTriangulatorEntry*, const TShapeClass*, std::size_t, unsigned>, std::size_t>
      findingOf;
  for (const TShapeClass* shapeClass : options.classes) {
    for (std::size_t v = 0; v < options.variants.size(); ++v) {
      // The block of this class and variant starts here. With 12 runs and 2 variants, the second
      // class starts at tally 24.
      const std::size_t firstTally = report.tallies.size();
      for (const TTriangulatorRun& run : runs) report.tallies.push_back({run, shapeClass, options.variants[v]});
      for (int index = 0; index < options.cases; ++index) {
        const TShapeCase shapeCase = MakeCase(*shapeClass, options.variants[v], options.seed, index);
        // Called before the triangulators run, so the last origin reported names the case if the
        // process ends in one of them.
        if (options.progress) options.progress(Origin(shapeCase));
        const std::vector<TVerdict> verdicts = RunAndCheckAll(runs, shapeCase.contours, options.cpuLimitSeconds);
        for (std::size_t r = 0; r < runs.size(); ++r) {
          const TVerdict& verdict = verdicts[r];
          TTally& tally = report.tallies[firstTally + r];
          ++tally.cases;
          ++report.runs;
          if (!verdict.Failed()) continue;
          ++tally.failedCases;
          ++report.failedRuns;
          for (int i = 0; i < CheckCount; ++i) {
            const auto check = static_cast<TCheck>(1u << i);
            if ((verdict.failures & check) == 0) continue;
            ++tally.checkCounts[i];
            // The variant's index serves as the key. Mode and rule are left out, so the finding
            // shows the first run that failed.
            const auto key = std::make_tuple(runs[r].triangulator, shapeClass, v, static_cast<unsigned>(check));
            const auto found = findingOf.find(key);
            if (found != findingOf.end()) {
              ++report.findings[found->second].count;
              continue;
            }
            // An index, unlike a pointer, stays valid when the findings vector grows. It must be
            // taken before the push_back below.
            findingOf.emplace(key, report.findings.size());
            TFinding finding{runs[r], shapeClass, options.variants[v], check, 1, Origin(shapeCase), verdict, {}};
            // Candidates of a run that returned run in this process: a fork
            // per candidate would cost more than the shrinking itself.
            const bool died = check == CheckCrashed || check == CheckTooSlow;
            // The smaller budget wins: 600 and 24 give 24, but a shrinkBudget of 10 stays 10.
            const int budget = check == CheckTooSlow ? std::min(options.shrinkBudget, options.slowShrinkBudget)
                                                     : options.shrinkBudget;
            finding.shrunk = Shrink(runs[r], shapeCase.contours, check, budget, died ? options.cpuLimitSeconds : 0);
            report.findings.push_back(std::move(finding));
            // The reference holds only during the call, since a later finding may reallocate the
            // vector; the count is still 1 at this point.
            if (options.found) options.found(report.findings.back());
          }
        }
      }
    }
  }
  return report;
}

void PrintSummary(std::FILE* out, const TReport& report) {
  std::fprintf(out, "%-32s %-9s %-30s %9s  %s\n", "triangulator run", "class", "variant", "failed", "checks");
  for (const TTally& tally : report.tallies) {
    // Runs without a failure get no row here, but still count in the totals and the matrix.
    if (tally.failedCases == 0) continue;
    const std::string fraction = std::to_string(tally.failedCases) + "/" + std::to_string(tally.cases);
    std::fprintf(out, "%-32s %-9s %-30s %9s  %s\n", RunName(tally.run).c_str(),
                 std::string(tally.shapeClass->name).c_str(), VariantName(tally.variant).c_str(), fraction.c_str(),
                 CheckCounts(tally).c_str());
  }
  std::fprintf(out, "%ld of %ld triangulator runs failed; %zu distinct findings\n", report.failedRuns, report.runs,
               report.findings.size());
  PrintMatrix(out, report);
}

void PrintFinding(std::FILE* out, const TFinding& finding) {
  std::fprintf(out, "\n// %s %s, %s %s; first: %s; shrunk in %d runs\n", std::string(finding.run.triangulator->name).c_str(),
               std::string(CheckName(finding.check)).c_str(), std::string(finding.shapeClass->name).c_str(),
               VariantName(finding.variant).c_str(), (RunName(finding.run) + ", " + finding.origin).c_str(),
               finding.shrunk.runs);
  // Written with fputs because the fixture is plain text, in which a percent sign must not act as
  // a format.
  std::fputs(Fixture(finding.run, finding.shrunk.contours, finding.shrunk.verdict, finding.check, finding.origin).c_str(),
             out);
}

}  // namespace kelp::differential
