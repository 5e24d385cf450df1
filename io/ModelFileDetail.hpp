// Shared between the format back ends; not part of the public interface.
#pragma once

#include "io/ModelFile.hpp"

#include <stdexcept>
#include <string>

namespace kelp::detail {

// The cause alone; the public functions add the path.
class TFileCause : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Control characters would break OBJ lines and are not allowed in 3MF's XML.
std::string FileObjectName(const std::string& name);

// Each writes the file at path (inside the temporary directory); the model
// is already checked: objects with triangles, indices in range and distinct,
// finite float positions, counts that fit 32-bit signed indices even when
// unindexed.
void WriteAssimpFile(const TModel& model, const std::string& path, TModelFormat format);
void WriteThreeMfFile(const TModel& model, const std::string& path);

TModel ReadAssimpFile(const std::string& path, double toMillimetres);
TModel ReadThreeMfFile(const std::string& path);

}  // namespace kelp::detail
