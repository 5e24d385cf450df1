/*
 * Checks a model, hands it to the back end for its format and reports failures as TModelFileError.
 * On writing, CheckModel runs first, then a back end fills the temporary path of a TAtomicOutput,
 * and only its Commit moves the result into place. On reading, the file name's extension selects
 * the back end and the scale that brings coordinates to millimetres. Back ends throw TFileCause
 * with the bare cause, and WriteModelFile and ReadModelFile put the path in front of it.
 */
#include "io/ModelFile.hpp"

#include "io/AtomicOutput.hpp"
#include "io/ModelFileDetail.hpp"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>
#include <utility>

namespace kelp {

namespace {

// ModelFormatForPath lowers a path's extension and strips its dot before comparing, so an entry
// must be lower case without a dot. The order here is the order in which messages list the
// formats.
constexpr std::array<std::pair<const char*, TModelFormat>, 6> kExtensions{{
    {"stl", TModelFormat::Stl},
    {"obj", TModelFormat::Obj},
    {"ply", TModelFormat::Ply},
    {"gltf", TModelFormat::Gltf},
    {"glb", TModelFormat::Glb},
    {"3mf", TModelFormat::ThreeMf},
}};

// Assimp counts in unsigned int and PLY indices are signed 32-bit; STL and
// OBJ are written unindexed, three vertices per triangle.
constexpr std::size_t kMaxElements = 0x7fffffff;

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

// Establishes what the back ends rely on without testing again. It throws at the first fault
// found, naming the object and, for a vertex or triangle, its zero-based index.
void CheckModel(const TModel& model) {
  if (model.objects.empty()) throw detail::TFileCause("the model has no objects");
  std::size_t vertexCount = 0;
  std::size_t triangleCount = 0;
  for (const TMeshObject& object : model.objects) {
    if (object.triangles.empty()) throw detail::TFileCause("object " + Quoted(object.name) + " has no triangles");
    vertexCount += object.vertices.size();
    triangleCount += object.triangles.size();
    // Dividing the limit keeps the test free of overflow: 0x7fffffff / 3 is 715827882 triangles,
    // whose 2147483646 unindexed corners still fit a signed 32-bit index.
    if (vertexCount > kMaxElements || triangleCount > kMaxElements / 3) {
      throw detail::TFileCause("the model is too large for a model file");
    }
    for (std::size_t v = 0; v < object.vertices.size(); ++v) {
      for (const double coordinate : object.vertices[v]) {
        // The cast comes first because files hold float32: 1e39 is a finite double but lies beyond
        // the largest float, about 3.4e38, so it is refused along with NaN.
        if (!std::isfinite(static_cast<float>(coordinate))) {
          throw detail::TFileCause("object " + Quoted(object.name) + " vertex " + std::to_string(v) +
                                   " is not a finite float32 position");
        }
      }
    }
    // An empty list means the object carries no normals. Otherwise there must be one per triangle
    // corner, 36 for 12 triangles.
    if (!object.cornerNormals.empty()) {
      if (object.cornerNormals.size() != 3 * object.triangles.size())
        throw detail::TFileCause("object " + Quoted(object.name) + " has " +
                                 std::to_string(object.cornerNormals.size()) + " corner normals for " +
                                 std::to_string(object.triangles.size()) + " triangles");
      for (const TMeshNormal& normal : object.cornerNormals)
        for (const double coordinate : normal)
          if (!std::isfinite(static_cast<float>(coordinate)))
            throw detail::TFileCause("object " + Quoted(object.name) + " has a normal that is not finite");
    }
    for (std::size_t t = 0; t < object.triangles.size(); ++t) {
      const TMeshTriangle& triangle = object.triangles[t];
      // No closed solid needs such a triangle, and 3MF forbids it.
      if (triangle[0] == triangle[1] || triangle[1] == triangle[2] || triangle[0] == triangle[2]) {
        throw detail::TFileCause("object " + Quoted(object.name) + " triangle " + std::to_string(t) +
                                 " repeats a vertex");
      }
      for (const std::uint32_t index : triangle) {
        if (index >= object.vertices.size()) {
          throw detail::TFileCause("object " + Quoted(object.name) + " triangle " + std::to_string(t) +
                                   " refers to vertex " + std::to_string(index) + " of " +
                                   std::to_string(object.vertices.size()));
        }
      }
    }
  }
}

}  // namespace

namespace detail {

// Replaces byte for byte, so "a\nb" becomes "a_b" and the length stays. The unsigned cast matters:
// where char is signed, the bytes of UTF-8 letters would be negative, compare below 0x20 and be
// lost.
std::string FileObjectName(const std::string& name) {
  std::string clean = name;
  for (char& c : clean) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) c = '_';
  }
  return clean;
}

}  // namespace detail

