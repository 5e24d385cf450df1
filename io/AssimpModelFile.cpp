// Every format but 3MF goes through Assimp: the scene is built by hand in the
// layout each exporter handles well, and imported scenes are flattened back
// into one object per node.
#include "io/ModelFileDetail.hpp"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kelp::detail {

namespace {

aiVector3D FloatPosition(const TMeshVertex& vertex) {
  return aiVector3D(static_cast<float>(vertex[0]), static_cast<float>(vertex[1]), static_cast<float>(vertex[2]));
}

// From the float positions the file holds, so that the normal matches the
// stored triangle even for slivers.
aiVector3D FaceNormal(const aiVector3D& a, const aiVector3D& b, const aiVector3D& c) {
  const std::array<double, 3> u{double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
  const std::array<double, 3> v{double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
  const std::array<double, 3> n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (!(length > 0)) return aiVector3D(0, 0, 0);
  return aiVector3D(static_cast<float>(n[0] / length), static_cast<float>(n[1] / length),
                    static_cast<float>(n[2] / length));
}

void SetTriangle(aiFace& face, unsigned a, unsigned b, unsigned c) {
  face.mIndices = new unsigned[3]{a, b, c};
  face.mNumIndices = 3;
}

aiVector3D FloatNormal(const TMeshNormal& normal) {
  return aiVector3D(static_cast<float>(normal[0]), static_cast<float>(normal[1]), static_cast<float>(normal[2]));
}

// How a mesh's vertices are laid out in the file.
enum class TVertexLayout {
  Shared,     // one per object vertex, no normals: the reader makes them flat
  PerCorner,  // three per triangle, each with the triangle's or its corner's normal
  ByNormal,   // one per object vertex and shading normal it is used with
};

// Normals only where the format keeps them per vertex: STL stores one per
// triangle. Unindexed meshes carry exact face normals where an object has no
// shading normals: the STL exporter writes a triangle's normal from its
// vertex normals, and the OBJ exporter would otherwise generate normals
// smoothed across the solids' sharp edges.
TVertexLayout LayoutFor(const TModel& model, TModelFormat format) {
  if (format == TModelFormat::Stl || format == TModelFormat::Obj) return TVertexLayout::PerCorner;
  for (const TMeshObject& object : model.objects)
    if (!object.cornerNormals.empty()) return TVertexLayout::ByNormal;
  return TVertexLayout::Shared;
}

// Float positions and normals of the file vertices of one mesh.
class TMeshVertices {
 public:
  TMeshVertices(TVertexLayout layout, bool faceNormalsOnly) : layout_(layout), faceNormalsOnly_(faceNormalsOnly) {}

  // The file vertices of one object's triangle.
  std::array<unsigned, 3> Triangle(const TMeshObject& object, std::size_t objectFirstVertex, std::size_t t) {
    const TMeshTriangle& triangle = object.triangles[t];
    std::array<aiVector3D, 3> corners;
    for (int k = 0; k < 3; ++k) corners[k] = FloatPosition(object.vertices[triangle[k]]);
    const bool shaded = !faceNormalsOnly_ && !object.cornerNormals.empty();
    const aiVector3D face = shaded ? aiVector3D() : FaceNormal(corners[0], corners[1], corners[2]);
    std::array<unsigned, 3> indices{};
    for (int k = 0; k < 3; ++k) {
      const aiVector3D normal = shaded ? FloatNormal(object.cornerNormals[3 * t + k]) : face;
      const std::size_t vertex = objectFirstVertex + triangle[k];
      switch (layout_) {
        case TVertexLayout::Shared: indices[k] = Shared(vertex, corners[k]); break;
        case TVertexLayout::PerCorner: indices[k] = Add(corners[k], normal); break;
        case TVertexLayout::ByNormal: indices[k] = ByNormal(vertex, corners[k], normal); break;
      }
    }
    return indices;
  }

  const std::vector<aiVector3D>& Positions() const { return positions_; }
  const std::vector<aiVector3D>& Normals() const { return normals_; }

 private:
  unsigned Add(const aiVector3D& position, const aiVector3D& normal) {
    positions_.push_back(position);
    normals_.push_back(normal);
    return static_cast<unsigned>(positions_.size() - 1);
  }

  // The first file vertex made for an object vertex.
  unsigned& First(std::size_t vertex) {
    if (vertex >= first_.size()) first_.resize(vertex + 1, Unassigned);
    return first_[vertex];
  }

  unsigned Shared(std::size_t vertex, const aiVector3D& position) {
    unsigned& first = First(vertex);
    if (first == Unassigned) {
      first = static_cast<unsigned>(positions_.size());
      positions_.push_back(position);
    }
    return first;
  }

  // The file vertices of one object vertex are chained from its first.
  unsigned ByNormal(std::size_t vertex, const aiVector3D& position, const aiVector3D& normal) {
    unsigned last = Unassigned;
    for (unsigned i = First(vertex); i != Unassigned; i = sameVertex_[i]) {
      if (normals_[i] == normal) return i;
      last = i;
    }
    const unsigned added = Add(position, normal);
    sameVertex_.push_back(Unassigned);
    (last == Unassigned ? First(vertex) : sameVertex_[last]) = added;
    return added;
  }

  static constexpr unsigned Unassigned = ~0u;
  TVertexLayout layout_;
  bool faceNormalsOnly_;
  std::vector<aiVector3D> positions_, normals_;
  std::vector<unsigned> first_;
  std::vector<unsigned> sameVertex_;  // per file vertex: the next one of the same object vertex
};

std::unique_ptr<aiMesh> BuildMesh(const std::vector<const TMeshObject*>& objects, const std::string& name,
                                  TVertexLayout layout, bool faceNormalsOnly) {
  std::size_t faceCount = 0;
  for (const TMeshObject* object : objects) faceCount += object->triangles.size();
  auto mesh = std::make_unique<aiMesh>();
  mesh->mName = aiString(name);
  mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
  mesh->mMaterialIndex = 0;
  mesh->mFaces = new aiFace[faceCount];
  mesh->mNumFaces = static_cast<unsigned>(faceCount);

  TMeshVertices vertices(layout, faceNormalsOnly);
  unsigned nextFace = 0;
  std::size_t firstVertex = 0;
  for (const TMeshObject* object : objects) {
    for (std::size_t t = 0; t < object->triangles.size(); ++t) {
      const std::array<unsigned, 3> file = vertices.Triangle(*object, firstVertex, t);
      SetTriangle(mesh->mFaces[nextFace++], file[0], file[1], file[2]);
    }
    firstVertex += object->vertices.size();
  }
  const std::size_t count = vertices.Positions().size();
  mesh->mVertices = new aiVector3D[count];
  mesh->mNumVertices = static_cast<unsigned>(count);
  std::copy(vertices.Positions().begin(), vertices.Positions().end(), mesh->mVertices);
  if (!vertices.Normals().empty()) {
    mesh->mNormals = new aiVector3D[count];
    std::copy(vertices.Normals().begin(), vertices.Normals().end(), mesh->mNormals);
  }
  return mesh;
}

// aiScene's destructor frees everything it points to, so each array is
// attached to the scene as soon as it is allocated and an exception midway
// leaks nothing.
std::unique_ptr<aiScene> BuildScene(const TModel& model, TModelFormat format) {
  auto scene = std::make_unique<aiScene>();
  scene->mMaterials = new aiMaterial*[1]();
  scene->mNumMaterials = 1;
  scene->mMaterials[0] = new aiMaterial();
  const aiString materialName("kelp");
  scene->mMaterials[0]->AddProperty(&materialName, AI_MATKEY_NAME);

  scene->mRootNode = new aiNode("kelp");
  aiNode& root = *scene->mRootNode;
  const TVertexLayout layout = LayoutFor(model, format);
  const bool faceNormalsOnly = format == TModelFormat::Stl;
  if (layout != TVertexLayout::PerCorner) scene->mFlags |= AI_SCENE_FLAGS_NON_VERBOSE_FORMAT;

  if (format == TModelFormat::Stl || format == TModelFormat::Ply) {
    std::vector<const TMeshObject*> all;
    for (const TMeshObject& object : model.objects) all.push_back(&object);
    scene->mMeshes = new aiMesh*[1]();
    scene->mNumMeshes = 1;
    scene->mMeshes[0] = BuildMesh(all, model.objects.size() == 1 ? FileObjectName(model.objects[0].name) : "",
                                  layout, faceNormalsOnly).release();
    root.mMeshes = new unsigned[1]{0};
    root.mNumMeshes = 1;
    return scene;
  }

  const auto count = static_cast<unsigned>(model.objects.size());
  scene->mMeshes = new aiMesh*[count]();
  scene->mNumMeshes = count;
  root.mChildren = new aiNode*[count]();
  root.mNumChildren = count;
  for (unsigned i = 0; i < count; ++i) {
    const std::string name = FileObjectName(model.objects[i].name);
    scene->mMeshes[i] = BuildMesh({&model.objects[i]}, name, layout, faceNormalsOnly).release();
    aiNode* child = new aiNode(name);
    root.mChildren[i] = child;
    child->mParent = &root;
    child->mMeshes = new unsigned[1]{i};
    child->mNumMeshes = 1;
  }
  if (format == TModelFormat::Gltf || format == TModelFormat::Glb) {
    aiMatrix4x4::Scaling(aiVector3D(0.001f), root.mTransformation);
  }
  return scene;
}

const char* ExporterId(TModelFormat format) {
  switch (format) {
    case TModelFormat::Stl:
      return "stlb";
    case TModelFormat::Obj:
      return "obj";
    case TModelFormat::Ply:
      return "plyb";
    case TModelFormat::Gltf:
      return "gltf2";
    case TModelFormat::Glb:
      return "glb2";
    case TModelFormat::ThreeMf:
      break;
  }
  throw TFileCause("no Assimp exporter for this format");
}

using TMatrix = std::array<double, 16>;  // row-major, acting on column vectors

TMatrix ToMatrix(const aiMatrix4x4& m) {
  return {m.a1, m.a2, m.a3, m.a4, m.b1, m.b2, m.b3, m.b4, m.c1, m.c2, m.c3, m.c4, m.d1, m.d2, m.d3, m.d4};
}

TMatrix Multiply(const TMatrix& a, const TMatrix& b) {
  TMatrix product{};
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      for (int k = 0; k < 4; ++k) product[row * 4 + column] += a[row * 4 + k] * b[k * 4 + column];
    }
  }
  return product;
}

TMeshVertex Transform(const TMatrix& m, const aiVector3D& p, double scale) {
  TMeshVertex result{};
  for (int row = 0; row < 3; ++row) {
    result[row] = scale * (m[row * 4] * p.x + m[row * 4 + 1] * p.y + m[row * 4 + 2] * p.z + m[row * 4 + 3]);
  }
  return result;
}

// A mirroring transform turns the triangles inside out.
bool Mirrors(const TMatrix& m) {
  const double determinant = m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
                             m[2] * (m[4] * m[9] - m[5] * m[8]);
  return determinant < 0;
}

// Normals go through the transform's cofactor matrix (its inverse transpose
// times its determinant), turned back when the transform mirrors. None for
// a zero or broken normal.
std::optional<TMeshNormal> TransformNormal(const TMatrix& m, const aiVector3D& n, bool mirrors) {
  auto at = [&](int row, int column) { return m[row * 4 + column]; };
  TMeshNormal result{};
  for (int row = 0; row < 3; ++row) {
    const int r1 = (row + 1) % 3, r2 = (row + 2) % 3;
    const std::array<double, 3> cofactorRow{at(r1, 1) * at(r2, 2) - at(r1, 2) * at(r2, 1),
                                            at(r1, 2) * at(r2, 0) - at(r1, 0) * at(r2, 2),
                                            at(r1, 0) * at(r2, 1) - at(r1, 1) * at(r2, 0)};
    result[row] = cofactorRow[0] * n.x + cofactorRow[1] * n.y + cofactorRow[2] * n.z;
  }
  const double length = std::sqrt(result[0] * result[0] + result[1] * result[1] + result[2] * result[2]);
  if (!(length > 0) || !std::isfinite(length)) return std::nullopt;
  const double scale = (mirrors ? -1 : 1) / length;
  return TMeshNormal{result[0] * scale, result[1] * scale, result[2] * scale};
}

TMeshObject NodeObject(const aiScene& scene, const aiNode& node, const TMatrix& transform, double toMillimetres) {
  TMeshObject object;
  object.name = node.mName.C_Str();
  const bool mirrors = Mirrors(transform);
  // Welding keeps the solids indexed even where a format stores every
  // triangle's corners separately (STL) or splits them by normal (OBJ).
  std::map<std::array<float, 3>, std::uint32_t> welded;
  for (unsigned m = 0; m < node.mNumMeshes; ++m) {
    if (node.mMeshes[m] >= scene.mNumMeshes) throw TFileCause("a node refers to a missing mesh");
    const aiMesh& mesh = *scene.mMeshes[node.mMeshes[m]];
    if (object.name.empty()) object.name = mesh.mName.C_Str();
    std::vector<std::uint32_t> remap(mesh.mNumVertices);
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
      const aiVector3D& p = mesh.mVertices[v];
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
        throw TFileCause("a vertex position is not finite");
      }
      const auto [entry, added] = welded.try_emplace({p.x, p.y, p.z}, static_cast<std::uint32_t>(welded.size()));
      if (added) object.vertices.push_back(Transform(transform, p, toMillimetres));
      remap[v] = entry->second;
    }
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
      const aiFace& face = mesh.mFaces[f];
      if (face.mNumIndices != 3) continue;  // points and lines bound no solid
      TMeshTriangle triangle{};
      for (unsigned k = 0; k < 3; ++k) {
        if (face.mIndices[k] >= mesh.mNumVertices) throw TFileCause("a face refers to a missing vertex");
        triangle[k] = remap[face.mIndices[k]];
      }
      if (mirrors) std::swap(triangle[1], triangle[2]);
      object.triangles.push_back(triangle);
      if (mesh.mNormals) {
        std::array<unsigned, 3> corners{face.mIndices[0], face.mIndices[1], face.mIndices[2]};
        if (mirrors) std::swap(corners[1], corners[2]);
        for (unsigned corner : corners)
          if (const std::optional<TMeshNormal> normal = TransformNormal(transform, mesh.mNormals[corner], mirrors))
            object.cornerNormals.push_back(*normal);
      }
    }
  }
  // Shading needs a normal at every corner; flat is the only reading of less.
  if (object.cornerNormals.size() != 3 * object.triangles.size()) object.cornerNormals.clear();
  return object;
}

}  // namespace

