/*
 * Renders small box and strip models with RenderPreview and WritePreviewPng and judges the results
 * by their pixels, their PNG files or the errors thrown. The pixel tests first sort background
 * from model, then read a pixel's brightness as a multiple of the model's colour, so they rest on
 * geometry and relative shade instead of stored pictures. Parameterised suites feed tables of
 * cases to one test body each: pictures, strip cuts, changes that must make no difference, and
 * refused input. The file tests work in a directory of their own and check its whole listing, so a
 * leftover temporary file fails them too.
 */
#include "preview/Preview.hpp"
#include "tests/support/BoxMesh.hpp"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kelp {
namespace {

namespace fs = std::filesystem;

using TRgb = std::array<std::uint8_t, 3>;

// Takes a size where BoxMesh takes the opposite corner: origin x 24 with size 8 reaches x 32.
TMeshObject Box(TMeshVertex origin, TMeshVertex size) { return testing::BoxMesh(origin, testing::Plus(origin, size)); }

TModel OneBox() { return {{Box({0, 0, 0}, {20, 10, 2})}}; }

TPreviewOptions Size(int width, int height) {
  TPreviewOptions options;
  options.width = width;
  options.height = height;
  return options;
}

TRgb Pixel(const TImage& image, int x, int y) {
  // Rows are stored top to bottom without padding, three bytes a pixel: in a picture 320 wide,
  // pixel (2, 1) starts at (320 + 2) * 3 = 966. The casts keep the product out of int. Nothing
  // checks the range, so x and y must lie inside the picture.
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + x) * 3;
  return {image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]};
}

// How bright a pixel is as a multiple of the model's colour, when it is that
// colour lit (not an edge blended with the background).
std::optional<double> ShadeOf(const TRgb& pixel, const TRgb& colour) {
  // The strongest channel gives the ratio, as it has the finest steps. With the colour {40, 200,
  // 80}, a pixel {20, 100, 40} has shade 0.5 and fits in all three channels; a grey {90, 90, 90}
  // gives 0.45, which would need a red of 18, and is rejected.
  const int brightest = static_cast<int>(std::max_element(colour.begin(), colour.end()) - colour.begin());
  const double shade = static_cast<double>(pixel[brightest]) / colour[brightest];
  for (int channel = 0; channel < 3; ++channel) {
    // Channels are rounded to whole levels, and the shade itself comes from a rounded one, so a
    // small difference still counts as the same colour.
    if (std::abs(pixel[channel] - shade * colour[channel]) > 2.5) return std::nullopt;
  }
  return shade;
}

// Bounds are inclusive pixel positions. They start inverted, so that the first model pixel sets
// all four; a picture of background alone leaves them inverted and the centre at 0.
struct TCoverage {
  double share = 0;  // of the picture
  double centreX = 0, centreY = 0;
  int left = std::numeric_limits<int>::max(), right = -1, top = std::numeric_limits<int>::max(), bottom = -1;
};

TCoverage Coverage(const TImage& image, const TRgb& background) {
  TCoverage coverage;
  double count = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // Only an exact match is background, so edge pixels blended with it count towards the model.
      if (Pixel(image, x, y) == background) continue;
      ++count;
      // Half a pixel is added because a pixel's centre is meant: a model filling the picture has
      // its centre at exactly width / 2.
      coverage.centreX += x + 0.5;
      coverage.centreY += y + 0.5;
      coverage.left = std::min(coverage.left, x);
      coverage.right = std::max(coverage.right, x);
      coverage.top = std::min(coverage.top, y);
      coverage.bottom = std::max(coverage.bottom, y);
    }
  }
  coverage.share = count / (static_cast<double>(image.width) * image.height);
  if (count > 0) {
    coverage.centreX /= count;
    coverage.centreY /= count;
  }
  return coverage;
}

// Pixels where some channel differs by more than a blended edge moved by a
// rounding would.
std::size_t CountDiffering(const TImage& a, const TImage& b) {
  // Compares only as far as the shorter buffer reaches, so a difference in size goes uncounted and
  // has to be checked separately.
  std::size_t differing = 0;
  for (std::size_t i = 0; i + 2 < std::min(a.rgb.size(), b.rgb.size()); i += 3) {
    for (int channel = 0; channel < 3; ++channel) {
      if (std::abs(a.rgb[i + channel] - b.rgb[i + channel]) > 8) {
        ++differing;
        // Leaves the channel loop, so a pixel counts once however many of its channels differ.
        break;
      }
    }
  }
  return differing;
}

