/*
 * Pins down how Animation_step changes an angle and a depth that the caller owns. The table checks
 * single ticks, with both depth limits and the wrap at 360; the two later tests feed each result
 * into the next tick to see that long runs stay in range.
 */
#include "app/Animation.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TStepCase {
  const char* Name;
  float Angle;
  double Z_pos;
  double Z_step;
  float Expected_angle;
  double Expected_z_pos;
  double Expected_z_step;
};

class AnimationStep : public testing::TestWithParam<TStepCase> {};

TEST_P(AnimationStep, AdvancesAngleAndDepth) {
  const TStepCase& Case = GetParam();
  float Angle = Case.Angle;
  double Z_pos = Case.Z_pos;
  double Z_step = Case.Z_step;
  Animation_step(Angle, Z_pos, Z_step);
  // Angles are whole numbers a float holds exactly, and the step only changes sign, so both
  // compare exactly; depth is a rounded sum and gets a tolerance.
  EXPECT_EQ(Angle, Case.Expected_angle);
  EXPECT_DOUBLE_EQ(Z_pos, Case.Expected_z_pos);
  EXPECT_EQ(Z_step, Case.Expected_z_step);
}

// The limits are strict: exactly -25 or -3 keeps the step.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimationStep,
    testing::Values(TStepCase{"FirstTick", 0, -3.0, 0.2, 1, -2.8, 0.2},
                    TStepCase{"SecondTickTurnsBack", 1, -2.8, 0.2, 2, -3.0, -0.2},
                    TStepCase{"UpperLimitKeepsStep", 5, -3.0, 0.2, 6, -2.8, 0.2},
                    TStepCase{"LowerLimitKeepsStep", 5, -25.0, -0.2, 6, -25.2, -0.2},
                    TStepCase{"BelowLowerLimitTurnsBack", 5, -25.2, -0.2, 6, -25.0, 0.2},
                    TStepCase{"AngleWrapsInsteadOfReaching360", 359, -10, -0.2, 0, -10.2, -0.2},
                    TStepCase{"AngleAbove360Wraps", 400, -10, 0.2, 0, -9.8, 0.2}),
    [](const testing::TestParamInfo<TStepCase>& Info) { return std::string(Info.param.Name); });

struct TTick {
  float Angle;
  double Z_pos;
  double Z_step;
};

// Entry i is the state after tick i + 1; the starting state is not stored.
std::vector<TTick> Run_from_start(int Ticks) {
  float Angle = 0;
  double Z_pos = -3.0;
  double Z_step = 0.2;
  std::vector<TTick> States;
  for (int i = 0; i < Ticks; ++i) {
    Animation_step(Angle, Z_pos, Z_step);
    States.push_back({Angle, Z_pos, Z_step});
  }
  return States;
}

TEST(Animation, AngleRunsOneToThreeFiftyNineThenZero) {
  const auto States = Run_from_start(1000);
  for (std::size_t i = 0; i < States.size(); ++i) {
    EXPECT_EQ(States[i].Angle, float((i + 1) % 360)) << "tick " << i + 1;
  }
}

// The first flip at the bottom comes in the 114th tick, from about -25.2,
// and that tick already moves up; depth then swings within the range.
TEST(Animation, DepthSwingsBetweenMinus25Point2AndMinus3) {
  const auto States = Run_from_start(2000);
  std::size_t First_upward = 0;
  // Starts at the third tick, because the step is still upward in the first.
  for (std::size_t i = 2; i < States.size(); ++i) {
    if (States[i].Z_step > 0) {
      First_upward = i + 1;
      break;
    }
  }
  EXPECT_EQ(First_upward, 114u);
  EXPECT_LT(States[First_upward - 2].Z_pos, -25.0);
  // Both bounds lie one step past the limits, since the turn comes in the tick after a limit is
  // crossed; 1e-9 allows for accumulated rounding.
  for (const TTick& State : States) {
    EXPECT_GE(State.Z_pos, -25.2 - 1e-9);
    EXPECT_LE(State.Z_pos, -2.8 + 1e-9);
  }
}

}  // namespace
