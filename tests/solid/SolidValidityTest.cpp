/*
 * Runs CheckSolid and MeshVolume over small meshes whose answers can be worked out by hand.
 * Cases() pairs mesh builders with expected results; the parameterised test builds each mesh,
 * checks it and compares just the fields its entry sets. Many builders take a box and edit its
 * triangles or vertices by index, so they depend on the order in which BoxMesh lists them. The
 * tests after the table cover what it does not express: rounding of the volume, volumes of open
 * and broken meshes, counting of coincident vertices, the Describe() text and the conditions
 * behind Valid().
 */
#include "tests/solid/SolidValidity.hpp"
#include "tests/support/BoxMesh.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace kelp::testing {
namespace {

TMeshObject Box(TMeshVertex lo, TMeshVertex hi) { return BoxMesh(lo, hi); }

TMeshObject UnitCube() { return Box({0, 0, 0}, {1, 1, 1}); }

// Joins two meshes without welding: vertices at equal positions stay separate, which the touching
// cases below rely on.
TMeshObject Append(TMeshObject a, const TMeshObject& b) {
  // Must be read before the insertion, while it is still the count of a's own vertices. With two
  // cubes it is 8, so b's triangle {0, 2, 3} becomes {8, 10, 11}.
  const auto offset = static_cast<std::uint32_t>(a.vertices.size());
  a.vertices.insert(a.vertices.end(), b.vertices.begin(), b.vertices.end());
  for (TMeshTriangle t : b.triangles) a.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
  return a;
}

// Swapping two corners reverses the winding, and so the normal, while the triangle keeps its
// place. The index must be within the mesh.
TMeshObject Flip(TMeshObject mesh, std::size_t triangle) {
  std::swap(mesh.triangles[triangle][1], mesh.triangles[triangle][2]);
  return mesh;
}

// With every triangle reversed, neighbours still agree on their shared edges, so the mesh stays
// closed and manifold; what changes is the sign of its volume, from 1 to -1 for the unit cube.
TMeshObject InsideOut(TMeshObject mesh) {
  for (std::size_t t = 0; t < mesh.triangles.size(); ++t) mesh = Flip(std::move(mesh), t);
  return mesh;
}

// Prism over the region between two rings of equal length, both
// counter-clockwise seen from +z: genus one, like the letter o.
TMeshObject Ring(const std::vector<std::array<double, 2>>& outer, const std::vector<std::array<double, 2>>& inner,
                 double height) {
  TMeshObject ring;
  ring.name = "ring";
  // Taken from the outer ring alone, so a shorter or longer inner ring would make the offsets
  // below wrong.
  const auto n = static_cast<std::uint32_t>(outer.size());
  // Lays the vertices out in four blocks of n: outer bottom, outer top, inner bottom, inner top.
  // For n = 4 they start at 0, 4, 8 and 12.
  for (const auto* loop : {&outer, &inner}) {
    for (double z : {0.0, height}) {
      for (const auto& p : *loop) ring.vertices.push_back({p[0], p[1], z});
    }
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    // Wraps round, so the last side joins back to the first corner: for n = 4, i = 3 gives j = 0.
    const std::uint32_t j = (i + 1) % n;
    const std::uint32_t ob = i, obj = j, ot = n + i, otj = n + j;
    const std::uint32_t ib = 2 * n + i, ibj = 2 * n + j, it = 3 * n + i, itj = 3 * n + j;
    // Each side adds eight triangles, two per surface. The hole wall winds opposite to the outer
    // wall because its outside is the empty middle. A four-sided ring has 16 vertices, 48 edges
    // and 32 triangles; 16 - 48 + 32 = 0, as genus one requires.
    ring.triangles.insert(ring.triangles.end(), {
        {ot, otj, itj}, {ot, itj, it},  // top
        {ob, ibj, obj}, {ob, ib, ibj},  // bottom
        {ob, obj, otj}, {ob, otj, ot},  // outer wall
        {ib, itj, ibj}, {ib, it, itj},  // hole wall
    });
  }
  return ring;
}

// A 3 by 3 square less a 1 by 1 hole, one unit high: volume 9 - 1 = 8.
TMeshObject SquareFrame() {
  return Ring({{0, 0}, {3, 0}, {3, 3}, {0, 3}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}, 1);
}

// Splits the edge 0-1 of the -z face and closes the gap with the zero-area
// triangle (1, 0, mid): still closed and manifold.
TMeshObject CubeWithSliver() {
  TMeshObject cube = UnitCube();
  cube.vertices.push_back({0.5, 0, 0});
  // Triangle 1 of the box is {0, 3, 1}. It becomes {0, 3, 8} and {8, 3, 1}, with vertex 8 as the
  // midpoint.
  cube.triangles[1] = {0, 3, 8};
  cube.triangles.push_back({8, 3, 1});
  // The neighbouring -y face still uses the whole edge 0 to 1. This triangle supplies the opposite
  // 1 to 0 and also pairs with the two halves, 0 to 8 and 8 to 1, so no edge is left open.
  cube.triangles.push_back({1, 0, 8});
  return cube;
}

// What a case demands of the result. An empty field is not compared, so an entry states just what
// its mesh is about. Designated initialisers must follow the order of declaration here.
struct TExpect {
  std::optional<bool> valid = std::nullopt;
  std::optional<bool> polygonMesh = std::nullopt;
  std::optional<bool> closed = std::nullopt;
  std::optional<bool> outward = std::nullopt;
  std::optional<bool> selfIntersecting = std::nullopt;
  std::optional<bool> degenerateFaces = std::nullopt;
  std::optional<bool> finiteCoordinates = std::nullopt;
  std::optional<double> volume = std::nullopt;
  std::optional<std::size_t> components = std::nullopt;
  std::optional<std::size_t> coincidentVertexPairs = std::nullopt;
  std::optional<std::size_t> unusedVertices = std::nullopt;
  std::optional<bool> touching = std::nullopt;  // some face pairs meet only at shared positions
};

// One table entry. The name becomes part of the test's name, so it has to be unique and made of
// characters GoogleTest accepts there; the mesh is built when its test runs.
struct TCase {
  std::string name;
  std::function<TMeshObject()> make;
  TExpect expect;
};

// A function-local static is built on the first call, so the suite registration below can use the
// table without depending on the initialisation order of globals.
const std::vector<TCase>& Cases() {
  static const std::vector<TCase> cases = {
      {"UnitCube", UnitCube,
       {.valid = true, .volume = 1.0, .components = 1, .coincidentVertexPairs = 0, .unusedVertices = 0}},
      {"ScaledMovedCube", [] { return Box({-3, 2, 5}, {-1, 6, 5.5}); }, {.valid = true, .volume = 4.0}},
      {"OneTriangleFlipped", [] { return Flip(UnitCube(), 5); }, {.valid = false, .polygonMesh = false}},
      {"InsideOut", [] { return InsideOut(UnitCube()); },
       {.valid = false, .polygonMesh = true, .closed = true, .outward = false, .volume = -1.0}},
      {"MissingTriangle",
       [] {
         TMeshObject cube = UnitCube();
         // Drops {1, 7, 5}, leaving three border edges: still a proper surface, but not a closed
         // one.
         cube.triangles.pop_back();
         return cube;
       },
       {.valid = false, .polygonMesh = true, .closed = false}},
      {"OverlappingCubes", [] { return Append(Box({0, 0, 0}, {2, 2, 2}), Box({1, 1, 1}, {3, 3, 3})); },
       {.valid = false, .polygonMesh = true, .closed = true, .selfIntersecting = true, .components = 2}},
      {"DisjointCubes", [] { return Append(UnitCube(), Box({3, 0, 0}, {5, 2, 2})); },
       {.valid = true, .volume = 9.0, .components = 2}},
      // Plain is_outward_oriented only looks at the component with the highest vertex.
      {"LowerOfTwoCubesInsideOut", [] { return Append(Box({0, 0, 5}, {1, 1, 6}), InsideOut(UnitCube())); },
       {.valid = false, .closed = true, .outward = false}},
      {"HigherOfTwoCubesInsideOut", [] { return Append(UnitCube(), InsideOut(Box({0, 0, 5}, {1, 1, 6}))); },
       {.valid = false, .closed = true, .outward = false}},
      {"CubeWithInwardCavity", [] { return Append(Box({0, 0, 0}, {3, 3, 3}), InsideOut(Box({1, 1, 1}, {2, 2, 2}))); },
       {.valid = true, .volume = 26.0, .components = 2}},
      {"CubeWithOutwardCavity", [] { return Append(Box({0, 0, 0}, {3, 3, 3}), Box({1, 1, 1}, {2, 2, 2})); },
       {.valid = false, .outward = false}},
      {"ClosedWithZeroAreaTriangle", CubeWithSliver,
       {.valid = false, .polygonMesh = true, .closed = true, .degenerateFaces = true}},
      {"IndexOutOfRange",
       [] {
         TMeshObject cube = UnitCube();
         // The cube has vertices 0 to 7, so 8 is the first index out of range.
         cube.triangles[3][1] = 8;
         return cube;
       },
       {.valid = false, .polygonMesh = false}},
      {"RepeatedIndex",
       [] {
         TMeshObject cube = UnitCube();
         // Corner 4 appears twice, so the triangle has two distinct corners and cannot be a face.
         cube.triangles[3] = {4, 7, 4};
         return cube;
       },
       {.valid = false, .polygonMesh = false}},
      {"NoTriangles",
       [] {
         TMeshObject empty;
         empty.vertices.push_back({0, 0, 0});
         return empty;
       },
       {.valid = false, .polygonMesh = false}},
      {"NanCoordinate",
       [] {
         TMeshObject cube = UnitCube();
         // Connectivity is untouched; the bad value sits in one coordinate alone.
         cube.vertices[6][2] = std::numeric_limits<double>::quiet_NaN();
         return cube;
       },
       {.valid = false, .finiteCoordinates = false}},
      {"UnusedVertex",
       [] {
         TMeshObject cube = UnitCube();
         // No triangle refers to this vertex. It is counted, yet the solid stays valid.
         cube.vertices.push_back({7, 7, 7});
         return cube;
       },
       {.valid = true, .unusedVertices = 1}},
      {"SquareFrameWithHole", SquareFrame, {.valid = true, .volume = 8.0, .components = 1}},
      // Welding the shared corner into one index pinches the surface there.
      {"CubesSharingOneCornerIndex",
       [] {
         TMeshObject cubes = Append(UnitCube(), Box({1, 1, 1}, {2, 2, 2}));
         for (TMeshTriangle& t : cubes.triangles) {
           // Index 8 is the second cube's lowest corner, at the same position as the first cube's
           // corner 7. After the change both cubes' faces meet at vertex 7 without sharing an edge
           // there.
           for (std::uint32_t& v : t) v = v == 8 ? 7 : v;
         }
         return cubes;
       },
       {.valid = false, .polygonMesh = false}},
      // Separate vertices at one position, as where a hole touches an outline:
      // CGAL counts the shared point as an intersection, the checker as touching.
      {"CubesTouchingAtOneCorner", [] { return Append(UnitCube(), Box({1, 1, 1}, {2, 2, 2})); },
       {.valid = true,
        .polygonMesh = true,
        .closed = true,
        .outward = true,
        .selfIntersecting = false,
        .degenerateFaces = false,
        .components = 2,
        .coincidentVertexPairs = 1,
        .touching = true}},
      // Two walls standing on one vertical edge, as where two rings touch.
      {"BoxesTouchingAlongOneEdge", [] { return Append(UnitCube(), Box({1, 1, 0}, {2, 2, 1})); },
       {.valid = true, .selfIntersecting = false, .coincidentVertexPairs = 2, .touching = true}},
      // Sharing a corner position does not excuse a box that also cuts into the other.
      {"BoxPokingIntoTheOtherThroughASharedCorner",
       [] {
         TMeshObject poking = Box({1, 1, 1}, {2, 2, 2});  // its lowest corner on the cube's highest
         // Moves the corner that was at (2, 1, 1), so the faces using it run through the unit cube
         // while corner 0 still coincides with the cube's corner 7.
         poking.vertices[1] = {0.8, 0.5, 0.5};           // and one corner pulled inside the cube
         return Append(UnitCube(), poking);
       },
       {.valid = false, .selfIntersecting = true}},
  };
  return cases;
}

// Failure lines show the case name rather than a byte dump.
void PrintTo(const TCase& c, std::ostream* out) { *out << c.name; }

// Passes silently when nothing is expected. T is deduced from both arguments, so the actual value
// must have exactly the optional's type; a count has to be std::size_t, and touchingPairs is
// turned into a bool first.
template <class T>
void ExpectField(const char* name, const std::optional<T>& expected, const T& actual) {
  if (expected) {
    EXPECT_EQ(actual, *expected) << name;
  }
}

class SolidValidityCase : public ::testing::TestWithParam<TCase> {};

TEST_P(SolidValidityCase, ReportsExpectedFields) {
  const TMeshObject mesh = GetParam().make();
  const TExpect& expect = GetParam().expect;
  const TSolidValidity r = CheckSolid(mesh);
  // Adds the whole diagnosis to any failure below, so one differing field can be read beside the
  // others.
  SCOPED_TRACE(r.Describe());
  ExpectField("Valid()", expect.valid, r.Valid());
  ExpectField("polygonMesh", expect.polygonMesh, r.polygonMesh);
  ExpectField("closed", expect.closed, r.closed);
  ExpectField("outward", expect.outward, r.outward);
  ExpectField("selfIntersecting", expect.selfIntersecting, r.selfIntersecting);
  ExpectField("degenerateFaces", expect.degenerateFaces, r.degenerateFaces);
  ExpectField("finiteCoordinates", expect.finiteCoordinates, r.finiteCoordinates);
  ExpectField("components", expect.components, r.components);
  ExpectField("coincidentVertexPairs", expect.coincidentVertexPairs, r.coincidentVertexPairs);
  ExpectField("unusedVertices", expect.unusedVertices, r.unusedVertices);
  ExpectField("touching", expect.touching, r.touchingPairs > 0);
  // Both volumes are held to the same signed number: the inside-out cube expects -1 from each. A
  // cavity subtracts, 27 - 1 = 26, and separate cubes add, 1 + 8 = 9.
  if (expect.volume) {
    EXPECT_DOUBLE_EQ(r.volume, *expect.volume);
    EXPECT_DOUBLE_EQ(r.signedVolume, *expect.volume);
  }
  // Files read back go through the array overload; it must see the same mesh.
  EXPECT_EQ(CheckSolid(mesh.vertices, mesh.triangles).Describe(), r.Describe());
}

INSTANTIATE_TEST_SUITE_P(Meshes, SolidValidityCase, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TCase>& info) { return info.param.name; });

