/*
 * Checks the glyphs of one font on several threads. CheckGlyphs picks the glyphs, cuts them into
 * chunks and starts the jobs; each job builds its own triangulators, takes chunks from a shared
 * counter and leaves the tallies in the slot of each chunk. The calling thread meanwhile calls
 * tick, then merges the slots in chunk order once the jobs have ended. Tallies are matched by
 * position throughout, so totals must come from EmptyTallies with the same settings.
 */
#include "tools/font_check/FontCheckRun.hpp"

#include "checking/GluTessellator.hpp"
#include "checking/TriangulationChecker.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace kelp::font_check {
namespace {

constexpr double Tolerance = 1e-6;
constexpr TFillRule EvenOdd = 0;
constexpr std::size_t WorstKept = 5;
// Small enough to keep every job busy to the end of a font, large enough
// that handing out chunks costs nothing.
constexpr std::size_t ChunkGlyphs = 4;

using TTriangulate = std::function<bool(TKelpTriangulationTriangles&, const TKelpTriangulationPolygons&)>;

// What one job runs; not shared between jobs.
class TTriangulators {
 public:
  // Makes one entry per mode, numbered from 0, and the peer last. The entries keep pointers into
  // the registry, which must outlive them.
  explicit TTriangulators(const TTriangulatorChoice& only) {
    for (const checking::TTriangulatorEntry* entry : only)
      for (std::int32_t mode = 0; mode < entry->modes; ++mode) {
        std::string name(entry->name);
        if (entry->modes > 1) name += " mode " + std::to_string(mode);
        Add(std::move(name), true, [entry, mode](auto& out, const auto& in) {
          return entry->triangulate(out, EvenOdd, mode, in);
        });
      }
    Add("GLU tessellator (peer)", false, [this](auto& out, const auto& in) { return glu_.Triangulate(out, in); });
  }
  // The peer's entry has captured this, so in a copy it would still use the tessellator of the
  // source object.
  TTriangulators(const TTriangulators&) = delete;
  TTriangulators& operator=(const TTriangulators&) = delete;

  // One tally per entry, in the same order, so that index k means the same triangulator in both.
  std::vector<TTally> Tallies(int turns) const {
    std::vector<TTally> tallies(entries_.size());
    for (std::size_t k = 0; k < entries_.size(); ++k) {
      tallies[k].name = entries_[k].name;
      tallies[k].checked = entries_[k].checked;
      tallies[k].turns = turns;
    }
    return tallies;
  }

  std::size_t Count() const { return entries_.size(); }
  bool Run(std::size_t k, TKelpTriangulationTriangles& out, const TKelpTriangulationPolygons& in) {
    return entries_[k].run(out, in);
  }

 private:
  struct TEntry {
    std::string name;
    bool checked;
    TTriangulate run;
  };
  void Add(std::string name, bool checked, TTriangulate run) {
    entries_.push_back({std::move(name), checked, std::move(run)});
  }

  checking::TGluTessellator glu_;
  std::vector<TEntry> entries_;
};

// A quarter turn counter-clockwise, exact in floating point.
TKelpTriangulationPolygons Turned(const TKelpTriangulationPolygons& contours, int quarterTurns) {
  TKelpTriangulationPolygons turned = contours;
  // Swaps and negates instead of using sines, so nothing is rounded: (2, 1) goes to (-1, 2), (-2,
  // -1) and (1, -2).
  for (auto& contour : turned)
    for (auto& p : contour)
      for (int k = 0; k < quarterTurns; ++k) p = {-p.y, p.x};
  return turned;
}

// Only the triangulator itself is timed, not the check. A refused run is still checked, with no
// triangles, so it passes when the region is empty. turn is in degrees and only labels the
// failure; contours are already turned.
void CheckRun(TTriangulators& triangulators, std::size_t k, TTally& tally, const std::string& font,
              std::uint32_t glyphIndex, int turn, const TKelpTriangulationPolygons& contours) {
  TKelpTriangulationTriangles out;
  const auto start = std::chrono::steady_clock::now();
  const bool ok = triangulators.Run(k, out, contours);
  tally.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!ok) {
    ++tally.falseReturns;
    out.clear();  // a false return may leave the caller's array as it was
  }
  tally.triangles += static_cast<long>(out.size());
  if (!tally.checked) return;
  const auto check = checking::CheckTriangulation(contours, ClipperLib::pftEvenOdd, out);
  if (check.clockwiseTriangles == 0 && check.nonFiniteTriangles == 0 && check.WorstRelativeError() <= Tolerance)
    return;
  // A clockwise triangle can leave the areas nearly right, so it lifts the error to at least 1:
  // 0.02 is recorded as 1, while 3 stays 3.
  const double error = check.clockwiseTriangles > 0 ? std::max(1.0, check.WorstRelativeError())
                                                    : check.WorstRelativeError();
  tally.Record({font, glyphIndex, turn, error, check.Describe()}, WorstKept);
}

// The state the jobs of one font share; each chunk's slot is written by the
// one job that took the chunk.
struct TShared {
  const std::string& font;
  const std::vector<const checking::TGlyphContours*>& selected;
  const TCheckSettings& settings;
  std::vector<std::vector<TTally>> slots;
  std::atomic<std::size_t> nextChunk{0};
  std::atomic<long>& done;
  std::mutex mutex;
  std::condition_variable finished;
  int running = 0;
  std::exception_ptr error;
};

