/*
 * Sends two known solids through STL, OBJ, PLY, glTF, GLB and 3MF and compares what comes back.
 * The format tests run once per table entry, each in its own temporary directory, whose listing
 * also reveals stray files. Comparison works on oriented corner triples, so a format may reorder
 * or re-index triangles but not flip them. STL, glTF and 3MF output is also read without
 * ReadModelFile, which catches a mistake that writer and reader share. Failed writes must raise
 * TModelFileError and leave earlier contents in place.
 */
#include "io/ModelFile.hpp"
#include "tests/support/BoxMesh.hpp"
#include "tests/support/FaceNormal.hpp"
#include "mesh/Normals.hpp"

#include <Model/COM/NMR_DLLInterfaces.h>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kelp {
namespace {

namespace fs = std::filesystem;

// Seven significant digits, so a writer printing fewer loses them.
TMeshObject Box(const std::string& name, TMeshVertex origin, TMeshVertex size) {
  return testing::BoxMesh(origin, testing::Plus(origin, size), name);
}

TMeshObject Tetrahedron(const std::string& name, TMeshVertex origin, TMeshVertex size) {
  // The faces point outward as long as the sizes are positive: 0, 2, 1 turns from y to x, so the
  // base faces -z. A single negative size would turn the solid inside out.
  return {name,
          {origin,
           {origin[0] + size[0], origin[1], origin[2]},
           {origin[0], origin[1] + size[1], origin[2]},
           {origin[0], origin[1], origin[2] + size[2]}},
          {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}}, {}};
}

TModel TwoSolids() {
  // Twelve box triangles and four of the tetrahedron give the 16 that later tests count, and the
  // box's eight vertices make 8 its first invalid index. The solids lie apart in x, so they share
  // no corner.
  return {{Box("Cube A", {-3.216547, 1.234567, 2.718282}, {12.34567, 4.567891, 7.891234}),
           Tetrahedron("tetra_b", {40.12345, -5.432109, 0.3333333}, {6.543211, 9.876543, 3.141593})}};
}

using TTriangleCorners = std::array<TMeshVertex, 3>;

std::vector<TTriangleCorners> Corners(const std::vector<TMeshObject>& objects) {
  std::vector<TTriangleCorners> corners;
  for (const TMeshObject& object : objects) {
    for (const TMeshTriangle& t : object.triangles) {
      corners.push_back({object.vertices.at(t[0]), object.vertices.at(t[1]), object.vertices.at(t[2])});
    }
  }
  return corners;
}

// Float32 storage plus glTF's float 0.001 scale stay far below this; a
// writer printing six significant digits does not.
bool Near(double a, double b) { return std::abs(a - b) <= 5e-7 * std::max(1.0, std::abs(a)); }

bool SameCorner(const TMeshVertex& a, const TMeshVertex& b) {
  return Near(a[0], b[0]) && Near(a[1], b[1]) && Near(a[2], b[2]);
}

// Rotations only: a mirrored corner order would turn the face inside out.
bool SameTriangle(const TTriangleCorners& a, const TTriangleCorners& b) {
  // Tries the starts (0, 1, 2), (1, 2, 0) and (2, 0, 1); the mirrored order (0, 2, 1) is none of
  // them and so does not match.
  for (int r = 0; r < 3; ++r) {
    if (SameCorner(a[0], b[r]) && SameCorner(a[1], b[(r + 1) % 3]) && SameCorner(a[2], b[(r + 2) % 3])) return true;
  }
  return false;
}

// The triangles as multisets of oriented corner triples, whatever the
// indexing and triangle order.
void ExpectSameTriangles(const std::vector<TMeshObject>& actual, const std::vector<TMeshObject>& expected) {
  const std::vector<TTriangleCorners> got = Corners(actual);
  const std::vector<TTriangleCorners> want = Corners(expected);
  ASSERT_EQ(got.size(), want.size());
  // A read triangle may serve one expected triangle. With equal counts a duplicate cannot hide a
  // loss: if A comes back twice and B not at all, B finds no partner.
  std::vector<bool> used(got.size(), false);
  for (std::size_t i = 0; i < want.size(); ++i) {
    bool found = false;
    for (std::size_t j = 0; j < got.size() && !found; ++j) {
      if (!used[j] && SameTriangle(want[i], got[j])) used[j] = found = true;
    }
    EXPECT_TRUE(found) << "triangle " << i << " missing or reversed";
  }
}

