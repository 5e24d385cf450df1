// Sampling of Bezier curves of any degree in Bernstein form.
#pragma once

#include <cstdint>
#include <vector>

using doubarray = std::vector<double>;

// Entry j is C(n - 1, j); empty for n < 1.
doubarray Binomial_coefficients(std::int32_t n);

// steps + 1 samples of the curve through the n control points (xs, ys) at
// equally spaced parameters 0..1. The inputs are copied first, so an output
// may be one of the inputs. Steps below 1, a negative n or inputs shorter
// than n leave both outputs empty.
void Bezier_curve(std::int32_t n, const doubarray& xs, const doubarray& ys, const doubarray& coef,
                  std::int32_t steps, doubarray& out_x, doubarray& out_y);