// One channel beyond the tolerance is enough; a difference equal to the tolerance still passes as
// the same.
bool Differ(const TRgb& a, const TRgb& b, int tolerance) {
  for (int channel = 0; channel < 3; ++channel) {
    if (std::abs(a[channel] - b[channel]) > tolerance) return true;
  }
  return false;
}

// The renderer must not depend on a window system.
class PreviewTest : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so this has to run before the test body makes
  // its first EGL call. A derived fixture with its own SetUp must call this one.
  void SetUp() override {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
  }
};

struct TPictureCase {
  // Becomes the end of the test's name, where googletest accepts only letters, digits and
  // underscores, and no duplicates.
  const char* name;
  TModel model;
  TPreviewOptions options;
};

class PictureTest : public PreviewTest, public ::testing::WithParamInterface<TPictureCase> {};

TEST_P(PictureTest, ShowsTheModelShadedAndFitted) {
  const TPictureCase& test = GetParam();
  const TImage image = RenderPreview(test.model, test.options);
  ASSERT_EQ(image.width, test.options.width);
  ASSERT_EQ(image.height, test.options.height);
  ASSERT_EQ(image.rgb.size(), static_cast<std::size_t>(image.width) * image.height * 3);

  const TRgb background = test.options.background;
  // The fit leaves a margin on all sides, so the model may not reach a corner.
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{image.width - 1, 0}, std::pair{0, image.height - 1},
                             std::pair{image.width - 1, image.height - 1}}) {
    EXPECT_EQ(Pixel(image, x, y), background) << "corner " << x << "," << y;
  }

  const TCoverage coverage = Coverage(image, background);
  // Wide limits that catch an empty picture or one flooded by the model; the tighter checks of the
  // fit follow.
  EXPECT_GT(coverage.share, 0.2);
  EXPECT_LT(coverage.share, 0.9);
  EXPECT_NEAR(coverage.centreX, image.width / 2.0, image.width * 0.1);
  EXPECT_NEAR(coverage.centreY, image.height / 2.0, image.height * 0.1);
  // Fitted by its outline: centred, 85% along the tighter direction.
  EXPECT_NEAR(coverage.left, image.width - 1 - coverage.right, 2);
  // The last row is height - 1, hence the 1 on this side only. The same holds across: in a picture
  // 320 wide, a model from column 24 to 295 leaves 24 columns on both sides and fills 272 / 320 =
  // 0.85.
  EXPECT_NEAR(coverage.top, image.height - 1 - coverage.bottom, 2);
  const double fill = std::max((coverage.right - coverage.left + 1.0) / image.width,
                               (coverage.bottom - coverage.top + 1.0) / image.height);
  EXPECT_NEAR(fill, 0.85, 0.015);

  // The front and the walls are lit differently: besides the commonest
  // shade, another one 20% apart covers a fair part of the model.
  std::vector<double> shades;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (const auto shade = ShadeOf(Pixel(image, x, y), test.options.colour)) shades.push_back(*shade);
    }
  }
  // Includes the blended edge pixels, which ShadeOf mostly rejects; the next check leaves a fifth
  // of the pixels for them.
  const double modelPixels = coverage.share * image.width * image.height;
  ASSERT_GT(shades.size(), 0.8 * modelPixels) << "the model's pixels are not its colour lit";
  std::sort(shades.begin(), shades.end());
  double commonest = 0;
  std::size_t commonestCount = 0;
  // Cuts the sorted shades into runs at most 0.01 wide and keeps the longest: 0.500, 0.505 and
  // 0.700 make a run of two and a run of one, so 0.500 is the commonest. The upper bound lies past
  // the run's own first shade, so the loop moves on each time.
  for (auto run = shades.begin(); run != shades.end();) {
    const auto end = std::upper_bound(run, shades.end(), *run + 0.01);
    if (static_cast<std::size_t>(end - run) > commonestCount) {
      commonestCount = static_cast<std::size_t>(end - run);
      commonest = *run;
    }
    run = end;
  }
  // With a commonest shade of 0.5, this counts the shades below 0.4 or above 0.6.
  const auto others = std::count_if(shades.begin(), shades.end(),
                                    [&](double shade) { return std::abs(shade - commonest) > 0.2 * commonest; });
  EXPECT_GT(static_cast<double>(others), 0.03 * modelPixels);
}