std::array<TMeshVertex, 2> Bounds(const std::vector<TMeshObject>& objects) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  std::array<TMeshVertex, 2> box{{{inf, inf, inf}, {-inf, -inf, -inf}}};
  for (const TMeshObject& object : objects) {
    for (const TMeshVertex& v : object.vertices) {
      for (int k = 0; k < 3; ++k) {
        box[0][k] = std::min(box[0][k], v[k]);
        box[1][k] = std::max(box[1][k], v[k]);
      }
    }
  }
  return box;
}

double SignedVolume(const TMeshObject& object) {
  // Sums the signed tetrahedra between the origin and the triangles. For a closed solid the
  // position of the origin cancels out, and the sum is positive when the faces point outward.
  double volume = 0;
  for (const auto& [a, b, c] : Corners({object})) {
    volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
               a[2] * (b[0] * c[1] - b[1] * c[0])) / 6;
  }
  return volume;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class TModelFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "kelp_io_XXXXXX").string();
    // mkdtemp overwrites the X's in place, so it needs the writable buffer, and Dir_ is set once
    // the directory exists.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(Dir_); }

  std::string PathOf(const std::string& name) const { return (fs::path(Dir_) / name).string(); }

  // Every entry, hidden ones included, so a leftover temporary directory shows.
  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(Dir_)) names.insert(entry.path().filename().string());
    return names;
  }

  std::string Dir_;
};

struct TFormatCase {
  // Also used as the file extension and the test's suffix, so it must be an extension the reader
  // recognises.
  const char* name;
  TModelFormat format;
  bool keepsObjects;
  const char* companion;  // written beside the main file, or ""
};

const TFormatCase kFormats[] = {
    {"stl", TModelFormat::Stl, false, ""},         {"obj", TModelFormat::Obj, true, "model.mtl"},
    {"ply", TModelFormat::Ply, false, ""},         {"gltf", TModelFormat::Gltf, true, "model.bin"},
    {"glb", TModelFormat::Glb, true, ""},          {"3mf", TModelFormat::ThreeMf, true, ""},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TFormatCase; without it, failures would show the struct's raw bytes.
void PrintTo(const TFormatCase& formatCase, std::ostream* out) { *out << formatCase.name; }

class TFormatTest : public TModelFileTest, public ::testing::WithParamInterface<TFormatCase> {
 protected:
  std::string Output() const { return PathOf(std::string("model.") + GetParam().name); }
};

INSTANTIATE_TEST_SUITE_P(AllFormats, TFormatTest, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string("f") + info.param.name; });

TEST(ModelFixture, SolidsAreClosedAndOutward) {
  // Other tests take the model's winding as the truth for outward normals, so an inverted solid
  // here would let them pass for the wrong reason.
  for (const TMeshObject& object : TwoSolids().objects) EXPECT_GT(SignedVolume(object), 0) << object.name;
}

TEST_P(TFormatTest, RoundTripKeepsOrientedTrianglesBoundsAndNames) {
  const TModel model = TwoSolids();
  WriteBytes(Output(), "an older file");
  WriteModelFile(model, Output(), GetParam().format);
  const TModel back = ReadModelFile(Output());

  ExpectSameTriangles(back.objects, model.objects);
  const auto expectedBounds = Bounds(model.objects);
  const auto bounds = Bounds(back.objects);
  for (int corner = 0; corner < 2; ++corner) {
    EXPECT_TRUE(SameCorner(bounds[corner], expectedBounds[corner])) << "bounding box corner " << corner;
  }
  // STL and PLY are marked as losing the split into objects, so names and single solids are
  // compared just where the table says they survive.
  if (GetParam().keepsObjects) {
    ASSERT_EQ(back.objects.size(), model.objects.size());
    for (std::size_t i = 0; i < model.objects.size(); ++i) {
      EXPECT_EQ(back.objects[i].name, model.objects[i].name);
      ExpectSameTriangles({back.objects[i]}, {model.objects[i]});
      // Shared corners read back shared, so the solids stay closed.
      EXPECT_EQ(back.objects[i].vertices.size(), model.objects[i].vertices.size());
    }
  }
}

