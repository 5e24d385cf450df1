// The real program on the display the test runs under: it is started from
// another directory, so it must find FreeSans.ttf beside itself.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include <array>
#include <cstdlib>
#include <string>

namespace {

constexpr int Wait_ms = 60000;
// No window manager runs on the test display, so the window sits where its
// layout puts it.
const QRect Window_on_screen(378, 121, 1193, 669);

struct TExpected_colour {
  const char* Name;
  int r, g, b;
  int Minimum_pixels;
};

// Lighting is off: every pixel of a line has the line's colour, 0..1 scaled
// to 0..255 (a half rounds either way).
const std::array<TExpected_colour, 6> Scene_colours{{
    {"background (0, 0, 0.3)", 0, 0, 77, 100000},
    {"clock (0.8, 0.8, 1)", 204, 204, 255, 20},
    {"Greek (1, 0, 0)", 255, 0, 0, 20},
    {"alphabet (1, 1, 0)", 255, 255, 0, 20},
    {"umlauts (0.7, 0.7, 0)", 178, 178, 0, 20},
    {"Bla (1, 0, 1)", 255, 0, 255, 20},
}};

std::array<int, 6> Count_scene_colours(const QImage& Image) {
  std::array<int, 6> Counts{};
  for (int y = 0; y < Image.height(); ++y) {
    for (int x = 0; x < Image.width(); ++x) {
      const QRgb Pixel = Image.pixel(x, y);
      for (std::size_t k = 0; k < Scene_colours.size(); ++k) {
        const TExpected_colour& C = Scene_colours[k];
        Counts[k] += std::abs(qRed(Pixel) - C.r) <= 1 && std::abs(qGreen(Pixel) - C.g) <= 1 &&
                     std::abs(qBlue(Pixel) - C.b) <= 1;
      }
    }
  }
  return Counts;
}

bool All_present(const std::array<int, 6>& Counts) {
  for (std::size_t k = 0; k < Counts.size(); ++k) {
    if (Counts[k] < Scene_colours[k].Minimum_pixels) return false;
  }
  return true;
}

class TRunning_program {
 public:
  explicit TRunning_program(const QProcessEnvironment& Environment = QProcessEnvironment::systemEnvironment()) {
    Process.setProcessEnvironment(Environment);
    Process.setWorkingDirectory("/");
    Process.start(KELP_PROGRAM, {});
  }
  ~TRunning_program() {
    if (Process.state() == QProcess::NotRunning) return;
    Process.terminate();
    if (!Process.waitForFinished(10000)) Process.kill();
    Process.waitForFinished(10000);
  }
  QProcess Process;
};

// Lines turn edge-on now and then, so frames are grabbed until one shows
// every colour at once.
TEST(Program, ShowsTheFiveColouredLinesOnTheBackground) {
  TRunning_program Program;
  ASSERT_TRUE(Program.Process.waitForStarted(Wait_ms));
  QScreen* Screen = QGuiApplication::primaryScreen();
  ASSERT_NE(Screen, nullptr);

  std::array<int, 6> Counts{};
  const QDeadlineTimer Deadline(Wait_ms);
  while (!Deadline.hasExpired() && Program.Process.state() == QProcess::Running) {
    QThread::msleep(300);
    const QImage Frame = Screen->grabWindow(0, Window_on_screen.x(), Window_on_screen.y(), Window_on_screen.width(),
                                            Window_on_screen.height())
                             .toImage();
    Counts = Count_scene_colours(Frame);
    if (All_present(Counts)) break;
  }
  EXPECT_EQ(Program.Process.state(), QProcess::Running) << Program.Process.readAllStandardError().toStdString();
  for (std::size_t k = 0; k < Counts.size(); ++k) {
    EXPECT_GE(Counts[k], Scene_colours[k].Minimum_pixels) << Scene_colours[k].Name;
  }
}

struct TNo_drawing_case {
  const char* Name;
  std::vector<std::pair<QString, QString>> Set;
  std::vector<QString> Unset;
  const char* Message;
};

class ProgramWithoutDrawing : public testing::TestWithParam<TNo_drawing_case> {};

// A clear message and exit code 1, never a crash.
TEST_P(ProgramWithoutDrawing, ExitsWithAMessage) {
  QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
  for (const auto& [Name, Value] : GetParam().Set) Environment.insert(Name, Value);
  for (const QString& Name : GetParam().Unset) Environment.remove(Name);
  TRunning_program Program(Environment);
  ASSERT_TRUE(Program.Process.waitForFinished(Wait_ms));
  EXPECT_EQ(Program.Process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(Program.Process.exitCode(), 1);
  EXPECT_TRUE(Program.Process.readAllStandardError().contains(GetParam().Message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramWithoutDrawing,
    testing::Values(TNo_drawing_case{"NoDisplaySet", {}, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, "no display"},
                    TNo_drawing_case{"DisplayWithoutServer",
                                     {{"DISPLAY", ":4093"}},
                                     {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
                                     "Cannot open the window"},
                    TNo_drawing_case{"NoOpenGL", {{"QT_XCB_GL_INTEGRATION", "none"}}, {}, "no OpenGL context"}),
    [](const testing::TestParamInfo<TNo_drawing_case>& Info) { return std::string(Info.param.Name); });

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QGuiApplication Application(argc, argv);
  return RUN_ALL_TESTS();
}
