// The real program on the display the test runs under: it is started from
// another directory, so it must find FreeSans.ttf beside itself. Copies of
// the program in a directory of their own get a damaged font or none.
// Windows are closed the way a window manager closes them, by asking.
// The SmallScreen cases run on a screen of 1024 x 600 only.
#include "tests/app/Damaged_fonts.hpp"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// The test display's top-level windows, through a connection of its own.
class TDisplay {
 public:
  TDisplay() : Connection(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(Connection) == 0)
      Root = xcb_setup_roots_iterator(xcb_get_setup(Connection)).data->root;
  }
  ~TDisplay() { xcb_disconnect(Connection); }
  TDisplay(const TDisplay&) = delete;
  TDisplay& operator=(const TDisplay&) = delete;

  bool Connected() const { return Root != 0; }

  struct TWindow {
    xcb_window_t Id;
    bool Transient;  // a dialog of another window
    QRect Geometry;  // on the screen
  };

  // The mapped top-level windows that the process says are its own.
  std::vector<TWindow> Windows_of(qint64 Pid) {
    std::vector<TWindow> Windows;
    const auto Tree = Reply(xcb_query_tree_reply(Connection, xcb_query_tree(Connection, Root), nullptr));
    if (!Tree) return Windows;
    const xcb_window_t* Children = xcb_query_tree_children(Tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(Tree.get()); ++i) {
      const xcb_window_t Window = Children[i];
      const auto Attributes = Reply(
          xcb_get_window_attributes_reply(Connection, xcb_get_window_attributes(Connection, Window), nullptr));
      if (!Attributes || Attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
      const auto Owner = Property(Window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
      if (!Owner || xcb_get_property_value_length(Owner.get()) != 4 ||
          *static_cast<const std::uint32_t*>(xcb_get_property_value(Owner.get())) != std::uint32_t(Pid))
        continue;
      const auto Transient_for = Property(Window, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW);
      const auto Geometry =
          Reply(xcb_get_geometry_reply(Connection, xcb_get_geometry(Connection, Window), nullptr));
      if (!Geometry) continue;
      Windows.push_back({Window, Transient_for && xcb_get_property_value_length(Transient_for.get()) > 0,
                         QRect(Geometry->x, Geometry->y, Geometry->width, Geometry->height)});
    }
    return Windows;
  }

  // What a window manager sends when the user closes a window.
  void Ask_to_close(xcb_window_t Window) {
    xcb_client_message_event_t Event{};
    Event.response_type = XCB_CLIENT_MESSAGE;
    Event.format = 32;
    Event.window = Window;
    Event.type = Atom("WM_PROTOCOLS");
    Event.data.data32[0] = Atom("WM_DELETE_WINDOW");
    Event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(Connection, 0, Window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&Event));
    xcb_flush(Connection);
  }

 private:
  template <typename T>
  static std::unique_ptr<T, decltype(&std::free)> Reply(T* Raw) {
    return {Raw, &std::free};
  }

  xcb_atom_t Atom(const char* Name) {
    const auto Answer = Reply(xcb_intern_atom_reply(
        Connection, xcb_intern_atom(Connection, 0, std::uint16_t(std::strlen(Name)), Name), nullptr));
    return Answer ? Answer->atom : xcb_atom_t(XCB_ATOM_NONE);
  }

  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> Property(xcb_window_t Window, const char* Name,
                                                                           xcb_atom_t Type) {
    return Reply(
        xcb_get_property_reply(Connection, xcb_get_property(Connection, 0, Window, Atom(Name), Type, 0, 1), nullptr));
  }

  xcb_connection_t* Connection;
  xcb_window_t Root = 0;
};

void Add_option(QProcessEnvironment& Environment, const QString& Name, const QString& Option) {
  const QString Before = Environment.value(Name);
  Environment.insert(Name, Before.isEmpty() ? Option : Before + ":" + Option);
}

// In a sanitizer build a report ends the program with 23, never with one of
// its own codes. Its leaks are checked in process (app_window, with the GL
// driver kept loaded): at the program's own exit Mesa unloads its driver
// first, and the blocks the driver still holds then look leaked.
QProcessEnvironment Sanitizer_options(QProcessEnvironment Environment) {
  Add_option(Environment, "ASAN_OPTIONS", "exitcode=23:detect_leaks=0");
  Add_option(Environment, "UBSAN_OPTIONS", "exitcode=23");
  return Environment;
}