// Shading normals survive where the format keeps them per vertex, with the
// vertices still shared; STL reads back the face normals, 3MF none.
TEST_P(TFormatTest, ShadingNormalsAreKeptWhereTheFormatHasThem) {
  TModel model = TwoSolids();
  for (TMeshObject& object : model.objects) SmoothNormals(object, 90);
  WriteModelFile(model, Output(), GetParam().format);
  const TModel back = ReadModelFile(Output());
  const bool kept = ModelFormatKeepsShadingNormals(GetParam().format);
  std::size_t compared = 0;
  for (const TMeshObject& read : back.objects) {
    if (GetParam().format == TModelFormat::ThreeMf) {
      EXPECT_TRUE(read.cornerNormals.empty());
      continue;
    }
    ASSERT_EQ(read.cornerNormals.size(), 3 * read.triangles.size());
    // Triangle order and starting corner may differ after reading, so a read triangle is looked up
    // among the written ones in all three rotations, and normals are compared where the corners
    // agree.
    for (std::size_t t = 0; t < read.triangles.size(); ++t)
      for (const TMeshObject& written : model.objects)
        for (std::size_t u = 0; u < written.triangles.size(); ++u)
          for (int r = 0; r < 3; ++r) {
            bool same = true;
            for (int k = 0; k < 3; ++k)
              same = same && SameCorner(read.vertices[read.triangles[t][k]],
                                        written.vertices[written.triangles[u][(k + r) % 3]]);
            if (!same) continue;
            for (int k = 0; k < 3; ++k) {
              // Normals are stored three per triangle, by corner. With r = 1, read corner 2
              // belongs to written corner (2 + 1) % 3 = 0, so its normal sits at 3 * u.
              const TMeshNormal& expected = written.cornerNormals[3 * u + (k + r) % 3];
              const TMeshNormal& got = read.cornerNormals[3 * t + k];
              const TMeshNormal face = testing::FaceNormal(written, u);
              for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(got[axis], kept ? expected[axis] : face[axis], 1e-6) << "triangle " << t;
            }
            ++compared;
          }
  }
  if (GetParam().format != TModelFormat::ThreeMf) {
    // Twelve box and four tetrahedron triangles must each match once. A lower count would mean
    // that some normals were not compared at all.
    EXPECT_EQ(compared, 16u);
  }
  if (GetParam().keepsObjects) {
    for (std::size_t i = 0; i < model.objects.size(); ++i)
      EXPECT_EQ(back.objects.at(i).vertices.size(), model.objects[i].vertices.size());
  }
}

TEST_P(TFormatTest, WritesOnlyTheFileAndItsCompanionUnderFinalNames) {
  WriteModelFile(TwoSolids(), Output(), GetParam().format);
  // The whole listing is compared, so a leftover temporary file fails the test just as a missing
  // companion does.
  std::set<std::string> expected{fs::path(Output()).filename().string()};
  const std::string companion = GetParam().companion;
  if (!companion.empty()) {
    expected.insert(companion);
    EXPECT_NE(ReadBytes(Output()).find(companion), std::string::npos) << "the file does not refer to " << companion;
    EXPECT_GT(fs::file_size(PathOf(companion)), 0u);
  }
  EXPECT_EQ(Listing(), expected);
}

