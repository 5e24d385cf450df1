// Model files: writing a TModel to the 3D formats the tool offers and reading
// them back. Files hold float32 positions; every writer replaces its output
// atomically, so the output path holds either the old file or a complete new
// one.
#pragma once

#include "../mesh/Model.hpp"

#include <optional>
#include <stdexcept>
#include <string>

namespace kelp {

enum class TModelFormat { Stl, Obj, Ply, Gltf, Glb, ThreeMf };

// The message names the path and the cause.
class TModelFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// By the file name's extension, case-insensitive: .stl .obj .ply .gltf .glb .3mf.
std::optional<TModelFormat> ModelFormatForPath(const std::string& path);

// "stl, obj, ply, gltf, glb, 3mf", for messages and --help.
std::string ModelFormatExtensions();

// OBJ, PLY and glTF keep a mesh's shading normals; STL stores one normal per
// triangle, and 3MF none.
bool ModelFormatKeepsShadingNormals(TModelFormat format);

// STL and PLY have no objects: the objects are merged into one mesh there.
// glTF is in metres: vertices stay in millimetres under a root node scaled by
// 0.001. A .gltf gets its .bin and an .obj its .mtl beside it, named after it.
// Throws TModelFileError, also for a model without triangles.
void WriteModelFile(const TModel& model, const std::string& path, TModelFormat format);

// One object per named scene node (per mesh object for 3MF), node transforms
// applied, in millimetres; vertices at the same stored position are shared.
// 3MF build-item transforms are not applied. Throws TModelFileError.
TModel ReadModelFile(const std::string& path);

}  // namespace kelp
