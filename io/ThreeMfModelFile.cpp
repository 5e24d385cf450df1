// 3MF through lib3mf's C interface (Assimp 5.2 writes 3MF files without
// triangles). Every handle the interface hands out must be released.
#include "io/ModelFileDetail.hpp"

#include <Model/COM/NMR_DLLInterfaces.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace kelp::detail {

namespace {

// Owns one handle and releases it at the end of its scope, also when Check throws halfway through
// a function. Copying is deleted because two owners would release the same handle twice.
class T3mfHandle {
 public:
  T3mfHandle() = default;
  ~T3mfHandle() {
    if (Handle_ != nullptr) NMR::lib3mf_release(Handle_);
  }
  T3mfHandle(const T3mfHandle&) = delete;
  T3mfHandle& operator=(const T3mfHandle&) = delete;

  // The pointer is only lent: the caller must not release it or use it after this object is reset
  // or destroyed.
  NMR::PLib3MFBase* Get() const { return Handle_; }
  // For the functions that hand out a new handle.
  NMR::PLib3MFBase** Out() {
    // The callee overwrites the pointer, so a handle still held has to be released first or it
    // would leak. If the call then stores nothing, Handle_ stays null and the destructor has
    // nothing to release.
    Reset();
    return &Handle_;
  }
  void Reset() {
    if (Handle_ != nullptr) NMR::lib3mf_release(Handle_);
    // Without this the destructor or a later Out would release the same handle again.
    Handle_ = nullptr;
  }