TEST_P(TFormatTest, MissingDirectoryIsReportedAndLeavesNothing) {
  // The parent directory does not exist, so the file cannot be created. The message has to carry
  // both the path and the system's reason.
  const std::string path = PathOf(std::string("missing/model.") + GetParam().name);
  try {
    WriteModelFile(TwoSolids(), path, GetParam().format);
    FAIL() << "no error";
  } catch (const TModelFileError& error) {
    EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("No such file or directory"), std::string::npos) << error.what();
  }
  EXPECT_TRUE(Listing().empty());
}

TEST_P(TFormatTest, BadModelKeepsTheExistingFile) {
  TModel noTriangles = TwoSolids();
  noTriangles.objects[1].triangles.clear();
  TModel indexOutOfRange = TwoSolids();
  // The box has vertices 0 to 7, so 8 is one past the end.
  indexOutOfRange.objects[0].triangles[3][1] = 8;
  TModel repeatedVertex = TwoSolids();
  repeatedVertex.objects[0].triangles[5][2] = repeatedVertex.objects[0].triangles[5][0];
  TModel notFinite = TwoSolids();
  notFinite.objects[1].vertices[2][1] = std::numeric_limits<double>::quiet_NaN();
  TModel beyondFloat = TwoSolids();
  // Finite as a double but far beyond the float limit of about 3.4e38, so a plain check for NaN or
  // infinity on the double would let it through.
  beyondFloat.objects[0].vertices[0][2] = 1e300;
  const struct {
    const char* what;
    TModel model;
    const char* cause;
  } cases[] = {
      {"no objects", TModel{}, "no objects"},
      {"object without triangles", noTriangles, "'tetra_b' has no triangles"},
      {"index out of range", indexOutOfRange, "triangle 3 refers to vertex 8"},
      {"repeated vertex", repeatedVertex, "triangle 5 repeats a vertex"},
      {"NaN coordinate", notFinite, "vertex 2 is not a finite"},
      {"coordinate beyond float", beyondFloat, "vertex 0 is not a finite"},
  };
  // A good write comes first so that each bad one has a file to damage; its bytes and the
  // directory listing are the reference.
  WriteModelFile(TwoSolids(), Output(), GetParam().format);
  const auto before = Listing();
  const std::string original = ReadBytes(Output());
  for (const auto& c : cases) {
    try {
      WriteModelFile(c.model, Output(), GetParam().format);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const TModelFileError& error) {
      EXPECT_NE(std::string(error.what()).find(Output()), std::string::npos) << c.what << ": " << error.what();
      EXPECT_NE(std::string(error.what()).find(c.cause), std::string::npos) << c.what << ": " << error.what();
    }
    EXPECT_EQ(ReadBytes(Output()), original) << c.what;
    EXPECT_EQ(Listing(), before) << c.what;
  }
}

// Adds nothing but a suite name, so the test below can run on a shorter list of formats than
// TFormatTest.
class TNamedFormatTest : public TFormatTest {};

std::vector<TFormatCase> NamedFormats() {
  std::vector<TFormatCase> named;
  std::copy_if(std::begin(kFormats), std::end(kFormats), std::back_inserter(named),
               [](const TFormatCase& c) { return c.keepsObjects; });
  return named;
}

INSTANTIATE_TEST_SUITE_P(NamedFormats, TNamedFormatTest, ::testing::ValuesIn(NamedFormats()),
                         [](const auto& info) { return std::string("f") + info.param.name; });

TEST_P(TNamedFormatTest, ControlCharactersInNamesAreReplaced) {
  TModel model = TwoSolids();
  // Each control character becomes one underscore. In a line-based format such as OBJ, a raw line
  // break would end the name early and leave the rest as a line of its own.
  model.objects[0].name = "two\nlines\t";
  WriteModelFile(model, Output(), GetParam().format);
  const TModel back = ReadModelFile(Output());
  ASSERT_EQ(back.objects.size(), 2u);
  EXPECT_EQ(back.objects[0].name, "two_lines_");
  EXPECT_EQ(back.objects[1].name, "tetra_b");
}

