/*
 * Moves the scene on by one tick, in place, through the caller's variables.
 */
#include "app/Animation.hpp"

void Animation_step(float& Angle, double& Z_pos, double& Z_step) {
  Angle = Angle + 1.0f;
  if (Angle >= 360.0f) Angle = 0.0f;
  if (Z_pos < -25.0 || Z_pos > -3.0) Z_step = -Z_step;
  Z_pos = Z_pos + Z_step;
}