class TRunning_program {
 public:
  explicit TRunning_program(const QStringList& Arguments = {}, const QString& Program = KELP_PROGRAM,
                            const QProcessEnvironment& Environment = QProcessEnvironment::systemEnvironment()) {
    Process.setProcessEnvironment(Sanitizer_options(Environment));
    Process.setWorkingDirectory("/");
    Process.start(Program, Arguments);
  }
  ~TRunning_program() {
    if (Process.state() == QProcess::NotRunning) return;
    Process.kill();
    Process.waitForFinished(10000);
  }

  // Reads what the program wrote so far to standard error.
  const QByteArray& Error_output() {
    Error += Process.readAllStandardError();
    return Error;
  }

  bool Wait_for_error_output(const char* Part) {
    const QDeadlineTimer Deadline(Wait_ms);
    while (!Error_output().contains(Part)) {
      if (Deadline.hasExpired() || Process.state() == QProcess::NotRunning) return false;
      Process.waitForReadyRead(200);
    }
    return true;
  }

  std::vector<TDisplay::TWindow> Windows() { return Display.Windows_of(Process.processId()); }

  // Closes its dialogs first (they block closing the window beneath), then
  // the window, until the program ends.
  bool Close_windows() {
    const QDeadlineTimer Deadline(Wait_ms);
    while (Process.state() != QProcess::NotRunning && !Deadline.hasExpired()) {
      auto Open = Windows();
      std::stable_partition(Open.begin(), Open.end(), [](const auto& Window) { return Window.Transient; });
      if (!Open.empty()) Display.Ask_to_close(Open.front().Id);
      Process.waitForFinished(300);
    }
    Error_output();
    return Process.state() == QProcess::NotRunning;
  }

  QProcess Process;
  TDisplay Display;

 private:
  QByteArray Error;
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
  EXPECT_EQ(Program.Process.state(), QProcess::Running) << Program.Error_output().toStdString();
  for (std::size_t k = 0; k < Counts.size(); ++k) {
    EXPECT_GE(Counts[k], Scene_colours[k].Minimum_pixels) << Scene_colours[k].Name;
  }
}