TEST_P(TFormatTest, ReadingAMissingFileNamesIt) {
  const std::string path = Output();
  try {
    ReadModelFile(path);
    FAIL() << "no error";
  } catch (const TModelFileError& error) {
    EXPECT_NE(std::string(error.what()).find("cannot read " + path + ": No such file"), std::string::npos)
        << error.what();
  }
}

TEST_P(TFormatTest, TruncatedOrGarbageFileIsAnError) {
  WriteModelFile(TwoSolids(), Output(), GetParam().format);
  const std::string whole = ReadBytes(Output());
  // Half the file keeps a plausible start, while the second text is wrong from its first byte. A
  // companion written beside the file stays intact.
  const std::string contents[] = {whole.substr(0, whole.size() / 2), "\x7f garbage \x01\x02 not a model"};
  for (const std::string& bytes : contents) {
    WriteBytes(Output(), bytes);
    // Two outcomes count as noticed: fewer triangles than the 16 written, or an error that names
    // the file. A full count, or an error without the path, fails the test.
    bool failed = false;
    try {
      const TModel back = ReadModelFile(Output());
      // Text formats cut at a line end are valid files, just smaller ones.
      failed = Corners(back.objects).size() < Corners(TwoSolids().objects).size();
    } catch (const TModelFileError& error) {
      failed = std::string(error.what()).find(Output()) != std::string::npos;
    }
    EXPECT_TRUE(failed) << bytes.size() << " bytes read as the whole model";
  }
}

// Read without our reader: face by face from the bytes.
TEST_F(TModelFileTest, StlHoldsEveryTriangleWithItsOutwardFaceNormal) {
  const TModel model = TwoSolids();
  const std::string path = PathOf("normals.stl");
  WriteModelFile(model, path, TModelFormat::Stl);
  const std::string bytes = ReadBytes(path);
  // Binary STL has an 80-byte header, a 4-byte count and 50 bytes per triangle: twelve floats and
  // a 2-byte attribute. Sixteen triangles make 84 + 50 * 16 = 884 bytes.
  ASSERT_GE(bytes.size(), 84u);
  std::uint32_t count = 0;
  std::memcpy(&count, bytes.data() + 80, 4);
  ASSERT_EQ(count, Corners(model.objects).size());
  ASSERT_EQ(bytes.size(), 84u + 50u * count);

  std::vector<TMeshObject> stored(1);
  for (std::uint32_t i = 0; i < count; ++i) {
    float values[12];
    // Records start at 84 + 50 * i, which is not a multiple of 4 for odd i, so the floats are
    // copied out and not read in place. The first three are the normal, the other nine the
    // corners.
    std::memcpy(values, bytes.data() + 84 + 50 * i, sizeof values);
    for (int k = 0; k < 3; ++k) stored[0].vertices.push_back({values[3 + 3 * k], values[4 + 3 * k], values[5 + 3 * k]});
    stored[0].triangles.push_back({3 * i, 3 * i + 1, 3 * i + 2});
    const auto [a, b, c] = Corners(stored).back();
    const TMeshVertex u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const TMeshVertex v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    // The cross product of the two edges from a follows the corner order, so the stored normal is
    // held against the winding in the file itself.
    TMeshVertex n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double length = std::hypot(n[0], n[1], n[2]);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(values[k], n[k] / length, 1e-6) << "triangle " << i << " axis " << k;
  }
  // Corner order matches the model's, so the normals computed above are outward.
  ExpectSameTriangles(stored, model.objects);
}