// Only the last extension counts, so "lid.old.STL" is Stl. A name such as ".stl" has no extension
// for std::filesystem and gives nullopt; "lid." leaves an empty string that matches no entry.
std::optional<TModelFormat> ModelFormatForPath(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  if (extension.empty()) return std::nullopt;
  extension.erase(0, 1);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& [name, format] : kExtensions) {
    if (extension == name) return format;
  }
  return std::nullopt;
}

std::string ModelFormatExtensions() {
  std::string list;
  for (const auto& [name, format] : kExtensions) {
    if (!list.empty()) list += ", ";
    list += name;
  }
  return list;
}

// Formats are excluded by name, so a new enumerator counts as keeping normals unless it is added
// here.
bool ModelFormatKeepsShadingNormals(TModelFormat format) {
  return format != TModelFormat::Stl && format != TModelFormat::ThreeMf;
}

// The format argument decides what is written; the extension of path is not consulted. The model
// is checked before the temporary directory is made, and when a back end throws, the destructor of
// output removes that directory before a handler runs.
void WriteModelFile(const TModel& model, const std::string& path, TModelFormat format) {
  try {
    CheckModel(model);
    detail::TAtomicOutput output(path);
    if (format == TModelFormat::ThreeMf) {
      detail::WriteThreeMfFile(model, output.TempPath());
    } else {
      detail::WriteAssimpFile(model, output.TempPath(), format);
    }
    output.Commit();
  } catch (const TModelFileError&) {
    // TAtomicOutput already puts the path in its message; the std::exception handler below would
    // add the prefix a second time.
    throw;
  } catch (const std::bad_alloc&) {
    throw TModelFileError("cannot write " + path + ": out of memory");
  } catch (const std::exception& error) {
    throw TModelFileError("cannot write " + path + ": " + error.what());
  }
}

TModel ReadModelFile(const std::string& path) {
  try {
    const std::optional<TModelFormat> format = ModelFormatForPath(path);
    if (!format) throw detail::TFileCause("unknown model format, expected one of " + ModelFormatExtensions());
    // The importers report a missing file vaguely or not at all.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) throw detail::TFileCause(std::strerror(errno));
    if (S_ISDIR(info.st_mode)) throw detail::TFileCause(std::strerror(EISDIR));
    switch (*format) {
      case TModelFormat::ThreeMf:
        return detail::ReadThreeMfFile(path);
      // The factor turns metres into millimetres: a vertex at 50 under a root node scaled by 0.001
      // stands at 0.05 m and is read back as 50.
      case TModelFormat::Gltf:
      case TModelFormat::Glb:
        // glTF scenes are in metres.
        return detail::ReadAssimpFile(path, 1000.0);
      default:
        return detail::ReadAssimpFile(path, 1.0);
    }
  } catch (const std::bad_alloc&) {
    throw TModelFileError("cannot read " + path + ": out of memory");
  } catch (const std::exception& error) {
    // A TModelFileError would land here too and get a second prefix, so the readers must throw the
    // bare cause.
    throw TModelFileError("cannot read " + path + ": " + error.what());
  }
}

}  // namespace kelp
