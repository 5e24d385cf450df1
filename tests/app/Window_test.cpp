// The window in this process, on the display the test runs under. The test
// program has no FreeSans.ttf beside it, so the font cannot be opened; the
// damaged fonts are given to the window through its program directory.
// The SmallScreen cases run on a screen of 1024 x 600 only.
#include "app/Startup.hpp"
#include "app/unit1.hpp"
#include "tests/app/Damaged_fonts.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <QOpenGLContext>

#include <dlfcn.h>
#include <link.h>

#include <filesystem>
#include <functional>
#include <string_view>

namespace {

constexpr int Wait_ms = 20000;

std::string Test_program_dir() {
  return std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/";
}

std::vector<QMessageBox*> Message_boxes() {
  std::vector<QMessageBox*> Boxes;
  for (QWidget* Widget : QApplication::topLevelWidgets()) {
    if (auto* Box = qobject_cast<QMessageBox*>(Widget); Box && Box->isVisible()) Boxes.push_back(Box);
  }
  return Boxes;
}

bool Is_background(QRgb Pixel) {
  return qRed(Pixel) == 0 && qGreen(Pixel) == 0 && std::abs(qBlue(Pixel) - 77) <= 1;
}

// Frames of a view that is not on top (a message box may cover it) are
// read from its own back buffer, right after drawing one.
QImage Fresh_frame(TForm1& Form) {
  Form.OpenGLView->makeCurrent();
  Form.Draw_frame();
  return Form.OpenGLView->grabFramebuffer();
}

int Pixels_other_than_background(const QImage& Frame) {
  int Other = 0;
  for (int y = 0; y < Frame.height(); ++y) {
    for (int x = 0; x < Frame.width(); ++x) Other += !Is_background(Frame.pixel(x, y));
  }
  return Other;
}

TEST(Window, StartsWithTheFixedLayoutAndState) {
  ASSERT_GE(QGuiApplication::primaryScreen()->availableGeometry().width(), 1571) << "needs a screen of 1920 x 1080";
  TForm1 Form;
  EXPECT_EQ(Form.geometry(), QRect(378, 121, 1193, 669));
  EXPECT_EQ(Form.OpenGLControl->parentWidget(), &Form);
  EXPECT_EQ(Form.OpenGLControl->geometry(), QRect(32, 16, 1129, 637));
  EXPECT_EQ(Form.Timer1->interval(), 20);
  EXPECT_TRUE(Form.Timer1->isActive());
  EXPECT_EQ(Form.Angle, 0.0f);
  EXPECT_EQ(Form.Z_pos, -3.0);
  EXPECT_EQ(Form.Z_step, 0.2);
  const QSurfaceFormat Format = Form.OpenGLView->format();
  EXPECT_EQ(Format.profile(), QSurfaceFormat::CompatibilityProfile);
  EXPECT_EQ(Format.swapBehavior(), QSurfaceFormat::DoubleBuffer);
  EXPECT_EQ(Format.redBufferSize(), 8);
  EXPECT_EQ(Format.greenBufferSize(), 8);
  EXPECT_EQ(Format.blueBufferSize(), 8);
  EXPECT_EQ(Format.alphaBufferSize(), 0);
  EXPECT_EQ(Format.depthBufferSize(), 24);
  EXPECT_EQ(Format.stencilBufferSize(), 0);
}

TEST(Window, ViewKeepsItsMarginsWhenResized) {
  TForm1 Form;
  Form.show();
  for (const QSize Size : {QSize(800, 500), QSize(1400, 900), QSize(1193, 669)}) {
    Form.resize(Size);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form.size() == Size; }, Wait_ms));
    EXPECT_EQ(Form.OpenGLControl->geometry(), QRect(32, 16, Size.width() - 64, Size.height() - 32));
    EXPECT_EQ(Form.OpenGLView->size(), Size - QSize(64, 32));
  }
}

TEST(Window, ProgramDirIsTheProgramsNotTheWorkingDirectory) {
  const auto Previous = std::filesystem::current_path();
  std::filesystem::current_path("/");
  TForm1 Form;
  std::filesystem::current_path(Previous);
  EXPECT_EQ(Form.Program_dir, Test_program_dir());
}

struct TFont_failure_case {
  const char* Name;
  // Writes the damaged font into the directory; nothing for a missing one.
  std::function<void(const std::filesystem::path&)> Make_font;
  const char* Message;  // the start of the box's text; the font's path follows
  bool Draws_something;
};

class WindowWithBadFont : public testing::TestWithParam<TFont_failure_case> {};