// Three unequal channels make a swapped red and blue fail ShadeOf. A row of 257 pixels takes 771
// bytes, not a multiple of four, so rows padded to four bytes would show as a skewed picture.
TPreviewOptions GreenOnGrey() {
  TPreviewOptions options = Size(257, 123);
  options.background = {90, 90, 90};
  options.colour = {40, 200, 80};
  return options;
}

// The cases vary what the fit depends on: a gap between objects, height as the tighter direction,
// and an odd size. FarFromOrigin lies near 1e5, where single precision moves in steps of 1/128,
// coarse for a box 2 deep unless the model is moved to the origin first.
INSTANTIATE_TEST_SUITE_P(
    Models, PictureTest,
    ::testing::Values(TPictureCase{"OneBox", OneBox(), Size(320, 200)},
                    TPictureCase{"TwoBoxes", {{Box({0, 0, 0}, {20, 10, 4}), Box({24, 0, 0}, {8, 16, 4})}}, Size(320, 200)},
                    TPictureCase{"TallBoxInTallPicture", {{Box({0, 0, 0}, {8, 30, 3})}}, Size(200, 320)},
                    TPictureCase{"FarFromOrigin", {{Box({-40000.5, 1e5, 2e4}, {20, 10, 2})}}, Size(320, 200)},
                    TPictureCase{"OwnColoursOddSize", OneBox(), GreenOnGrey()}),
    [](const ::testing::TestParamInfo<TPictureCase>& info) { return std::string(info.param.name); });

// The camera stands up and to the right of the front: the right and top walls
// show, the left and bottom ones do not.
TEST_F(PreviewTest, SeesTheTopAndRightWalls) {
  const TPreviewOptions options = Size(320, 200);
  const TImage image = RenderPreview({{Box({0, 0, 0}, {20, 10, 5})}}, options);
  const TRgb background = options.background;
  const int midX = image.width / 2, midY = image.height / 2;
  const TRgb front = Pixel(image, midX, midY);
  // The scans below stop only at a pixel that differs from the background, so the test ends here
  // if the middle of the picture does not show the model.
  ASSERT_TRUE(ShadeOf(front, options.colour));

  int left = 0, right = image.width - 1, top = 0, bottom = image.height - 1;
  while (Pixel(image, left, midY) == background) ++left;
  while (Pixel(image, right, midY) == background) --right;
  while (Pixel(image, midX, top) == background) ++top;
  while (Pixel(image, midX, bottom) == background) --bottom;
  // Two pixels in from the outline skips the blended edge. Within 2 levels of the front means the
  // front reaches right up to that side; more than 20 levels away means a wall with another light
  // lies there.
  EXPECT_FALSE(Differ(Pixel(image, left + 2, midY), front, 2)) << "a left wall shows";
  EXPECT_FALSE(Differ(Pixel(image, midX, bottom - 2), front, 2)) << "a bottom wall shows";
  EXPECT_TRUE(Differ(Pixel(image, right - 2, midY), front, 20)) << "no right wall shows";
  EXPECT_TRUE(Differ(Pixel(image, midX, top + 2), front, 20)) << "no top wall shows";
}

// A box inside another is hidden by it only when depth is tested.
TEST_F(PreviewTest, HidesWhatIsBehind) {
  const TModel outer{{Box({0, 0, 0}, {20, 10, 5})}};
  TModel nested = outer;
  // Spans 5..15, 2.5..7.5 and 1..4, strictly inside the outer box. The model's bounds stay the
  // same, and with them the fit, so the two pictures can be compared pixel by pixel. It comes
  // second in the model, so drawing in order without a depth test would put it on top.
  nested.objects.push_back(Box({5, 2.5, 1}, {10, 5, 3}));
  const TPreviewOptions options = Size(320, 200);
  EXPECT_EQ(CountDiffering(RenderPreview(outer, options), RenderPreview(nested, options)), 0u);
}

// A strip lit as one band of a round bevel is: its upper edge faces the
// front, its lower edge leans down by the angle. However it is cut into
// triangles, and in whatever order their corners come, its shade runs evenly
// from the one edge's to the other's, never a triangle in one corner's shade.
struct TStripCase {
  const char* name;
  // Over the corners lower left, lower right, upper right, upper left.
  std::vector<TMeshTriangle> triangles;
  // Measured from the front's +z towards -y: 30 degrees gives the normal (0, -0.5, 0.866).
  double leanDegrees;
};

