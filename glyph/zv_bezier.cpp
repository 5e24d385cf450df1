#include "glyph/zv_bezier.hpp"

#include <cstddef>

namespace {

// Square-and-multiply in this order of products: the flattened points, and
// so the stored triangles, depend on the last bit of every power, which
// std::pow or another product order would round differently.
double Int_power(double base, std::int32_t exponent) {
  double result = 1.0;
  std::uint32_t remaining = static_cast<std::uint32_t>(exponent);
  while (remaining > 0) {
    while ((remaining & 1u) == 0) {
      remaining >>= 1;
      base = base * base;
    }
    --remaining;
    result = result * base;
  }
  return result;
}

// Bernstein sum at parameter t; on the last sample the (1 - t) factors are
// pinned so the curve ends on its last control point's term alone.
double Bernstein_sum(std::int32_t n, const doubarray& values, const doubarray& coef, double t, bool last_sample) {
  double sum = 0;
  for (std::int32_t j = 0; j < n; ++j) {
    const double a = j == 0 ? 1.0 : Int_power(t, j);
    double b;
    if (last_sample)
      b = j == n - 1 ? 1.0 : 0.0;
    else
      b = Int_power(1.0 - t, n - 1 - j);
    sum = coef[j] * values[j] * a * b + sum;
  }
  return sum;
}

}  // namespace

doubarray Binomial_coefficients(std::int32_t n) {
  if (n < 1) return {};
  doubarray result(static_cast<std::size_t>(n));
  for (std::int32_t q = 1; q <= n; ++q) {
    double entry = 1;
    if (1 < q && q < n) {
      for (std::int32_t r = q; r <= n - 1; ++r) entry = entry * r;
      for (std::int32_t d = 1; d <= n - q; ++d) entry = entry / d;
    }
    result[q - 1] = entry;
  }
  return result;
}

void Bezier_curve(std::int32_t n, const doubarray& xs, const doubarray& ys, const doubarray& coef,
                  std::int32_t steps, doubarray& out_x, doubarray& out_y) {
  const auto count = static_cast<std::size_t>(n < 0 ? 0 : n);
  if (steps < 1 || n < 0 || xs.size() < count || ys.size() < count || coef.size() < count) {
    out_x.clear();
    out_y.clear();
    return;
  }
  // Copies first: the outputs may be the very arrays passed as inputs.
  const doubarray x_values = xs, y_values = ys, coefficients = coef;
  const auto samples = static_cast<std::size_t>(steps) + 1;
  out_x.resize(samples);
  out_y.resize(samples);
  const double dt = 1.0 / steps;
  for (std::int32_t k = 0; k <= steps; ++k) {
    const double t = k * dt + 0;
    const bool last_sample = k == steps;
    out_x[k] = Bernstein_sum(n, x_values, coefficients, t, last_sample);
    out_y[k] = Bernstein_sum(n, y_values, coefficients, t, last_sample);
  }
}
