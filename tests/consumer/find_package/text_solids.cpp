// The text-solids libraries from outside the repository: a region through
// Clipper (Kelp::mesh), UTF-8 (Kelp::text_layout), and a closed mesh
// written and read back through Assimp (STL) and lib3mf (3MF)
// (Kelp::model_io). Exit status 0 when every check holds.
#include <kelp/io/ModelFile.hpp>
#include <kelp/mesh/Region.hpp>
#include <kelp/text/Utf8.hpp>

#include <cmath>
#include <cstdio>
#include <exception>

namespace {

int failures = 0;

void Check(bool holds, const char* what) {
  std::printf("%s: %s\n", holds ? "ok  " : "FAIL", what);
  if (!holds) ++failures;
}

// A tetrahedron, outward normals, in millimetres.
kelp::TModel Tetrahedron() {
  kelp::TMeshObject object;
  object.name = "tetrahedron";
  object.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
  object.triangles = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
  return kelp::TModel{{object}};
}

std::size_t TriangleCount(const kelp::TModel& model) {
  std::size_t count = 0;
  for (const kelp::TMeshObject& object : model.objects) count += object.triangles.size();
  return count;
}

}  // namespace

int main() {
  const ClipperLib::Paths contours = {
      {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
      {{4, 4}, {4, 6}, {6, 6}, {6, 4}},
  };
  const kelp::TRegion region = kelp::BuildRegion(contours, ClipperLib::pftEvenOdd);
  Check(region.size() == 1 && std::abs(static_cast<double>(kelp::RegionArea(region)) - 96) < 1e-9,
        "the region of the square with a hole is one piece of area 96");

  const auto decoded = kelp::DecodeUtf8("K\xC3\xA9lp");
  Check(decoded && decoded->size() == 4, "UTF-8 decodes to four code points");

  for (const char* path : {"consumer_tetrahedron.stl", "consumer_tetrahedron.3mf"}) {
    try {
      const auto format = kelp::ModelFormatForPath(path);
      kelp::WriteModelFile(Tetrahedron(), path, *format);
      Check(TriangleCount(kelp::ReadModelFile(path)) == 4, path);
    } catch (const std::exception& error) {
      std::printf("%s\n", error.what());
      Check(false, path);
    }
  }

  std::printf("%s\n", failures == 0 ? "text solids: all checks hold" : "text solids: checks failed");
  return failures == 0 ? 0 : 1;
}