// The rectangle itself stays flat at z = 0; only its normals lean, so the outline and the fit are
// the same for any choice of the two flags. Equal flags give the evenly lit strips that the band
// is measured against.
TModel Strip(const TStripCase& strip, bool upperLean, bool lowerLean) {
  const double lean = strip.leanDegrees * std::acos(-1.0) / 180;
  const TMeshNormal leaning{0, -std::sin(lean), std::cos(lean)};
  TMeshObject object{"strip", {{0, 0, 0}, {20, 0, 0}, {20, 8, 0}, {0, 8, 0}}, strip.triangles, {}};
  for (const TMeshTriangle& triangle : strip.triangles) {
    for (const std::uint32_t corner : triangle) {
      // Corners 2 and 3 are the upper ones. Normals are added in the order of the triangles'
      // corners, three to a triangle, so a corner keeps its normal however the strip is cut.
      object.cornerNormals.push_back((corner >= 2 ? upperLean : lowerLean) ? leaning : TMeshNormal{0, 0, 1});
    }
  }
  return {{object}};
}

// Down the picture's middle column, the shades of the model's pixels but the
// two blended with the background at either end; empty if one is not the
// colour lit.
std::vector<double> MiddleColumnShades(const TImage& image, const TPreviewOptions& options) {
  std::vector<int> rows;
  for (int y = 0; y < image.height; ++y) {
    if (Pixel(image, image.width / 2, y) != options.background) rows.push_back(y);
  }
  std::vector<double> shades;
  // Written as i + 2 < size because size - 2 would wrap round for fewer than two rows. Ten rows
  // give the shades of rows 2 to 7; fewer than five give none.
  for (std::size_t i = 2; i + 2 < rows.size(); ++i) {
    const auto shade = ShadeOf(Pixel(image, image.width / 2, rows[i]), options.colour);
    if (!shade) return {};
    shades.push_back(*shade);
  }
  return shades;
}

class StripTest : public PreviewTest, public ::testing::WithParamInterface<TStripCase> {};

TEST_P(StripTest, ShadeRunsEvenlyFromEdgeToEdge) {
  const TStripCase& strip = GetParam();
  const TPreviewOptions options = Size(320, 200);
  // Going down the column, this strip runs from the front-facing upper edge to the leaning lower
  // one, so its shades should fall from the level of the first reference to that of the second.
  const std::vector<double> shades = MiddleColumnShades(RenderPreview(Strip(strip, false, true), options), options);
  const std::vector<double> upper = MiddleColumnShades(RenderPreview(Strip(strip, false, false), options), options);
  const std::vector<double> lower = MiddleColumnShades(RenderPreview(Strip(strip, true, true), options), options);
  // With enough pixels the average change per pixel is small, and a jump stands out against it.
  ASSERT_GT(shades.size(), 50u);
  ASSERT_FALSE(upper.empty());
  ASSERT_FALSE(lower.empty());
  // Lit flat, each is one shade; the band lies between them.
  const double upperShade = upper[upper.size() / 2], lowerShade = lower[lower.size() / 2];
  ASSERT_GT(upperShade - lowerShade, 0.1) << "the lean does not darken the strip";
  // A pixel's centre lies within two pixels of its end's edge, where the
  // shade moves by about a pixel's share of the whole change.
  const double perPixel = (upperShade - lowerShade) / static_cast<double>(shades.size());
  // If the shade falls from 1.0 to 0.8 over 100 pixels, perPixel is 0.002 and the ends may be off
  // by 0.008.
  EXPECT_NEAR(shades.front(), upperShade, 4 * perPixel);
  EXPECT_NEAR(shades.back(), lowerShade, 4 * perPixel);
  // The ends alone could match while a triangle between them is lit in one shade. That would show
  // as one large step between neighbours, so the largest step each way is kept.
  double largestFall = 0, largestRise = 0;
  for (std::size_t i = 1; i < shades.size(); ++i) {
    largestFall = std::max(largestFall, shades[i - 1] - shades[i]);
    largestRise = std::max(largestRise, shades[i] - shades[i - 1]);
  }
  // One step of the 8-bit colour besides.
  const double step = 1.0 / *std::max_element(options.colour.begin(), options.colour.end());
  // A fall may be three times the average plus one colour level. A rise may only be rounding: with
  // a strongest channel of 200, one level is 0.005.
  EXPECT_LE(largestFall, 3 * perPixel + step);
  EXPECT_LE(largestRise, step);
}

