// One tick of the scene's motion, kept apart from the window so that it can
// be checked without one.
#pragma once

// Angle turns by one degree per tick and wraps to 0 instead of reaching 360.
// Z_pos swings between about -25.2 and -3.0: the step flips once Z_pos has
// left the range from -25 to -3 (strictly), and that tick already moves back.
void Animation_step(float& Angle, double& Z_pos, double& Z_step);