// Body of one worker thread. No exception may leave it, since that would end the process; the
// first one is kept for CheckGlyphs to rethrow.
void CheckChunks(TShared& shared) {
  try {
    TTriangulators triangulators(shared.settings.only);
    const int turns = shared.settings.turns ? 4 : 1;
    for (;;) {
      // The atomic increment hands each chunk number to one job only, which is why the slots need
      // no lock.
      const std::size_t chunk = shared.nextChunk++;
      if (chunk >= shared.slots.size()) break;
      std::vector<TTally> tallies = triangulators.Tallies(turns);
      const std::size_t end = std::min(shared.selected.size(), (chunk + 1) * ChunkGlyphs);
      for (std::size_t g = chunk * ChunkGlyphs; g < end; ++g) {
        const checking::TGlyphContours& glyph = *shared.selected[g];
        for (TTally& tally : tallies) ++tally.glyphs;
        for (int turn = 0; turn < turns; ++turn) {
          const TKelpTriangulationPolygons contours = Turned(glyph.contours, turn);
          for (std::size_t k = 0; k < triangulators.Count(); ++k)
            CheckRun(triangulators, k, tallies[k], shared.font, glyph.code, 90 * turn, contours);
        }
        // Counted once per glyph, after all its turns, since progress is measured in glyphs and
        // not in runs.
        ++shared.done;
      }
      shared.slots[chunk] = std::move(tallies);
    }
  } catch (...) {
    const std::lock_guard lock(shared.mutex);
    if (!shared.error) shared.error = std::current_exception();
    // Makes the other jobs stop early: each finishes the chunk it holds and then draws a number
    // past the end.
    shared.nextChunk = shared.slots.size();
  }
  const std::lock_guard lock(shared.mutex);
  // Reached after success and failure alike; without it the wait in CheckGlyphs would not end.
  --shared.running;
  shared.finished.notify_all();
}

}  // namespace

std::vector<TTally> EmptyTallies(const TCheckSettings& settings) {
  return TTriangulators(settings.only).Tallies(settings.turns ? 4 : 1);
}

void CheckGlyphs(const std::string& font, const std::vector<checking::TGlyphContours>& glyphs,
                 const TCheckSettings& settings, int jobs, std::vector<TTally>& totals, std::atomic<long>& done,
                 const std::function<void()>& tick) {
  std::vector<const checking::TGlyphContours*> selected;
  for (const checking::TGlyphContours& glyph : glyphs) {
    // With stride 3, codes 0, 3, 6 and 9 of ten glyphs stay.
    if (glyph.code % settings.stride != 0) continue;
    // Glyphs without an outline are not run but still count as done, so that the progress can
    // reach its total.
    if (glyph.contours.empty())
      ++done;
    else
      selected.push_back(&glyph);
  }

  TShared shared{font, selected, settings, {}, {}, done, {}, {}, 0, {}};
  // Rounds up: 9 glyphs make chunks of 4, 4 and 1.
  shared.slots.resize((selected.size() + ChunkGlyphs - 1) / ChunkGlyphs);
  // No more threads than chunks, but at least one: with nothing selected it finds no chunk and
  // just signals its end.
  const std::size_t threads = std::clamp<std::size_t>(shared.slots.size(), 1, std::max(jobs, 1));
  // Set before the first thread starts, because the jobs count it down.
  shared.running = static_cast<int>(threads);
  {
    // Leaving this block joins the threads, which use shared until they end. The lock is declared
    // after them and so is released first; a job needs the mutex to finish.
    std::vector<std::jthread> workers;
    for (std::size_t t = 0; t < threads; ++t) workers.emplace_back(CheckChunks, std::ref(shared));
    std::unique_lock lock(shared.mutex);
    // Wakes every 200 ms to call tick, with the mutex released so that ending jobs are not held up
    // by it.
    while (!shared.finished.wait_for(lock, std::chrono::milliseconds(200), [&] { return shared.running == 0; })) {
      lock.unlock();
      tick();
      lock.lock();
    }
  }
  // Comes before the merge, so a failed font adds nothing to totals.
  if (shared.error) std::rethrow_exception(shared.error);
  for (const std::vector<TTally>& slot : shared.slots)
    for (std::size_t k = 0; k < slot.size(); ++k) totals[k].Merge(slot[k], WorstKept);
}

// Returns -1 when FreeType cannot start or cannot open the file; of a collection only face 0 is
// counted.
long GlyphCount(const std::string& fontPath) {
  struct TDone {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
    void operator()(FT_Face face) const { FT_Done_Face(face); }
  };
  FT_Library rawLibrary = nullptr;
  if (FT_Init_FreeType(&rawLibrary) != 0) return -1;
  const std::unique_ptr<FT_LibraryRec_, TDone> library(rawLibrary);
  FT_Face rawFace = nullptr;
  if (FT_New_Face(library.get(), fontPath.c_str(), 0, &rawFace) != 0) return -1;
  // Declared after library and so released before it, as FreeType requires: closing the library
  // also frees its faces.
  const std::unique_ptr<FT_FaceRec_, TDone> face(rawFace);
  return face->num_glyphs;
}

}  // namespace kelp::font_check