// OpenGL's flat shading takes a triangle's value from its last corner by default, so the cases
// vary which corner that is: both upper (2 and 3), both lower (1 and 0), or one of each.
// OtherDiagonal cuts from corner 1 to 3 instead of 0 to 2.
INSTANTIATE_TEST_SUITE_P(
    Cuts, StripTest,
    ::testing::Values(TStripCase{"UpperCornersLast", {{0, 1, 2}, {0, 2, 3}}, 30},
                      TStripCase{"LowerCornersLast", {{2, 0, 1}, {2, 3, 0}}, 30},
                      TStripCase{"OneOfEach", {{0, 1, 2}, {2, 3, 0}}, 30},
                      TStripCase{"OtherDiagonal", {{1, 2, 3}, {3, 0, 1}}, 30},
                      TStripCase{"SteepLean", {{0, 1, 2}, {2, 3, 0}}, 60}),
    [](const ::testing::TestParamInfo<TStripCase>& info) { return std::string(info.param.name); });

// Changes that must not change the picture.
struct TSameCase {
  const char* name;
  // Takes the model by value, so a change works on its own copy and the original stays fit for
  // comparison.
  std::function<TModel(TModel)> change;
};

class SamePictureTest : public PreviewTest, public ::testing::WithParamInterface<TSameCase> {};

TEST_P(SamePictureTest, MatchesTheOriginal) {
  const TModel original{{Box({0, 0, 0}, {20, 10, 4}), Box({24, 0, 0}, {8, 16, 4})}};
  const TPreviewOptions options = Size(320, 200);
  const TImage expected = RenderPreview(original, options);
  const TImage changed = RenderPreview(GetParam().change(original), options);
  // The sizes must agree first, since CountDiffering looks only at the part both pictures have.
  ASSERT_EQ(changed.width, expected.width);
  ASSERT_EQ(changed.height, expected.height);
  // Allows 64 of the 64000 pixels, a tenth of a percent, for edges that fall differently after
  // rounding.
  EXPECT_LE(CountDiffering(expected, changed), 64u);
  // A control: a plainly different model has to register, or the check above would pass for any
  // picture.
  EXPECT_NE(CountDiffering(expected, RenderPreview(OneBox(), options)), 0u) << "the comparison sees nothing";
}

// The shift comes before the scale and is in the model's first units. The case with 1e307 needs
// this: x from 0 to 32 becomes -1.6e308 to 1.6e308, both finite, while 32e307 without the shift
// would already be infinite.
TModel Transformed(TModel model, TMeshVertex shift, double scale) {
  for (TMeshObject& object : model.objects) {
    for (TMeshVertex& vertex : object.vertices) {
      for (int axis = 0; axis < 3; ++axis) vertex[axis] = (vertex[axis] + shift[axis]) * scale;
    }
  }
  return model;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SamePictureTest,
    ::testing::Values(
        TSameCase{"ThousandTimesLarger", [](TModel model) { return Transformed(std::move(model), {0, 0, 0}, 1000); }},
        TSameCase{"ThousandTimesSmaller", [](TModel model) { return Transformed(std::move(model), {0, 0, 0}, 1e-3); }},
        // Its width is more than the largest double.
        TSameCase{"SpanningMostOfTheDoubles",
                  [](TModel model) { return Transformed(std::move(model), {-16, -16, -16}, 1e307); }},
        TSameCase{"FarAway", [](TModel model) { return Transformed(std::move(model), {1.5e6, -2.25e5, 7.75e5}, 1); }},
        TSameCase{"InwardTriangles",
                  [](TModel model) {
                    for (TMeshObject& object : model.objects) {
                      // Swapping two corners reverses the triangle's winding and so the direction
                      // of its cross product. The picture may depend on neither.
                      for (TMeshTriangle& triangle : object.triangles) std::swap(triangle[1], triangle[2]);
                    }
                    return model;
                  }},
        TSameCase{"UnusedNanVertexAndDegenerateTriangles",
                  [](TModel model) {
                    TMeshObject& object = model.objects[0];
                    // No triangle uses this vertex, so it must neither be refused nor stretch the
                    // model's bounds. The same values in a used vertex are an error, as the
                    // refused cases show.
                    object.vertices.push_back({std::nan(""), 0, std::numeric_limits<double>::infinity()});
                    // Repeated corners leave a triangle without area, and its cross product has
                    // length zero, so it has no direction to be lit by.
                    object.triangles.push_back({0, 0, 1});
                    object.triangles.push_back({2, 2, 2});
                    return model;
                  }},
        TSameCase{"ObjectsMergedIntoOne",
                  [](TModel model) {
                    TMeshObject merged{"merged", {}, {}, {}};
                    for (const TMeshObject& object : model.objects) {
                      // Taken before the vertices are added: with 8 vertices merged so far, the
                      // next object's triangle {0, 1, 2} becomes {8, 9, 10}. Corner normals are
                      // not carried over.
                      const auto base = static_cast<std::uint32_t>(merged.vertices.size());
                      merged.vertices.insert(merged.vertices.end(), object.vertices.begin(), object.vertices.end());
                      for (const TMeshTriangle& t : object.triangles) {
                        merged.triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
                      }
                    }
                    // An empty object beside a full one must be passed over; only a model with no
                    // triangles at all is refused.
                    return TModel{{merged, TMeshObject{"empty", {}, {}, {}}}};
                  }}),
    [](const ::testing::TestParamInfo<TSameCase>& info) { return std::string(info.param.name); });

