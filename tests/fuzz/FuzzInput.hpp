// Turns fuzzer bytes into structured input: small integers most of the time,
// with raw doubles, NaN, infinities, huge and tiny values, and repeats mixed
// in, so that crossings, duplicates and degenerate shapes come up often.
#pragma once

#include "triangulation/KelpTriangulation.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kelp::fuzz {

class TFuzzInput {
 public:
  TFuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return position_ >= size_; }

  std::uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }

  std::int32_t Int32() {
    std::uint32_t value = 0;
    for (int k = 0; k < 4; ++k) value = (value << 8) | Byte();
    return static_cast<std::int32_t>(value);
  }

  double Coordinate() {
    const std::uint8_t selector = Byte();
    double value = previous_;
    if (selector < 200) {
      value = static_cast<double>(static_cast<int>(selector) - 100);
    } else if (selector < 240) {
      std::uint64_t bits = 0;
      for (int k = 0; k < 8; ++k) bits = (bits << 8) | Byte();
      std::memcpy(&value, &bits, sizeof value);
    } else if (selector < 244) {
      value = (static_cast<int>(Byte()) - 128) * 0.001;
    } else {
      switch (selector) {
        case 244: value = std::numeric_limits<double>::quiet_NaN(); break;
        case 245: value = std::numeric_limits<double>::infinity(); break;
        case 246: value = -std::numeric_limits<double>::infinity(); break;
        case 247: value = 1e300; break;
        case 248: value = -1e15; break;
        case 249: value = 1e-300; break;
        case 250: value = 4.6e14; break;
        default: break;  // repeat the previous coordinate
      }
    }
    previous_ = value;
    return value;
  }

  // Up to 6 contours of up to 24 points each.
  TKelpTriangulationPolygons Contours() {
    TKelpTriangulationPolygons contours(Byte() % 7);
    for (auto& contour : contours) {
      contour.resize(Byte() % 25);
      for (auto& point : contour) point = {Coordinate(), Coordinate()};
    }
    return contours;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
  double previous_ = 0;
};

}  // namespace kelp::fuzz