 private:
  NMR::PLib3MFBase* Handle_ = nullptr;
};

// lib3mf keeps the details of a failure on the instance whose call failed.
void Check(LIB3MFRESULT result, NMR::PLib3MFBase* instance, const char* action) {
  if (result == LIB3MF_OK) return;
  DWORD code = 0;
  LPCSTR message = nullptr;
  std::string cause = std::string("lib3mf failed ") + action;
  // There is no instance to ask while the model itself is being created; the message then carries
  // just the result code. The lookup's own result is tested directly, since passing it to Check
  // could recurse on failure.
  if (instance != nullptr && NMR::lib3mf_getlasterror(instance, &code, &message) == LIB3MF_OK && message != nullptr &&
      *message != '\0') {
    cause += std::string(": ") + message;
  }
  char number[32];
  // The instance's code is preferred and the call's result fills in when that code is 0. With
  // eight hex digits the text takes 19 characters and a terminator, well within the buffer.
  std::snprintf(number, sizeof number, " (error 0x%x)", code != 0 ? code : static_cast<unsigned>(result));
  throw TFileCause(cause + number);
}

// The factor ReadMeshObject multiplies positions by: a coordinate of 2 in an inch file becomes
// 50.8. An unknown unit is an error because any assumed factor could give a model of the wrong
// size.
double MillimetresPerUnit(DWORD unit) {
  switch (unit) {
    case NMR::MODELUNIT_MICROMETER:
      return 0.001;
    case NMR::MODELUNIT_MILLIMETER:
      return 1;
    case NMR::MODELUNIT_CENTIMETER:
      return 10;
    case NMR::MODELUNIT_INCH:
      return 25.4;
    case NMR::MODELUNIT_FOOT:
      return 304.8;
    case NMR::MODELUNIT_METER:
      return 1000;
    default:
      throw TFileCause("unknown 3MF unit " + std::to_string(unit));
  }
}

// Asks for the length with a null buffer, then fetches the text. The extra byte leaves room for a
// terminator whether or not the reported length counts it, and strnlen cuts the result at the
// first zero byte without running past the buffer.
std::string ObjectName(NMR::PLib3MFBase* object) {
  ULONG needed = 0;
  Check(NMR::lib3mf_object_getnameutf8(object, nullptr, 0, &needed), object, "reading an object name");
  std::vector<char> buffer(needed + 1, '\0');
  Check(NMR::lib3mf_object_getnameutf8(object, buffer.data(), static_cast<ULONG>(buffer.size()), &needed), object,
        "reading an object name");
  return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

// Copies the geometry out of lib3mf in bulk, then converts it. The mesh handle stays the caller's,
// and the returned object has no corner normals.
TMeshObject ReadMeshObject(NMR::PLib3MFBase* mesh, double scale) {
  TMeshObject object;
  object.name = ObjectName(mesh);
  DWORD vertexCount = 0;
  DWORD triangleCount = 0;
  Check(NMR::lib3mf_meshobject_getvertexcount(mesh, &vertexCount), mesh, "counting vertices");
  Check(NMR::lib3mf_meshobject_gettrianglecount(mesh, &triangleCount), mesh, "counting triangles");
  std::vector<NMR::MODELMESHVERTEX> vertices(vertexCount);
  std::vector<NMR::MODELMESHTRIANGLE> triangles(triangleCount);
  // An empty vector may have a null data pointer, so neither array is requested when its count is
  // zero.
  if (vertexCount > 0) {
    Check(NMR::lib3mf_meshobject_getvertices(mesh, vertices.data(), vertexCount, nullptr), mesh, "reading vertices");
  }
  if (triangleCount > 0) {
    Check(NMR::lib3mf_meshobject_gettriangleindices(mesh, triangles.data(), triangleCount, nullptr), mesh,
          "reading triangles");
  }
  object.vertices.reserve(vertexCount);
  for (const NMR::MODELMESHVERTEX& vertex : vertices) {
    object.vertices.push_back(
        {scale * vertex.m_fPosition[0], scale * vertex.m_fPosition[1], scale * vertex.m_fPosition[2]});
  }
  object.triangles.reserve(triangleCount);
  for (const NMR::MODELMESHTRIANGLE& triangle : triangles) {
    // Code that uses the object looks up vertices by these indices. One bad index, including one
    // equal to vertexCount, rejects the whole file instead of dropping the triangle.
    for (const DWORD index : triangle.m_nIndices) {
      if (index >= vertexCount) throw TFileCause("a triangle refers to a missing vertex");
    }
    object.triangles.push_back({triangle.m_nIndices[0], triangle.m_nIndices[1], triangle.m_nIndices[2]});
  }
  return object;
}

}  // namespace

// Builds the whole model in memory and writes it at the end, in millimetres so coordinates need no
// scaling. It relies on the checks made by WriteModelFile, and corner normals are not written.
void WriteThreeMfFile(const TModel& model, const std::string& path) {
  T3mfHandle file;
  Check(NMR::lib3mf_createmodel(file.Out()), nullptr, "creating a model");
  Check(NMR::lib3mf_model_setunit(file.Get(), NMR::MODELUNIT_MILLIMETER), file.Get(), "setting the unit");
  for (const TMeshObject& object : model.objects) {
    std::vector<NMR::MODELMESHVERTEX> vertices(object.vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      // Narrowing stays finite because CheckModel tested this same conversion.
      for (int k = 0; k < 3; ++k) vertices[i].m_fPosition[k] = static_cast<float>(object.vertices[i][k]);
    }
    std::vector<NMR::MODELMESHTRIANGLE> triangles(object.triangles.size());
    for (std::size_t i = 0; i < triangles.size(); ++i) {
      for (int k = 0; k < 3; ++k) triangles[i].m_nIndices[k] = object.triangles[i][k];
    }
    T3mfHandle mesh;
    Check(NMR::lib3mf_model_addmeshobject(file.Get(), mesh.Out()), file.Get(), "adding a mesh object");
    // The counts fit a DWORD because CheckModel limits the vertices and triangles of all objects
    // together.
    Check(NMR::lib3mf_meshobject_setgeometry(mesh.Get(), vertices.data(), static_cast<DWORD>(vertices.size()),
                                             triangles.data(), static_cast<DWORD>(triangles.size())),
          mesh.Get(), "setting a mesh");
    Check(NMR::lib3mf_object_setnameutf8(mesh.Get(), FileObjectName(object.name).c_str()), mesh.Get(),
          "naming an object");
    // In 3MF an object is only a resource until a build item refers to it, so each mesh gets one,
    // with no transform. The item is not used again, but its handle still has to be received and
    // released.
    T3mfHandle item;
    Check(NMR::lib3mf_model_addbuilditem(file.Get(), mesh.Get(), nullptr, item.Out()), file.Get(),
          "adding a build item");
  }
  T3mfHandle writer;
  Check(NMR::lib3mf_model_querywriter(file.Get(), "3mf", writer.Out()), file.Get(), "creating the writer");
  Check(NMR::lib3mf_writer_writetofileutf8(writer.Get(), path.c_str()), writer.Get(), "writing the file");
}

// Returns the mesh objects in the order lib3mf lists them. A file without any triangles gives a
// model with no objects, not an error.
TModel ReadThreeMfFile(const std::string& path) {
  T3mfHandle file;
  Check(NMR::lib3mf_createmodel(file.Out()), nullptr, "creating a model");
  T3mfHandle reader;
  Check(NMR::lib3mf_model_queryreader(file.Get(), "3mf", reader.Out()), file.Get(), "creating the reader");
  Check(NMR::lib3mf_reader_readfromfileutf8(reader.Get(), path.c_str()), reader.Get(), "reading the file");
  // This has to follow the read, which is what brings the file's unit into the model.
  DWORD unit = 0;
  Check(NMR::lib3mf_model_getunit(file.Get(), &unit), file.Get(), "reading the unit");
  const double scale = MillimetresPerUnit(unit);

  TModel model;
  T3mfHandle meshes;
  Check(NMR::lib3mf_model_getmeshobjects(file.Get(), meshes.Out()), file.Get(), "listing mesh objects");
  // The iterator starts before the first object, so it has to advance before getcurrent is called.
  // An empty list ends the loop on the first pass.
  for (;;) {
    BOOL hasNext = 0;
    Check(NMR::lib3mf_resourceiterator_movenext(meshes.Get(), &hasNext), meshes.Get(), "listing mesh objects");
    if (!hasNext) break;
    T3mfHandle mesh;
    Check(NMR::lib3mf_resourceiterator_getcurrent(meshes.Get(), mesh.Out()), meshes.Get(), "listing mesh objects");
    TMeshObject object = ReadMeshObject(mesh.Get(), scale);
    // CheckModel refuses a model holding an object without triangles, so keeping one would prevent
    // writing the model out again.
    if (!object.triangles.empty()) model.objects.push_back(std::move(object));
  }
  return model;
}

}  // namespace kelp::detail