// MeshVolume divides once at the end; CGAL sums six rounded sixths and
// lands one unit in the last place below 1.
TEST(SolidValidity, UnitCubeVolume) {
  const TMeshObject cube = UnitCube();
  EXPECT_EQ(MeshVolume(cube.vertices, cube.triangles), 1.0);
  // The tolerance is the gap between 1 and the next double above it. The gap just below 1 is half
  // as wide, so a result one unit low passes.
  EXPECT_NEAR(CheckSolid(cube).volume, 1.0, std::numeric_limits<double>::epsilon());
}

TEST(SolidValidity, MeshVolumeWorksOnOpenAndBrokenMeshes) {
  TMeshObject open = UnitCube();
  open.triangles.pop_back();  // from the x = 1 face, which does not touch the origin
  // Each triangle counts as a tetrahedron with its tip at the origin. The six on the faces through
  // the origin give nothing and the other six give 1/6 each, so losing one leaves 5/6.
  EXPECT_DOUBLE_EQ(MeshVolume(open.vertices, open.triangles), 5.0 / 6.0);
  // CheckSolid reports zero for an open mesh, where MeshVolume still sums what is there.
  EXPECT_EQ(CheckSolid(open).volume, 0.0);
  TMeshObject broken = UnitCube();
  broken.triangles[0][0] = 100;
  // An index out of range gives NaN, which needs isnan because NaN compares unequal even to
  // itself.
  EXPECT_TRUE(std::isnan(MeshVolume(broken.vertices, broken.triangles)));
}

