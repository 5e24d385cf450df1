// A TGl_functions table whose entries record their calls instead of drawing,
// so the font and the scene can be checked without a context.
#pragma once

#include "font/Gl_functions.hpp"

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace kelp::testing {

struct TGl_call {
  std::string Name;
  std::vector<double> Args;  // single-precision arguments widened exactly

  bool operator==(const TGl_call&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const TGl_call& Call);

// The call a single-precision GL function records for exact arguments:
// each rounded to float. Out of line, because g++ 12's SLP vectoriser
// drops a double -> float -> double round trip written inline at -O2.
TGl_call Single_call(std::string Name, std::initializer_list<double> Exact);

// Records into itself while it lives; one recorder at a time.
class TGl_recorder {
 public:
  // glGenLists hands out names from First_list on.
  explicit TGl_recorder(GLuint First_list = 1000);
  ~TGl_recorder();
  TGl_recorder(const TGl_recorder&) = delete;
  TGl_recorder& operator=(const TGl_recorder&) = delete;

  const TGl_functions& Table() const;
  std::vector<std::string> Names() const;

  std::vector<TGl_call> Calls;
  GLuint Next_list;
};

}  // namespace kelp::testing
