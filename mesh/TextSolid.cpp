/*
 * Turns a text layout into a model by running each glyph through outline, region, face and solid
 * steps, held together by one builder that lives for a single call. The builder's constructor
 * fixes all lengths and rejects impossible bevels before any outline is read. Glyph regions are
 * cached at the origin and copied to each place, then either united into one object or kept as one
 * object per glyph. Both ways end in the same loop over region pieces, which triangulates and
 * extrudes each. Scoped timers add to the shared report along the way.
 */
#include "mesh/TextSolid.hpp"

#include "mesh/GlyphOutline.hpp"
#include "mesh/Region.hpp"
#include "mesh/Solid.hpp"
#include "text/Utf8.hpp"

#include <chrono>
#include <map>
#include <unordered_map>

namespace kelp {
namespace {

using TClock = std::chrono::steady_clock;

// Adds the time from its creation to its end to one stage's total.
class TStageTimer {
 public:
  // A null total turns the timer off. The time is added in the destructor, so a stage left by an
  // exception or an early return is still counted.
  explicit TStageTimer(double* total) : total_(total), start_(TClock::now()) {}
  ~TStageTimer() {
    if (total_) *total_ += std::chrono::duration<double>(TClock::now() - start_).count();
  }
  // A copy would add the same interval to the total a second time.
  TStageTimer(const TStageTimer&) = delete;
  TStageTimer& operator=(const TStageTimer&) = delete;

 private:
  double* total_;
  TClock::time_point start_;
};

class TTextSolidBuilder {
 public:
  // Font and options are kept by reference and must outlive the builder. Without a caller's report
  // the builder's own takes the figures, so no stage has to test for null.
  TTextSolidBuilder(const TFontFace& font, const TTextSolidOptions& options, TTextSolidReport* report)
      : font_(font), options_(options), grid_(GridForEm(font.UnitsPerEm())), report_(report ? report : &ownReport_) {
    const double mmPerFontUnit = options.sizeMm / font.UnitsPerEm();
    extrusion_ = {options.depthMm, mmPerFontUnit / grid_.PerFontUnit()};
    flattening_.steps = options.steps;
    // At size 10 the default is 0.01 mm; with 1000 units per em a font unit is also 0.01 mm, so a
    // chord may stray by one font unit.
    const double toleranceMm = options.toleranceMm > 0 ? options.toleranceMm : options.sizeMm / 1000;
    flattening_.toleranceFontUnits = toleranceMm / mmPerFontUnit;
    triangulator_ = ChosenTriangulator(options);
    if (options.bevelMm > 0) {
      bevel_.inset = options.bevelMm / extrusion_.mmPerGridUnit;
      bevel_.depthMm = options.bevelDepthMm > 0 ? options.bevelDepthMm : options.bevelMm;
      bevel_.segments = options.bevelSegments;
      bevel_.profile = options.bevelProfile;
      bevel_.arcTolerance = BevelArcTolerance(toleranceMm / extrusion_.mmPerGridUnit);
      const double bevelledDepthMm = options.bevelBack ? 2 * bevel_.depthMm : bevel_.depthMm;
      // Strictly less, so that some upright wall remains: at depth 2, a bevel 1 deep on both sides
      // gives 2 < 2 and is refused. The negated form also refuses a NaN depth.
      if (!(bevelledDepthMm < options.depthMm) || bevel_.segments < 1)
        throw TTextSolidError(options.bevelBack
                                  ? "the front and back bevels together must be less deep than the solid"
                                  : "the bevel must be less deep than the solid and have at least one segment");
    }
  }

  TModel Build(const TTextLayout& layout) {
    TModel model;
    if (options_.perGlyph) {
      BuildPerGlyph(layout, model);
    } else {
      TRegion region = UnitedRegion(layout);
      if (!region.empty()) {
        TMeshObject& object = model.objects.emplace_back();
        object.name = "text";
        AppendRegion(region, object, 0, region.size());
      }
    }
    return model;
  }

 private:
  // The glyph's filled region at the origin, read once per glyph.
  const TRegion& GlyphRegion(unsigned glyphIndex) {
    const auto cached = glyphRegions_.find(glyphIndex);
    if (cached != glyphRegions_.end()) return cached->second;
    std::optional<TGlyphContours> glyph;
    {
      // The inner block ends the outline timer before the region timer starts, so the two stages
      // don't overlap.
      TStageTimer timer(&report_->outlineSeconds);
      glyph = FlattenOutline(font_.LoadOutline(glyphIndex), flattening_, grid_);
    }
    if (!glyph) throw TFontError(font_.Path() + ": glyph " + std::to_string(glyphIndex) + " has a malformed outline");
    TStageTimer timer(&report_->regionSeconds);
    // References to elements of an unordered_map survive rehashing, so the one returned stays
    // valid as further glyphs are cached.
    return glyphRegions_[glyphIndex] = BuildRegion(glyph->contours, FillRule(glyph->evenOdd));
  }

  ClipperLib::PolyFillType FillRule(bool outlineIsEvenOdd) const {
    switch (options_.fill) {
      case TFillChoice::NonZero: return ClipperLib::pftNonZero;
      case TFillChoice::EvenOdd: return ClipperLib::pftEvenOdd;
      case TFillChoice::Auto: break;
    }
    return outlineIsEvenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
  }