void WriteAssimpFile(const TModel& model, const std::string& path, TModelFormat format) {
  const char* id = ExporterId(format);
  const std::unique_ptr<aiScene> scene = BuildScene(model, format);
  Assimp::Exporter exporter;
  if (exporter.Export(scene.get(), id, path) != aiReturn_SUCCESS) {
    const std::string reason = exporter.GetErrorString();
    throw TFileCause(std::string("Assimp's ") + id + " exporter failed: " + (reason.empty() ? "no reason given" : reason));
  }
}

TModel ReadAssimpFile(const std::string& path, double toMillimetres) {
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate | aiProcess_ValidateDataStructure);
  if (scene == nullptr || scene->mRootNode == nullptr || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0) {
    const std::string reason = importer.GetErrorString();
    throw TFileCause(reason.empty() ? "Assimp found no scene" : reason);
  }
  TModel model;
  // An explicit stack: a crafted file's node tree can be arbitrarily deep.
  std::vector<std::pair<const aiNode*, TMatrix>> pending{{scene->mRootNode, ToMatrix(scene->mRootNode->mTransformation)}};
  while (!pending.empty()) {
    const auto [node, transform] = pending.back();
    pending.pop_back();
    if (node->mNumMeshes > 0) {
      TMeshObject object = NodeObject(*scene, *node, transform, toMillimetres);
      if (!object.triangles.empty()) model.objects.push_back(std::move(object));
    }
    for (unsigned i = node->mNumChildren; i-- > 0;) {
      const aiNode* child = node->mChildren[i];
      pending.emplace_back(child, Multiply(transform, ToMatrix(child->mTransformation)));
    }
  }
  return model;
}

}  // namespace kelp::detail