// The scene as any glTF viewer sees it: node transforms applied, in metres.
TEST_F(TModelFileTest, GltfScenesAreInMetres) {
  const TModel model = TwoSolids();
  const auto millimetres = Bounds(model.objects);
  for (const char* name : {"scene.gltf", "scene.glb"}) {
    const std::string path = PathOf(name);
    WriteModelFile(model, path, *ModelFormatForPath(path));
    Assimp::Importer importer;
    // No post-processing flags are passed, so the node transforms are not baked into the vertices
    // and have to be applied below.
    const aiScene* scene = importer.ReadFile(path, 0);
    ASSERT_NE(scene, nullptr) << name << ": " << importer.GetErrorString();
    std::vector<TMeshObject> metres;
    // Walks the tree with a stack. An entry holds a node and its transform to scene space: the
    // matrices of its ancestors multiplied from the root down, then its own.
    std::vector<std::pair<const aiNode*, aiMatrix4x4>> pending{{scene->mRootNode, scene->mRootNode->mTransformation}};
    while (!pending.empty()) {
      const auto [node, transform] = pending.back();
      pending.pop_back();
      for (unsigned m = 0; m < node->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[node->mMeshes[m]];
        TMeshObject& object = metres.emplace_back();
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
          const aiVector3D p = transform * mesh->mVertices[v];
          object.vertices.push_back({p.x, p.y, p.z});
        }
      }
      for (unsigned c = 0; c < node->mNumChildren; ++c) {
        pending.emplace_back(node->mChildren[c], transform * node->mChildren[c]->mTransformation);
      }
    }
    const auto bounds = Bounds(metres);
    for (int corner = 0; corner < 2; ++corner) {
      // The lower x of -3.216547 mm must come out as -0.003216547 m. Coordinates left in
      // millimetres would be off by a factor of 1000.
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(bounds[corner][k], millimetres[corner][k] / 1000, 1e-7) << name;
    }
  }
}

// lib3mf's C interface hands out handles that must be released.
struct T3mfRelease {
  void operator()(NMR::PLib3MFBase* handle) const { NMR::lib3mf_release(handle); }
};
using T3mfPointer = std::unique_ptr<NMR::PLib3MFBase, T3mfRelease>;

TEST_F(TModelFileTest, ThreeMfIsInMillimetresWithABuildItemPerObject) {
  const std::string path = PathOf("unit.3mf");
  WriteModelFile(TwoSolids(), path, TModelFormat::ThreeMf);
  NMR::PLib3MFBase* raw = nullptr;
  ASSERT_EQ(NMR::lib3mf_createmodel(&raw), LIB3MF_OK);
  // Each handle goes into its own pointer before raw is reused for the next call, so none is lost
  // when an ASSERT returns early.
  const T3mfPointer file(raw);
  ASSERT_EQ(NMR::lib3mf_model_queryreader(file.get(), "3mf", &raw), LIB3MF_OK);
  const T3mfPointer reader(raw);
  ASSERT_EQ(NMR::lib3mf_reader_readfromfileutf8(reader.get(), path.c_str()), LIB3MF_OK);
  DWORD unit = 0;
  ASSERT_EQ(NMR::lib3mf_model_getunit(file.get(), &unit), LIB3MF_OK);
  EXPECT_EQ(unit, DWORD(NMR::MODELUNIT_MILLIMETER));

  ASSERT_EQ(NMR::lib3mf_model_getbuilditems(file.get(), &raw), LIB3MF_OK);
  const T3mfPointer items(raw);
  std::set<DWORD> builtObjects;
  for (BOOL hasNext = 0; NMR::lib3mf_builditemiterator_movenext(items.get(), &hasNext) == LIB3MF_OK && hasNext;) {
    ASSERT_EQ(NMR::lib3mf_builditemiterator_getcurrent(items.get(), &raw), LIB3MF_OK);
    const T3mfPointer item(raw);
    DWORD id = 0;
    ASSERT_EQ(NMR::lib3mf_builditem_getobjectresourceid(item.get(), &id), LIB3MF_OK);
    // Two build items for the same object would count once, so a size of 2 shows that two
    // different objects are built.
    builtObjects.insert(id);
  }
  EXPECT_EQ(builtObjects.size(), 2u);
}