// The error shows once in a box and once as the signal the program turns
// into its message and exit code; the window stays open, the timer runs
// on, and the frames show what could be built.
TEST_P(WindowWithBadFont, SaysSoOnceAndDrawsWhatLoaded) {
  const TFont_failure_case& Case = GetParam();
  const std::filesystem::path Dir =
      std::filesystem::path(testing::TempDir()) / ("kelp_window_" + std::string(Case.Name));
  std::filesystem::remove_all(Dir);
  std::filesystem::create_directories(Dir);
  if (Case.Make_font) Case.Make_font(Dir);

  TForm1 Form;
  Form.Program_dir = Dir.string() + "/";
  QSignalSpy Failures(&Form, &TForm1::Font_failed);
  Form.show();
  ASSERT_TRUE(QTest::qWaitFor([] { return !Message_boxes().empty(); }, Wait_ms));
  int Ticks = 0;
  QObject::connect(Form.Timer1, &QTimer::timeout, [&Ticks] { ++Ticks; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return Ticks >= 10; }, Wait_ms));

  const auto Boxes = Message_boxes();
  ASSERT_EQ(Boxes.size(), 1u);
  const std::string Text = Boxes[0]->text().toStdString();
  EXPECT_EQ(Text.rfind(Case.Message, 0), 0u) << Text;
  EXPECT_NE(Text.find("\"" + Dir.string() + "/FreeSans.ttf\""), std::string::npos) << Text;
  EXPECT_EQ(Boxes[0]->icon(), QMessageBox::Critical);
  ASSERT_EQ(Failures.size(), 1);
  EXPECT_EQ(Failures[0][0].toString().toStdString(), Text);
  EXPECT_TRUE(Form.isVisible());

  const QImage Frame = Fresh_frame(Form);
  ASSERT_FALSE(Frame.isNull());
  if (Case.Draws_something) {
    EXPECT_GT(Pixels_other_than_background(Frame), 1000);
  } else {
    EXPECT_EQ(Pixels_other_than_background(Frame), 0) << "pixels that are not the background (0, 0, 0.3)";
  }
  Boxes[0]->close();
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, WindowWithBadFont,
    testing::Values(TFont_failure_case{"Missing", nullptr, "Cannot open font (TT_Error 1) ", false},
                    TFont_failure_case{"CutInHalf", kelp::testing::Write_half_font,
                                       "Cannot load 148 of the 149 characters from ", false},
                    TFont_failure_case{"GlyphTableCutShort", kelp::testing::Write_font_with_short_glyph_table,
                                       "Cannot load 51 of the 149 characters from ", true}),
    [](const testing::TestParamInfo<TFont_failure_case>& Info) { return std::string(Info.param.Name); });

TEST(Window, GoodFontRaisesNoFailure) {
  const std::filesystem::path Dir = std::filesystem::path(testing::TempDir()) / "kelp_window_good";
  std::filesystem::create_directories(Dir);
  std::filesystem::copy_file(KELP_FREESANS_TTF, Dir / "FreeSans.ttf",
                             std::filesystem::copy_options::overwrite_existing);
  TForm1 Form;
  Form.Program_dir = Dir.string() + "/";
  QSignalSpy Failures(&Form, &TForm1::Font_failed);
  QSignalSpy Built(&Form, &TForm1::Font_built);
  Form.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Built.size() == 1; }, Wait_ms));
  // A box would be on its way by now, queued.
  QCoreApplication::processEvents();
  EXPECT_EQ(Failures.size(), 0);
  EXPECT_TRUE(Message_boxes().empty());
  EXPECT_GT(Pixels_other_than_background(Fresh_frame(Form)), 1000);
}

// Run on a 1024 x 600 screen: the documented 1193 x 669 at (378, 121)
// cannot fit, so the window takes the whole screen and the view keeps its
// margins.
TEST(SmallScreen, WindowFitsTheScreenAndTheViewKeepsItsMargins) {
  ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1024, 600))
      << "run this case on a screen of 1024 x 600";
  TForm1 Form;
  EXPECT_EQ(Form.geometry(), QRect(0, 0, 1024, 600));
  EXPECT_EQ(Form.OpenGLControl->geometry(), QRect(32, 16, 960, 568));
  Form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form, Wait_ms));
  EXPECT_EQ(Form.geometry(), QRect(0, 0, 1024, 600));
  EXPECT_EQ(Form.OpenGLView->size(), QSize(960, 568));
  EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(Form.frameGeometry()));
}

// Mesa unloads its driver when the display closes at exit, and blocks the
// driver's globals still held then look leaked, with stacks LeakSanitizer
// cannot name. Keeping the driver loaded keeps them reachable; nothing of
// the program is hidden by this.
void Keep_gl_driver_loaded() {
  QOpenGLContext Context;
  Context.setFormat(View_format());
  if (!Context.create()) return;
  dl_iterate_phdr(
      [](dl_phdr_info* Info, std::size_t, void*) {
        if (Info->dlpi_name != nullptr && std::string_view(Info->dlpi_name).ends_with("_dri.so"))
          dlopen(Info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QSurfaceFormat::setDefaultFormat(View_format());
  QApplication Application(argc, argv);
  if (const auto Problem = Opengl_problem()) {
    std::fprintf(stderr, "%s\n", qPrintable(*Problem));
    return 1;
  }
  Keep_gl_driver_loaded();
  return RUN_ALL_TESTS();
}
