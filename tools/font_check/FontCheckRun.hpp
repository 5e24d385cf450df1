// Checking the glyphs of one font on several threads.
//
// The glyphs are cut into chunks of consecutive entries; each job takes the
// next chunk, runs it with its own triangulator set (the GLU tessellator
// keeps state between calls) into tallies of its own, and stores them in the
// chunk's slot. The slots are merged in chunk order once all jobs are done,
// so the result does not depend on the number of jobs or their timing.
#pragma once

#include "checking/GlyphOutlines.hpp"
#include "tools/font_check/FontCheckCommandLine.hpp"
#include "tools/font_check/FontCheckReport.hpp"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace kelp::font_check {

struct TCheckSettings {
  TTriangulatorChoice only;
  long stride = 1;
  bool turns = true;
};

// One empty tally per triangulator run, in table order: delaunay-clip, sweep
// in modes 0 to 4, trapezoidal (those chosen), the GLU peer.
std::vector<TTally> EmptyTallies(const TCheckSettings& settings);

// Checks the glyphs of one font on `jobs` threads and adds the tallies to
// `totals` (from EmptyTallies). `done` grows by one per glyph the stride
// selects, from any thread; `tick` is called on the calling thread a few
// times a second while the jobs work. An exception in a job stops the others
// and is thrown here.
void CheckGlyphs(const std::string& font, const std::vector<checking::TGlyphContours>& glyphs,
                 const TCheckSettings& settings, int jobs, std::vector<TTally>& totals, std::atomic<long>& done,
                 const std::function<void()>& tick);

// The number of glyphs in the font file; -1 when FreeType cannot open it.
long GlyphCount(const std::string& fontPath);

}  // namespace kelp::font_check