// A companion that cannot be moved into place fails the write before the
// main file is replaced.
TEST_F(TModelFileTest, FailedCompanionKeepsTheOldMainFile) {
  for (const char* name : {"model.gltf", "model.obj"}) {
    const std::string path = PathOf(name);
    const std::string companion = PathOf(fs::path(name).extension() == ".gltf" ? "model.bin" : "model.mtl");
    WriteBytes(path, "the previous good file");
    // A directory stands where the companion should go, and the file inside keeps it from being
    // removed like an empty one. Had the main file been replaced first, it would refer to a
    // companion that was not written.
    fs::create_directory(companion);
    WriteBytes(companion + "/keep", "x");
    const auto before = Listing();
    try {
      WriteModelFile(TwoSolids(), path, *ModelFormatForPath(path));
      ADD_FAILURE() << name << ": no error";
    } catch (const TModelFileError& error) {
      EXPECT_NE(std::string(error.what()).find("cannot write " + companion), std::string::npos) << error.what();
    }
    EXPECT_EQ(ReadBytes(path), "the previous good file") << name;
    EXPECT_EQ(Listing(), before) << name;
  }
}

TEST_F(TModelFileTest, OutputThatIsADirectoryIsAnError) {
  // A directory has the output's name, so both writing and reading must fail, and nothing may be
  // left beside or inside it.
  fs::create_directory(PathOf("taken.stl"));
  EXPECT_THROW(WriteModelFile(TwoSolids(), PathOf("taken.stl"), TModelFormat::Stl), TModelFileError);
  EXPECT_THROW(ReadModelFile(PathOf("taken.stl")), TModelFileError);
  EXPECT_EQ(Listing(), std::set<std::string>{"taken.stl"});
  EXPECT_TRUE(fs::is_empty(PathOf("taken.stl")));
}

TEST(ModelFormatForPath, MapsExtensionsCaseInsensitively) {
  const struct {
    const char* path;
    std::optional<TModelFormat> format;
  } cases[] = {
      {"a.stl", TModelFormat::Stl},
      {"dir/A.STL", TModelFormat::Stl},
      {"x.Obj", TModelFormat::Obj},
      {"/abs/path/m.ply", TModelFormat::Ply},
      {"m.GLTF", TModelFormat::Gltf},
      {"m.glb", TModelFormat::Glb},
      {"m.3MF", TModelFormat::ThreeMf},
      {"m.3mf.stl", TModelFormat::Stl},
      {"m.stl.txt", std::nullopt},
      {"m.st", std::nullopt},
      {"m.stlx", std::nullopt},
      {"model", std::nullopt},
      {"dir.stl/model", std::nullopt},
      {"dir.stl/", std::nullopt},
      {"", std::nullopt},
  };
  // The last extension decides, so m.3mf.stl is STL and m.stl.txt is nothing. A dot in a directory
  // name does not count, and near misses such as .st and .stlx are refused.
  for (const auto& c : cases) EXPECT_EQ(ModelFormatForPath(c.path), c.format) << '"' << c.path << '"';
}

TEST(ModelFormatForPath, EveryListedExtensionIsRecognised) {
  EXPECT_EQ(ModelFormatExtensions(), "stl, obj, ply, gltf, glb, 3mf");
  std::set<TModelFormat> formats;
  // The added separator gives the last entry an end too, so the loop needs no special case; comma
  // + 2 steps over the comma and the space.
  std::string list = ModelFormatExtensions() + ", ";
  for (std::size_t start = 0, comma; (comma = list.find(", ", start)) != std::string::npos; start = comma + 2) {
    const auto format = ModelFormatForPath("x." + list.substr(start, comma - start));
    ASSERT_TRUE(format.has_value()) << list.substr(start, comma - start);
    formats.insert(*format);
  }
  // Six different formats from the listed names show that no two of them map to the same one.
  EXPECT_EQ(formats.size(), 6u);
}

TEST_F(TModelFileTest, UnknownExtensionCannotBeRead) {
  // The content starts like a text STL, but the format comes from the extension and not from the
  // bytes. The error has to list the extensions that would work.
  WriteBytes(PathOf("model.txt"), "solid");
  try {
    ReadModelFile(PathOf("model.txt"));
    FAIL() << "no error";
  } catch (const TModelFileError& error) {
    EXPECT_NE(std::string(error.what()).find("stl, obj"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace kelp
