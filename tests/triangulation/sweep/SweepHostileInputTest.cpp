// Hostile input for the sweep: near-coincident points, contours that double
// back or touch themselves, points a rounding apart. Every case is a fault
// once seen, shrunk; the triangles must cover exactly the region the rule
// selects, checked with Clipper.
#include "triangulation/KelpTriangulation.hpp"
#include "checking/TriangulationChecker.hpp"
#include "triangulation/sweep/RingPolygon.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

using Polygons = TKelpTriangulationPolygons;
using Triangles = TKelpTriangulationTriangles;

// The checker rounds every corner to its grid (about 1e-11 of the size), and
// a fused union may lose 1e-9 of its parts' area.
constexpr double RelativeTolerance = 1e-8;

Polygons PointsARoundingApart() {
  return {{{-16.561528269494634, 57.349258988943191},
           {-16.561528269691888, 57.349258988909654},
           {-16.561528269465164, 57.349258988874929},
           {-19.768591171124022, 57.161412931538933},
           {-63.994049477661754, 66.711839786919271},
           {-56.819692609212552, 14.430018283041926}}};
}

Polygons NearCoincidentTripleInAStar() {
  return {{{-420, 460},
           {-350, 500},
           {-400, 400},
           {-390, 480},
           {-379.9662068552, 475.7478199221},
           {-379.966206918, 475.7478199225},
           {-379.9662068553, 475.7478199228},
           {-400, 500}}};
}

