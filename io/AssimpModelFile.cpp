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

// Unindexed meshes carry exact face normals: the STL exporter writes a
// triangle's normal from its vertex normals, and the OBJ exporter would
// otherwise generate normals smoothed across the solids' sharp edges.
std::unique_ptr<aiMesh> BuildMesh(const std::vector<const TMeshObject*>& objects, const std::string& name,
                                  bool unindexed) {
  std::size_t vertexCount = 0;
  std::size_t faceCount = 0;
  for (const TMeshObject* object : objects) {
    vertexCount += unindexed ? 3 * object->triangles.size() : object->vertices.size();
    faceCount += object->triangles.size();
  }
  auto mesh = std::make_unique<aiMesh>();
  mesh->mName = aiString(name);
  mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
  mesh->mMaterialIndex = 0;
  mesh->mVertices = new aiVector3D[vertexCount];
  mesh->mNumVertices = static_cast<unsigned>(vertexCount);
  if (unindexed) mesh->mNormals = new aiVector3D[vertexCount];
  mesh->mFaces = new aiFace[faceCount];
  mesh->mNumFaces = static_cast<unsigned>(faceCount);

  unsigned nextVertex = 0;
  unsigned nextFace = 0;
  for (const TMeshObject* object : objects) {
    if (unindexed) {
      for (const TMeshTriangle& triangle : object->triangles) {
        const unsigned first = nextVertex;
        for (const std::uint32_t index : triangle) mesh->mVertices[nextVertex++] = FloatPosition(object->vertices[index]);
        const aiVector3D normal =
            FaceNormal(mesh->mVertices[first], mesh->mVertices[first + 1], mesh->mVertices[first + 2]);
        for (unsigned k = 0; k < 3; ++k) mesh->mNormals[first + k] = normal;
        SetTriangle(mesh->mFaces[nextFace++], first, first + 1, first + 2);
      }
    } else {
      const unsigned offset = nextVertex;
      for (const TMeshVertex& vertex : object->vertices) mesh->mVertices[nextVertex++] = FloatPosition(vertex);
      for (const TMeshTriangle& triangle : object->triangles) {
        SetTriangle(mesh->mFaces[nextFace++], offset + triangle[0], offset + triangle[1], offset + triangle[2]);
      }
    }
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
  const bool unindexed = format == TModelFormat::Stl || format == TModelFormat::Obj;
  if (!unindexed) scene->mFlags |= AI_SCENE_FLAGS_NON_VERBOSE_FORMAT;

  if (format == TModelFormat::Stl || format == TModelFormat::Ply) {
    std::vector<const TMeshObject*> all;
    for (const TMeshObject& object : model.objects) all.push_back(&object);
    scene->mMeshes = new aiMesh*[1]();
    scene->mNumMeshes = 1;
    scene->mMeshes[0] = BuildMesh(all, model.objects.size() == 1 ? FileObjectName(model.objects[0].name) : "",
                                  unindexed).release();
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
    scene->mMeshes[i] = BuildMesh({&model.objects[i]}, name, unindexed).release();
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
    }
  }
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