struct TRefusedCase {
  const char* name;
  TModel model;
  TPreviewOptions options;
  // A part of the expected message, searched for anywhere in the text.
  const char* message;
};

class RefusedTest : public PreviewTest, public ::testing::WithParamInterface<TRefusedCase> {};

TEST_P(RefusedTest, ThrowsAndSaysWhy) {
  const TRefusedCase& test = GetParam();
  try {
    // Only TPreviewError is caught, so an exception of another type reaches googletest and fails
    // the test.
    RenderPreview(test.model, test.options);
    FAIL() << "no exception";
  } catch (const TPreviewError& error) {
    EXPECT_NE(std::string(error.what()).find(test.message), std::string::npos) << error.what();
  }
}

TModel WithVertex(TMeshVertex vertex) {
  TModel model = OneBox();
  // The index 5 reappears in the message that NanCoordinate expects.
  model.objects[0].vertices[5] = vertex;
  return model;
}

// The sizes 15 and 8193 are the nearest ones outside the range. IndexPastVertices uses 3 with
// three vertices, the first index too many. AllInOnePoint does have triangles, so it gets past
// that check and fails on its extent instead.
INSTANTIATE_TEST_SUITE_P(
    BadInput, RefusedTest,
    ::testing::Values(
        TRefusedCase{"NarrowPicture", OneBox(), Size(15, 200), "width 15 is outside 16..8192"},
        TRefusedCase{"WidePicture", OneBox(), Size(8193, 200), "width 8193 is outside 16..8192"},
        TRefusedCase{"NegativeWidth", OneBox(), Size(-320, 200), "width -320 is outside"},
        TRefusedCase{"LowPicture", OneBox(), Size(320, 15), "height 15 is outside 16..8192"},
        TRefusedCase{"HighPicture", OneBox(), Size(320, 8193), "height 8193 is outside 16..8192"},
        TRefusedCase{"NoObjects", TModel{}, Size(320, 200), "no triangles"},
        TRefusedCase{"ObjectsWithoutTriangles", TModel{{TMeshObject{"a", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {}}}},
                     Size(320, 200), "no triangles"},
        TRefusedCase{"IndexPastVertices",
                     TModel{{TMeshObject{"tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 3}}, {}}}}, Size(320, 200),
                     "object 'tri', triangle 0 uses vertex 3 of 3"},
        TRefusedCase{"NanCoordinate", WithVertex({1, std::nan(""), 0}), Size(320, 200), "vertex 5 has a coordinate"},
        TRefusedCase{"InfiniteCoordinate", WithVertex({1, 2, -std::numeric_limits<double>::infinity()}),
                     Size(320, 200), "not a finite number"},
        TRefusedCase{"AllInOnePoint", TModel{{TMeshObject{"dot", {{3, 3, 3}}, {{0, 0, 0}, {0, 0, 0}}, {}}}},
                     Size(320, 200), "no extent"}),
    [](const ::testing::TestParamInfo<TRefusedCase>& info) { return std::string(info.param.name); });

// A context the caller has current survives a render, and so does the
// process-wide display.
TEST_F(PreviewTest, LeavesTheCallersContextCurrent) {
  // An extension's function has to be looked up at run time, and the result is null where EGL does
  // not know it.
  const auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  ASSERT_NE(getPlatformDisplay, nullptr);
  // EGL gives the same display to callers that pass the same arguments, so terminating it in one
  // place ends it for the others as well.
  const EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  ASSERT_TRUE(eglInitialize(display, nullptr, nullptr));
  ASSERT_TRUE(eglBindAPI(EGL_OPENGL_API));
  // The surface type defaults to windows, which a display without surfaces cannot offer; 0 drops
  // that demand.
  const EGLint attributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  ASSERT_TRUE(eglChooseConfig(display, attributes, &config, 1, &configs));
  ASSERT_EQ(configs, 1);
  const EGLContext mine = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
  ASSERT_NE(mine, EGL_NO_CONTEXT);
  ASSERT_TRUE(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, mine));

  EXPECT_NO_THROW(RenderPreview(OneBox(), Size(64, 48)));
  EXPECT_EQ(eglGetCurrentContext(), mine);
  // The vendor string can only be had from an initialised display, so null here means it was shut
  // down.
  EXPECT_NE(eglQueryString(display, EGL_VENDOR), nullptr) << "the display was terminated";

  // A context that is still current is not destroyed until it is released, so it is released
  // first. The display stays initialised, being shared by the process.
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display, mine);
}

// A fresh directory per test: CTest may run the cases side by side.
class PngFileTest : public PreviewTest {
 protected:
  void SetUp() override {
    PreviewTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps apart tests run in separate processes, and the test's name those within
    // one.
    Directory_ = fs::temp_directory_path() /
                 ("kelp-preview-" + std::to_string(::getpid()) + "-" + info->name());
    // An earlier process may have had the same id and left its directory behind.
    fs::remove_all(Directory_);
    fs::create_directories(Directory_);
  }
  void TearDown() override {
    // The overload with an error code does not throw, so a failed clean-up does not fail the test.
    std::error_code error;
    fs::remove_all(Directory_, error);
  }

  // Lists the directory itself, not what lies in its subdirectories. Comparing the whole set finds
  // missing files and extra ones alike.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(Directory_)) names.insert(entry.path().filename().string());
    return names;
  }

  fs::path Directory_;
};