TEST(SolidValidity, CoincidentPairsCountEveryPairInAGroup) {
  // A group of n equal positions holds n(n - 1) / 2 pairs: 3 for the first group and 1 for the
  // zeros. The last vertex differs in z alone and must not count.
  const std::vector<TMeshVertex> vertices = {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {-0.0, 0, 0}, {0, 0, 0}, {1, 2, 4}};
  // Uses one vertex of each group, so the expected total shows that vertices outside any triangle
  // are counted too.
  const std::vector<TMeshTriangle> triangles = {{0, 3, 5}};
  // Three at one point make three pairs; -0 equals +0.
  EXPECT_EQ(CheckSolid(vertices, triangles).coincidentVertexPairs, 4u);
}

TEST(SolidValidity, DescribeNamesTheDiagnostics) {
  const std::string line = CheckSolid(Append(UnitCube(), Box({1, 1, 1}, {2, 2, 2}))).Describe();
  EXPECT_NE(line.find("selfIntersecting=0"), std::string::npos) << line;
  // Six triangles of the first cube meet at its corner 7 and six of the second at its corner 0: 6
  // * 6 = 36 pairs.
  EXPECT_NE(line.find("touchingPairs=36"), std::string::npos) << line;
  EXPECT_NE(line.find("coincidentVertexPairs=1"), std::string::npos) << line;
  EXPECT_NE(line.find("signedVolume=2"), std::string::npos) << line;
  EXPECT_EQ(line.find('\n'), std::string::npos) << line;
}