  TRegion PlacedRegion(const TPlacedGlyph& placed) {
    // A copy, since the move below must leave the cached region at the origin for the glyph's next
    // use.
    TRegion region = GlyphRegion(placed.glyphIndex);
    const auto scale = static_cast<ClipperLib::cInt>(grid_.PerFontUnit());
    TranslateRegion(region, placed.x * scale, placed.y * scale);
    return region;
  }

  // Every glyph region is positively wound, so the union is what any of
  // them covers: touching and overlapping glyphs become one solid.
  TRegion UnitedRegion(const TTextLayout& layout) {
    ClipperLib::Paths rings;
    for (const TPlacedGlyph& placed : layout.glyphs) {
      const ClipperLib::Paths glyphRings = RegionRings(PlacedRegion(placed));
      rings.insert(rings.end(), glyphRings.begin(), glyphRings.end());
    }
    // Started only after the loop: GlyphRegion adds to the same total, and an earlier start would
    // count its time twice.
    TStageTimer timer(&report_->regionSeconds);
    // A hole's ring cancels its outer ring, 1 - 1 = 0, and stays open unless another glyph lies
    // over it, 1 - 1 + 1 = 1.
    return BuildRegion(rings, ClipperLib::pftNonZero);
  }

  void BuildPerGlyph(const TTextLayout& layout, TModel& model) {
    std::map<std::string, int> uses;
    for (std::size_t i = 0; i < layout.glyphs.size(); ++i) {
      const TRegion region = PlacedRegion(layout.glyphs[i]);
      // A glyph without area, such as a space, gets no object and uses up no name.
      if (region.empty()) continue;
      TMeshObject& object = model.objects.emplace_back();
      const std::string character = EncodeUtf8(layout.glyphs[i].text);
      const int use = ++uses[character];
      // Repeats are numbered from the second on: three glyphs of "a" become "a", "a_2" and "a_3".
      object.name = use == 1 ? character : character + "_" + std::to_string(use);
      AppendRegion(region, object, i, layout.glyphs.size());
    }
    Report(layout.glyphs.size(), layout.glyphs.size());
  }

  // Progress counts pieces for a united text and glyphs otherwise. Per glyph, the count passed is
  // that of the glyphs before this one, so three drawable glyphs report 0, 1 and 2 of 3, and
  // BuildPerGlyph adds the closing 3 of 3.
  void AppendRegion(const TRegion& region, TMeshObject& object, std::size_t doneBefore, std::size_t total) {
    const bool piecesCount = !options_.perGlyph;
    for (std::size_t p = 0; p < region.size(); ++p) {
      if (bevel_.inset > 0) {
        AppendBevelledSolid(region[p], object);
      } else {
        const TFace face = Triangulate(region[p], object.name);
        TStageTimer timer(&report_->solidSeconds);
        AppendSolid(face, extrusion_, object);
      }
      if (piecesCount) Report(p + 1, region.size());
    }
    if (!piecesCount) Report(doneBefore, total);
  }

  void AppendBevelledSolid(const TRegionPiece& piece, TMeshObject& object) {
    TSideHeights heights;
    const TFace face =
        BevelledFace(piece, bevel_, extrusion_.depthMm,
                     [&](const TRegionPiece& band) { return Triangulate(band, object.name); }, heights.frontMm);
    // Triangulate times itself inside BevelledFace, so this timer covers only the back heights and
    // the extrusion.
    TStageTimer timer(&report_->solidSeconds);
    // Mirrors each height about mid-depth: at depth 2, a front point at 1.5 gets a back at 0.5,
    // and one at 2 a back at 0. Left empty, the list means a flat back at 0.
    if (options_.bevelBack)
      for (const double frontMm : heights.frontMm) heights.backMm.push_back(extrusion_.depthMm - frontMm);
    AppendSolid(face, heights, extrusion_, object);
  }

  // The chosen triangulator, or the first of the others that covers the
  // piece: the default, then the rest by speed.
  TFace Triangulate(const TRegionPiece& piece, const std::string& objectName) {
    TStageTimer timer(&report_->faceSeconds);
    TFace face;
    if (TriangulatePiece(piece, triangulator_, face) == TFaceOutcome::Faithful) return face;
    // The chosen triangulator has already failed on this piece and is skipped. With a bevel this
    // runs for each band, so fallbackPieces then counts bands.
    for (const TTriangulator other : {DefaultTriangulator, TTriangulator::DelaunayClip, TTriangulator::Sweep})
      if (other != triangulator_ && TriangulatePiece(piece, other, face) == TFaceOutcome::Faithful) {
        ++report_->fallbackPieces;
        return face;
      }
    throw TTextSolidError("no triangulator covers a piece of \"" + objectName + "\" faithfully");
  }

  void Report(std::size_t done, std::size_t total) const {
    if (options_.progress) options_.progress(done, total);
  }

  const TFontFace& font_;
  const TTextSolidOptions& options_;
  TGrid grid_;
  TTextSolidReport ownReport_;
  TTextSolidReport* report_;
  TExtrusion extrusion_;
  TBevel bevel_;  // inset 0: none
  TTriangulator triangulator_;
  TFlattening flattening_;
  std::unordered_map<unsigned, TRegion> glyphRegions_;
};

}  // namespace

TTriangulator ChosenTriangulator(const TTextSolidOptions& options) {
  return options.triangulator.value_or(DefaultTriangulator);
}

TModel BuildTextSolids(const TFontFace& font, const TTextLayout& layout, const TTextSolidOptions& options,
                       TTextSolidReport* report) {
  return TTextSolidBuilder(font, options, report).Build(layout);
}

}  // namespace kelp