struct TNo_drawing_case {
  const char* Name;
  QStringList Arguments;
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
  TRunning_program Program(GetParam().Arguments, KELP_PROGRAM, Environment);
  ASSERT_TRUE(Program.Process.waitForFinished(Wait_ms));
  EXPECT_EQ(Program.Process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(Program.Process.exitCode(), 1);
  const std::string Error = Program.Error_output().toStdString();
  EXPECT_NE(Error.find(GetParam().Message), std::string::npos) << Error;
}

const std::vector<QString> No_display{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

// The last two pass Qt's own options, which reach Qt: the display named on
// the command line is tried instead of refused for want of DISPLAY, and the
// offscreen platform starts without any display but offers no OpenGL.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramWithoutDrawing,
    testing::Values(
        TNo_drawing_case{"NoDisplaySet", {}, {}, No_display, "kelp_glyphs: Cannot open the window: no display"},
        TNo_drawing_case{"DisplayWithoutServer",
                         {},
                         {{"DISPLAY", ":4093"}},
                         {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
                         "kelp_glyphs: Cannot open the window: "},
        TNo_drawing_case{"NoOpenGL",
                         {},
                         {{"QT_XCB_GL_INTEGRATION", "none"}},
                         {},
                         "kelp_glyphs: Cannot draw: no OpenGL context"},
        TNo_drawing_case{"DisplayOptionWithoutServer",
                         {"-display", ":4093"},
                         {},
                         No_display,
                         "kelp_glyphs: Cannot open the window: "},
        TNo_drawing_case{"OffscreenPlatformOption",
                         {"-platform", "offscreen"},
                         {},
                         No_display,
                         "kelp_glyphs: Cannot draw: no OpenGL context"}),
    [](const testing::TestParamInfo<TNo_drawing_case>& Info) { return std::string(Info.param.Name); });

enum class TFont { Own, Missing, Half };

struct TCommand_case {
  const char* Name;
  QStringList Arguments;
  TFont Font;
  bool Opens_window;  // it runs until its window is closed
  int Exit_code;
  std::vector<const char*> Output;  // parts of standard output
  std::vector<const char*> Errors;  // parts of standard error, in this order
};

class ProgramCommandLine : public testing::TestWithParam<TCommand_case> {};

// A copy of the program in a directory of its own, with the font asked for.
QString Program_with_font(const QTemporaryDir& Dir, TFont Font) {
  if (Font == TFont::Own) return KELP_PROGRAM;
  const QString Copy = Dir.filePath("kelp_glyphs");
  if (!QFile::copy(KELP_PROGRAM, Copy) || !QFile::setPermissions(Copy, QFile::ReadOwner | QFile::ExeOwner)) return {};
  if (Font == TFont::Half) kelp::testing::Write_half_font(Dir.path().toStdString());
  return Copy;
}

TEST_P(ProgramCommandLine, ExitsWithItsCodeAndMessages) {
  const TCommand_case& Case = GetParam();
  QTemporaryDir Dir;
  ASSERT_TRUE(Dir.isValid());
  const QString Program_path = Program_with_font(Dir, Case.Font);
  ASSERT_FALSE(Program_path.isEmpty());

  TRunning_program Program(Case.Arguments, Program_path);
  if (Case.Opens_window) {
    ASSERT_TRUE(Program.Wait_for_error_output(Case.Errors.back())) << Program.Error_output().toStdString();
    EXPECT_EQ(Program.Process.state(), QProcess::Running) << "the window must stay open until it is closed";
    ASSERT_TRUE(Program.Close_windows());
  } else {
    ASSERT_TRUE(Program.Process.waitForFinished(Wait_ms));
  }
  EXPECT_EQ(Program.Process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(Program.Process.exitCode(), Case.Exit_code);

  const std::string Output = Program.Process.readAllStandardOutput().toStdString();
  const std::string Error = Program.Error_output().toStdString();
  for (const char* Part : Case.Output) EXPECT_NE(Output.find(Part), std::string::npos) << Part << " in\n" << Output;
  if (Case.Output.empty()) {
    EXPECT_EQ(Output, "");
  }
  std::size_t From = 0;
  for (const char* Part : Case.Errors) {
    From = Error.find(Part, From);
    ASSERT_NE(From, std::string::npos) << Part << " in\n" << Error;
  }
  if (Case.Errors.empty()) {
    EXPECT_EQ(Error, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramCommandLine,
    testing::Values(
        TCommand_case{"Help", {"--help"}, TFont::Own, false, 0, {"Usage: kelp_glyphs [OPTION]...", "--timing"}, {}},
        TCommand_case{"Version", {"--version"}, TFont::Own, false, 0, {"kelp_glyphs " KELP_VERSION "\n"}, {}},
        TCommand_case{"HelpWithoutAnyDisplay", {"--help"}, TFont::Missing, false, 0, {"Exit status"}, {}},
        TCommand_case{"UnknownOption",
                      {"--frobnicate"},
                      TFont::Own,
                      false,
                      2,
                      {},
                      {"kelp_glyphs: unknown option '--frobnicate'\n", "Try 'kelp_glyphs --help'"}},
        TCommand_case{"QtOptionWithoutItsValue",
                      {"-platform"},
                      TFont::Own,
                      false,
                      2,
                      {},
                      {"kelp_glyphs: option '-platform' needs a value"}},
        TCommand_case{"Operand", {"FreeSans.ttf"}, TFont::Own, false, 2, {}, {"unexpected argument 'FreeSans.ttf'"}},
        TCommand_case{"OptionOfAnotherPlatform",
                      {"-platform", "offscreen", "-display", ":0"},
                      TFont::Own,
                      false,
                      2,
                      {},
                      {"kelp_glyphs: option '-display' is not understood by the 'offscreen' platform"}},
        TCommand_case{"MissingFont",
                      {},
                      TFont::Missing,
                      true,
                      1,
                      {},
                      {"kelp_glyphs: Cannot open font (TT_Error 1) \"", "/FreeSans.ttf\"\n"}},
        TCommand_case{"HalfFont",
                      {},
                      TFont::Half,
                      true,
                      1,
                      {},
                      {"kelp_glyphs: Cannot load 148 of the 149 characters from \"", "/FreeSans.ttf\""}},
        TCommand_case{"TimingOfAGoodStart",
                      {"--timing", "-qwindowtitle", "Timed"},
                      TFont::Own,
                      true,
                      0,
                      {},
                      {"timing: Qt start", "timing: GL context", "timing: font build", "timing: first frame",
                       "timing: total"}}),
    [](const testing::TestParamInfo<TCommand_case>& Info) { return std::string(Info.param.Name); });

// Run on a 1024 x 600 screen: the window is moved and shrunk onto it.
TEST(SmallScreen, ProgramWindowFitsTheScreen) {
  ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1024, 600))
      << "run this case on a screen of 1024 x 600";
  TRunning_program Program({"--timing"});
  ASSERT_TRUE(Program.Wait_for_error_output("timing: total")) << Program.Error_output().toStdString();
  const auto Windows = Program.Windows();
  ASSERT_EQ(Windows.size(), 1u);
  EXPECT_EQ(Windows[0].Geometry, QRect(0, 0, 1024, 600));
  ASSERT_TRUE(Program.Close_windows());
  EXPECT_EQ(Program.Process.exitCode(), 0);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QGuiApplication Application(argc, argv);
  return RUN_ALL_TESTS();
}