// Valid() must demand every property, not just some.
TEST(SolidValidity, ValidNeedsEveryProperty) {
  TSolidValidity good;
  good.polygonMesh = true;
  good.finiteCoordinates = true;
  good.closed = true;
  good.outward = true;
  good.selfIntersecting = false;
  good.degenerateFaces = false;
  EXPECT_TRUE(good.Valid());
  // A default-constructed result must not pass as valid.
  EXPECT_FALSE(TSolidValidity{}.Valid());
  const std::vector<std::function<void(TSolidValidity&)>> breaks = {
      [](TSolidValidity& s) { s.polygonMesh = false; },   [](TSolidValidity& s) { s.finiteCoordinates = false; },
      [](TSolidValidity& s) { s.closed = false; },        [](TSolidValidity& s) { s.outward = false; },
      [](TSolidValidity& s) { s.selfIntersecting = true; }, [](TSolidValidity& s) { s.degenerateFaces = true; },
  };
  for (std::size_t i = 0; i < breaks.size(); ++i) {
    // Starts from a fresh copy each time, so exactly one property is wrong and no other can hide a
    // missing check.
    TSolidValidity broken = good;
    breaks[i](broken);
    EXPECT_FALSE(broken.Valid()) << "break " << i << ": " << broken.Describe();
  }
}

}  // namespace
}  // namespace kelp::testing