// A file that cannot be opened reads as an empty string, which differs from the texts compared
// here.
std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& contents) {
  // The stream closes on return, so the contents are in the file before the code under test
  // touches it.
  std::ofstream out(path, std::ios::binary);
  out << contents;
}

// Read with libpng's own reader, independent of the writer.
TImage ReadPng(const fs::path& path, png_uint_32* fileFormat) {
  // The simplified libpng interface expects a zeroed structure with its version set before the
  // first call.
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    // FAIL would return without a value, which this function cannot do, so the failure is recorded
    // and an empty image returned.
    ADD_FAILURE() << "libpng cannot read " << path << ": " << png.message;
    return {};
  }
  *fileFormat = png.format;
  // Asks libpng to convert to 8-bit RGB while decoding. The file's own format is saved beforehand,
  // because after this the pixels no longer tell what it was. The size of the buffer below depends
  // on this setting too.
  png.format = PNG_FORMAT_RGB;
  TImage image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  // A row stride of 0 means rows packed without padding, the layout that Pixel reads.
  if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
    ADD_FAILURE() << "libpng cannot decode " << path << ": " << png.message;
    png_image_free(&png);
  }
  return image;
}

TEST_F(PngFileTest, HoldsWhatRenderPreviewShows) {
  const TModel model{{Box({0, 0, 0}, {20, 10, 4}), Box({24, 0, 0}, {8, 16, 4})}};
  const TPreviewOptions options = Size(331, 217);
  const fs::path path = Directory_ / "preview.png";
  WritePreviewPng(model, path.string(), options);

  png_uint_32 format = 0;
  const TImage read = ReadPng(path, &format);
  EXPECT_EQ(format, static_cast<png_uint_32>(PNG_FORMAT_RGB)) << "not 8-bit RGB";
  EXPECT_EQ(read.width, options.width);
  EXPECT_EQ(read.height, options.height);
  // Compared as a plain truth value, so a mismatch does not print some 215000 bytes.
  EXPECT_TRUE(read.rgb == RenderPreview(model, options).rgb);
  EXPECT_EQ(Names(), std::set<std::string>{"preview.png"});
}