struct HostileCase {
  const char* name;
  Polygons input;
  TFillRule rule;
  std::int32_t firstMode;
  std::int32_t lastMode;
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class SweepHostileInput : public testing::TestWithParam<std::tuple<HostileCase, std::int32_t>> {};

TEST_P(SweepHostileInput, TrianglesCoverExactlyTheSelectedRegion) {
  const auto& [c, mode] = GetParam();
  if (mode < c.firstMode || mode > c.lastMode) GTEST_SKIP() << "mode not in the case";
  Triangles out;
  const bool result = TriangulateSweep(out, c.rule, mode, c.input);
  const auto check = kelp::checking::CheckTriangulationByUpwardWinding(c.input, c.rule, out);
  const double scale = check.regionArea > 0 ? check.regionArea : 1.0;
  EXPECT_LE(check.missedArea, RelativeTolerance * scale) << check.Describe();
  EXPECT_LE(check.spilledArea, RelativeTolerance * scale) << check.Describe();
  EXPECT_LE(check.overlapArea, RelativeTolerance * scale) << check.Describe();
  EXPECT_EQ(check.clockwiseTriangles, 0) << check.Describe();
  if (check.regionArea > RelativeTolerance) {
    EXPECT_TRUE(result) << check.Describe();
  }
}

const HostileCase Cases[] = {
    // A contour through (100, 60) twice was cut as one simple polygon.
    {"ModeFourContourThroughOnePointTwice", {{{0, 4}, {100, 60}, {0, 0}, {100, 60}, {0, 10}}}, 0, 0, 4},
    // A spike out and back along itself has no inside; cut as one polygon
    // it came out as 13.11 units of area.
    {"ModeFourSpikeDoublingBack", {{{14.9, -10.9}, {8.5, 76.5}, {14.9, -10.9}, {14.6, -10.9}}}, 0, 0, 4},
    {"ModeFourTriangleTwiceOverItsEdge", {{{0, 0}, {70, 50}, {0, 0}, {70, 50}, {70, 40}, {0, 0}, {70, 50}}}, 0, 0, 4},
    // Three clusters of points 2e-8 apart: the ear clipping of the contour
    // found no ear beside them and gave up after 24.1 of 2023.1.
    {"ModeFourClustersOfNearCoincidentPoints",
     {{{-30.658049018, 85.677748929},
       {-30.658049036, 85.677748924},
       {-30.658049019, 85.677748947},
       {11.615359614, 79.809051195},
       {11.615359639, 79.809051224},
       {11.615359584, 79.809051216},
       {17.74203446, 95.646842457},
       {19.651179624, 92.699662736},
       {96.128835921, 12.138417522}}},
     1, 0, 4},
    // Two points 4e-9 apart: the ear clipping of the fused polygon gave up,
    // 3% of the region missing.
    {"FusedPolygonBesidePointsNearlyTogether",
     {{{-16, 80}, {19.96440763, 51.86692506}, {-40, 80}, {19.964407626, 51.86692506}, {52, 52}, {-60, 60}, {20, 70},
       {60, -10}}},
     1, 0, 4},
    // Two triangles whose shared edge differs by 1e-9 of the size: the fused
    // polygon dropped a wedge of 1.5e-9 of the region.
    {"SliverBetweenTwoTrianglesKeepsItsCorner",
     {
    {{40, 40}, {64, -16}, {5.792e-08, 16}},
    {{0, 0}, {64.000000056, -15.9999999988}, {5.792e-08, 16}},
     },
     0, 3, 4},
    // At 1e-6 of a unit the absolute tolerances merged distinct points, and
    // triangles overlapped and spilled by a fifth of the region.
    {"GridAtAMillionthOfAUnit",
     {
    {{4e-07, 1e-06}, {2e-07, 0}, {8e-07, 4e-07}, {0, 2e-07}},
     },
     0, 0, 4},
    // At 1e-6 of a unit a region of three triangles was dropped whole.
    {"HolesAtAMillionthOfAUnit",
     {
    {{0, 3e-06}, {3e-06, 0}, {3e-06, 6e-06}},
    {{1.6e-06, 2.4e-06}, {3e-06, 2.6e-06}, {2e-06, 2e-06}},
    {{2e-06, 2.6e-06}, {2.98e-06, 2.55e-06}, {2.48e-06, 2.55e-06}},
     },
     2, 0, 4},
    // A glyph nest scaled by about 2^35 and moved: rounded crossing points
    // kept making new crossings, minutes per call.
    {"NearlyCoincidentNestFarAndLarge",
     {
    {{-291306384005.23627, 3600175219.7091174}, {-291306383671.8489, 3600175268.2163835}, {-278513153172.74255, 4025002327.2381687}, {-265243981534.66986, -71069423.25810836}, {-256688053838.28104, -6028308960.664587}, {-247676930003.4583, -15928223173.743723}, {-241626822984.9083, -33443807076.883877}, {-243782501175.6384, -53387245222.54451}, {-249709310482.35117, -59402913544.84975}, {-260471664280.69635, -76593595046.94914}, {-275805613164.8048, -80995551535.26271}, {-291846546469.51886, -82537330444.27837}},
    {{-300803285831.5635, -32862860468.724564}, {-301149935853.5822, -38020906903.00717}, {-300867515853.1925, -40389296544.034805}, {-299926289411.4826, -47067086816.70459}, {-295146676009.2463, -52784193062.69748}, {-289891010810.2538, -55483240630.083885}, {-287056631222.50415, -58029831140.209946}, {-283784070226.4672, -59027997093.40123}, {-278488407269.34656, -58115224815.67018}, {-272455845341.0008, -55037870665.359215}, {-267434991425.97018, -51158685271.00547}, {-263590682662.93005, -45355072754.5246}, {-261432907668.32678, -41933520223.34698}, {-261462372394.591, -37307964475.20994}, {-263510558480.56955, -30904533429.02231}, {-267237561227.51642, -24952949496.5287}, {-270687591946.1148, -23291058040.469566}, {-273943876831.56598, -20786912199.99255}, {-279057716598.3552, -20126423827.02166}, {-279057716605.2405, -20126423829.78922}, {-279057716668.15, -20126423784.10795}, {-283526558552.3251, -19664218809.960445}, {-288114759728.4785, -20574339890.567757}, {-288114759722.80023, -20574339894.612213}, {-293751263398.2298, -22583101717.990158}, {-297587691951.94073, -27767919404.88684}},
    {{-289690569224.0382, -39126494535.947876}, {-289465524506.36584, -37371437725.836006}, {-288489034966.24347, -34668451386.780914}, {-288202277027.1882, -33541880668.286507}, {-285207041340.1592, -31582666346.644093}, {-282933657510.5105, -30467928722.422897}, {-280039451497.1418, -30734473571.61348}, {-279303484286.23456, -31094532868.16096}, {-277226341993.0624, -32069160152.751682}, {-275512994427.3489, -34046194539.11791}, {-273960994392.75964, -36923150622.848595}, {-274103071984.63937, -39599258647.72651}, {-275218045436.674, -42022798168.49177}, {-276453276810.1817, -43843931122.4296}, {-278617506317.1589, -45328671395.99882}, {-278617506310.5759, -45328671391.10725}, {-278617506373.2642, -45328671342.3969}, {-281985388390.6489, -45878768131.9913}, {-283303693517.1663, -45801482617.99986}, {-283303692821.37744, -45801482550.91529}, {-285868480146.0536, -45393161107.017525}, {-287054790569.74927, -43962494446.63837}, {-289263911961.28143, -41160750987.9575}},
    {{67641906571.23155, 111118234532.01071}, {28409208245.73824, 56346572261.13093}, {21744289909.271595, 20818163448.226486}, {39675954253.47511, -55384089439.72607}, {52143113600.55153, -113970285271.84996}, {52143113569.97928, -113970285278.36636}, {96598933277.98552, -147809426899.4174}, {149411333020.59363, -181530395569.20038}, {172504678840.623, -195142622657.03705}, {235205370091.9386, -188228831967.3829}, {235205370162.14322, -188228832778.91434}, {301625970042.52344, -183842028563.756}, {361520328243.1617, -143912157370.52023}, {380295537638.0205, -118493160747.52408}, {412811002568.01935, -71388433133.01012}, {416738089276.708, -24929808021.249233}, {417980512226.5572, 26399040818.34692}, {394566370278.2381, 99795904425.79408}, {341410754574.2428, 144355509191.34494}, {301116460704.86, 180037971201.6247}, {252563176233.4021, 190884724498.01196}, {232400658924.53696, 201769947983.7028}, {152594405917.53772, 189727814968.31622}, {85411541743.34319, 131162041564.932}},
    {{291306664059.7616, -10865091992.418657}, {278982092546.7733, -4084249484.941866}, {278982091816.6175, -4084249488.347563}, {265202556363.61536, 10912035989.244612}, {263094817095.63544, 49860794405.26532}, {263094817302.3675, 49860794066.57377}, {263094816890.21002, 49860794219.30451}, {267155055237.75235, 62398207097.487366}, {299924692287.2761, 73908151024.21086}, {320964909262.9757, 69716228558.58554}, {339537963028.698, 35478641962.565414}, {337648117116.9448, 13857511534.270002}, {326597428335.64923, -2889878197.9451923}},
    {{292724887931.6082, 17374906840.320694}, {302440150787.4401, 15105631634.829407}, {302440150742.4853, 15105631589.632263}, {314366004515.48627, 23858335661.34132}, {304761689776.9939, 16809471377.268831}, {314366004515.48627, 23858335661.34132}, {314366004507.37506, 23858335588.371395}, {315559350364.2082, 29829086059.82486}, {312075415927.7843, 41510687136.25012}, {303995399006.3159, 46766332298.26193}, {289575776159.1521, 42609960551.62508}, {285554401514.8145, 38024740371.512726}, {285025190069.18506, 28961410594.459858}},
    {{204701932023.4358, -2672129116.584566}, {210610433861.62708, -31949720800.217983}, {210008309702.41553, -41762556096.65676}, {207656606116.03625, -57555278520.2022}, {195762311742.4007, -69990128474.4362}, {195762311754.63123, -69990128470.85866}, {178283113879.3963, -84208336588.78607}, {156429511557.26987, -96469150071.56302}, {139279347339.24622, -93011310319.252}, {139279347408.36554, -93011309827.97311}, {139279347333.1224, -93011310245.02686}, {121819851311.96428, -90034628544.09}, {106183559396.81723, -81529475575.16385}, {100342828268.21568, -72270458457.1559}, {87204422295.34085, -54738744834.59897}, {80888041041.86955, -31494061069.373535}, {86364276548.22572, -10147550551.507162}, {90290294308.27635, 3210875091.9445934}, {106986801102.82317, 18299191608.612064}, {125337957844.55814, 25630610106.866962}, {150469377999.77783, 34974832638.28587}, {157318351761.6562, 28166510397.48508}, {175188633929.21304, 22438467123.557255}, {197284635685.3686, 9559811206.666227}},
    {{149053919518.6542, -50483855567.8272}, {133914498337.94206, -39981237831.223656}, {121195904543.1041, -45740118055.651985}, {121195903958.90204, -45740117427.19882}, {121195904540.53575, -45740117939.94621}, {117585514039.56058, -58520668472.57141}, {117585513986.72453, -58520668470.743164}, {117585514046.99106, -58520668475.34742}, {122468008931.31999, -66653921448.81527}, {142057567957.91525, -69147768102.08897}, {149194170721.54825, -60492399936.35513}},
     },
     0, 0, 4},
    // Three points a rounding apart whose heights chain: the edge order took
    // neighbours for one height and the outer two for two, the scanlines
    // kept all three, and the band above was filled with the wrong winding
    // (all of it spilled under one rule, missed under the other).
    {"HeightsChainingWithinTheTolerancePositive", PointsARoundingApart(), 2, 0, 4},
    {"HeightsChainingWithinTheToleranceNegative", PointsARoundingApart(), 3, 0, 4},
    // Three points 6e-8 apart in a star, two of them a rounding apart with
    // chaining heights: a band filled twice, 1.06 of 1941 spilled.
    {"StarPointsChainingWithinTheToleranceEvenOdd", NearCoincidentTripleInAStar(), 0, 0, 4},
    {"StarPointsChainingWithinTheToleranceNonZero", NearCoincidentTripleInAStar(), 1, 0, 4},
    // A spike between two points 6e-8 apart turns the fused polygon's
    // corner back within a turn of area below 1e-16: read as straight, the
    // polygon counted as convex and its fan overlapped by 13.8 of 1886.
    {"FusedPolygonTurningBackBetweenNearPoints",
     {
    {{0, 26}, {50, 0}, {80, 60}},
    {{40, 40}, {22, 23}, {21.430860204, 22.960169044}, {35.5, 19.5}, {21.430860263, 22.960169043}},
    {{49.82, 28.04}, {49.819881, 28.040064}, {52, 26}},
     },
     1, 0, 4},
    // A spike between two points 6e-9 apart leaves the fused polygon a band
    // 1e-9 high along 30 units; the ear clipping's tolerances refused every
    // ear beside it and its fallback cut across it, 6.9 of 618 covered twice.
    {"FusedPolygonAlongASliverBand",
     {
    {{40, 20}, {10, -4}, {20, -20}, {-10, -5}, {-20, 20}, {1.328182638, 2.58475054}, {-28.60454211, 1.631100025}, {1.328182632, 2.584750542}},
     },
     1, 0, 4},
    {"FusedPolygonBesideASpikeFarFromTheOrigin",
     {
    {{9421.5, 5361.5}, {9500, 5500}, {9422.7379468001, 5357.719529208485}, {9380, 5310}, {9422.737946800115, 5357.719529208445}},
     },
     0, 0, 4},
    {"SpikeBetweenPointsARoundingApart",
     {
    {{60, 70}, {65.9517872004, 55.87811683395}, {120, 0}, {65.9517872005, 55.87811683375}},
     },
     0, 0, 4},
    // Two contours' points 3e-11 apart (2.5 tolerances) at one height: the
    // edges from them cross straight above, within the tolerance of one's
    // end, so the crossing was dropped and the band between them filled in
    // the wrong order, 0.67 of 138 spilled and covered twice.
    {"EdgesCrossingJustAboveTheirEnds",
     {
    {{12.2, 87.5}, {12.12253474884, 83.53174392905}, {0, 0}},
    {{12.12253474881, 83.53174392905}, {15, 84}, {0, 0}},
     },
     0, 0, 4},
    {"TrianglesAlmostSharingACornerPositive",
     {
    {{-11000, 750}, {-11000, 685}, {-11068.772814919, 682.673518720083}},
    {{-11068.7728149189, 682.673518720083}, {-11000, 750}, {-11070, 682.5}},
     },
     2, 0, 4},
    {"TrianglesAlmostSharingACornerNegative",
     {
    {{-11000, 750}, {-11000, 685}, {-11068.772814919, 682.673518720083}},
    {{-11068.7728149189, 682.673518720083}, {-11000, 750}, {-11070, 682.5}},
     },
     3, 0, 4},
    // Far from the origin: a crossing within the tolerance of an end, the
    // other edge passing that end's height 1e-9 off it.
    {"CrossingNearAnEndFarFromTheOrigin",
     {
    {{-519296.54, -222658.54}, {-519298.1137040252, -222650.0329407224}, {-519276.0407976514, -222639.92930864048}, {-519290.0296204289, -222646.3325396518}, {-519276.04, -222639.93}, {-519270, -222620}},
    {{-519290, -222660}, {-519340, -222640}, {-519260, -222610}},
     },
     0, 0, 4},
    // Grid contours that touch themselves: mode 4 fills them by winding,
    // which under the negative rule of these clockwise loops is nothing.
    {"ModeFourRepeatedPointNegative", {{{30, 100}, {30, 30}, {0, 0}, {0, 0}}}, 3, 0, 4},
    {"ModeFourPointPassedTwiceNegative", {{{0, 100}, {40, 0}, {0, 60}, {100, 40}, {40, 0}}}, 3, 0, 4},
};

INSTANTIATE_TEST_SUITE_P(Cases, SweepHostileInput, testing::Combine(testing::ValuesIn(Cases), testing::Range(0, 5)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_Mode" +
                                  std::to_string(std::get<1>(info.param));
                         });

struct TouchCase {
  const char* name;
  TKelpTriangulationPolygon contour;
  bool touches;
};

void PrintTo(const TouchCase& c, std::ostream* out) { *out << c.name; }

class TouchesItself : public testing::TestWithParam<TouchCase> {};

TEST_P(TouchesItself, FindsEveryPlaceTheContourMeetsItself) {
  EXPECT_EQ(kelp::sweep::TouchesItself(GetParam().contour), GetParam().touches);
}

INSTANTIATE_TEST_SUITE_P(
    Contours, TouchesItself,
    testing::Values(TouchCase{"Square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, false},
                    TouchCase{"ThroughOnePointTwice", {{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1}}, true},
                    TouchCase{"PointsARoundingApart", {{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1 + 1e-15}}, true},
                    TouchCase{"CornerOnAnotherEdge", {{0, 0}, {4, 0}, {4, 2}, {2, 0}, {0, 2}}, true},
                    TouchCase{"DoublingBackAlongItself", {{0, 0}, {2, 0}, {1, 0}, {1, 1}}, true},
                    TouchCase{"CornerJustOffAnotherEdge", {{0, 0}, {4, 0}, {4, 2}, {2, 1e-6}, {0, 2}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