TEST_F(PngFileTest, ReplacesAnExistingFile) {
  const fs::path path = Directory_ / "preview.png";
  WriteFile(path, "an older file");
  WritePreviewPng(OneBox(), path.string(), Size(64, 48));
  png_uint_32 format = 0;
  // Decoding must succeed and give the new width, so nothing of the older text can stand at the
  // file's start.
  EXPECT_EQ(ReadPng(path, &format).width, 64);
  EXPECT_EQ(Names(), std::set<std::string>{"preview.png"});
}

TEST_F(PngFileTest, MissingDirectoryIsReportedWithThePath) {
  const std::string path = (Directory_ / "missing" / "preview.png").string();
  try {
    WritePreviewPng(OneBox(), path, Size(64, 48));
    FAIL() << "no exception";
  } catch (const TPreviewError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
  }
  // The missing directory must not be created on the way to the error.
  EXPECT_TRUE(Names().empty());
}

TEST_F(PngFileTest, DirectoryAtThePathIsLeftAlone) {
  const fs::path path = Directory_ / "preview.png";
  fs::create_directory(path);
  // Gives the directory something to lose, so the checks below can tell it from one that was
  // removed and made again.
  WriteFile(path / "inside", "kept");
  try {
    WritePreviewPng(OneBox(), path.string(), Size(64, 48));
    FAIL() << "no exception";
  } catch (const TPreviewError& error) {
    EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
  }
  EXPECT_EQ(Names(), std::set<std::string>{"preview.png"});
  EXPECT_EQ(Contents(path / "inside"), "kept");
}

// Writes stop with EFBIG past the file size limit, mid-PNG.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    // By default this signal ends the process. While it is ignored, the write fails with EFBIG
    // instead, so it is set before the limit is lowered, and the destructor undoes the two in
    // reverse order.
    Handler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &Saved_);
    // Starts from the saved limits and lowers only the soft one. The hard limit stays, so the
    // process may raise the soft one again without privileges.
    rlimit limited = Saved_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &Saved_);
    std::signal(SIGXFSZ, Handler_);
  }
  // A copy would restore the limit a second time, perhaps while another holder still needs it.
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit Saved_{};
  void (*Handler_)(int) = SIG_DFL;
};

TEST_F(PngFileTest, FailedWriteKeepsTheExistingFile) {
  const fs::path path = Directory_ / "preview.png";
  WriteFile(path, "the previous preview");
  {
    // The limit applies to the whole process, so it lives only for this block. It is lifted before
    // the checks below, also when the block is left by an exception or by FAIL.
    const TFileSizeLimit limit(512);
    try {
      WritePreviewPng(OneBox(), path.string(), Size(320, 200));
      FAIL() << "no exception";
    } catch (const TPreviewError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(path.string()), std::string::npos) << message;
      EXPECT_NE(message.find("File too large"), std::string::npos) << message;
    }
  }
  // The old contents survive only if the new picture is not written straight into the existing
  // file, and the listing then shows that the partial one was removed.
  EXPECT_EQ(Contents(path), "the previous preview");
  EXPECT_EQ(Names(), std::set<std::string>{"preview.png"});
}

TEST_F(PngFileTest, RefusedModelWritesNothing) {
  const fs::path kept = Directory_ / "kept.png";
  WriteFile(kept, "the previous preview");
  // One refusal comes from the model, with a file already at the path; the other from the width of
  // 8, below the least of 16, with no file there. The first must leave the file as it is, the
  // second must not create one.
  EXPECT_THROW(WritePreviewPng(TModel{}, kept.string(), Size(64, 48)), TPreviewError);
  EXPECT_THROW(WritePreviewPng(OneBox(), (Directory_ / "new.png").string(), Size(8, 48)), TPreviewError);
  EXPECT_EQ(Contents(kept), "the previous preview");
  EXPECT_EQ(Names(), std::set<std::string>{"kept.png"});
}

}  // namespace
}  // namespace kelp
