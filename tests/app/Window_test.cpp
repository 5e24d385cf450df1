// The window in this process, on the display the test runs under. The test
// program has no FreeSans.ttf beside it, so the font cannot be opened.
#include "app/Startup.hpp"
#include "app/unit1.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QTest>

#include <QOpenGLContext>

#include <dlfcn.h>
#include <link.h>

#include <filesystem>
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

TEST(Window, StartsWithTheFixedLayoutAndState) {
  TForm1 Form;
  EXPECT_EQ(Form.geometry(), QRect(378, 121, 1193, 669));
  EXPECT_EQ(Form.OpenGLControl->parentWidget(), &Form);
  EXPECT_EQ(Form.OpenGLControl->geometry(), QRect(32, 16, 1129, 637));
  EXPECT_EQ(Form.Timer1->interval(), 20);
  EXPECT_TRUE(Form.Timer1->isActive());
  EXPECT_EQ(Form.Angle, 0.0f);
  EXPECT_EQ(Form.Z_pos, -3.0);
  EXPECT_EQ(Form.Z_step, 0.2);
  const QSurfaceFormat Format = Form.OpenGLControl->format();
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
  }
}

TEST(Window, ProgramDirIsTheProgramsNotTheWorkingDirectory) {
  const auto Previous = std::filesystem::current_path();
  std::filesystem::current_path("/");
  TForm1 Form;
  std::filesystem::current_path(Previous);
  EXPECT_EQ(Form.Program_dir, Test_program_dir());
}

// The error shows once, the window stays open, the timer runs on, and
// every frame is the cleared background.
TEST(Window, MissingFontShowsTheErrorOnceAndOnlyTheBackground) {
  ASSERT_FALSE(std::filesystem::exists(Test_program_dir() + "FreeSans.ttf"));
  TForm1 Form;
  Form.show();
  ASSERT_TRUE(QTest::qWaitFor([] { return !Message_boxes().empty(); }, Wait_ms));
  int Ticks = 0;
  QObject::connect(Form.Timer1, &QTimer::timeout, [&Ticks] { ++Ticks; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return Ticks >= 10; }, Wait_ms));

  const auto Boxes = Message_boxes();
  ASSERT_EQ(Boxes.size(), 1u);
  const std::string Expected = "Cannot open font (TT_Error 1) \"" + Test_program_dir() + "FreeSans.ttf\"";
  EXPECT_EQ(Boxes[0]->text().toStdString(), Expected);
  EXPECT_EQ(Boxes[0]->icon(), QMessageBox::Critical);
  EXPECT_TRUE(Form.isVisible());

  const QImage Frame = Form.OpenGLControl->grabFramebuffer();
  ASSERT_FALSE(Frame.isNull());
  int Other = 0;
  for (int y = 0; y < Frame.height(); ++y) {
    for (int x = 0; x < Frame.width(); ++x) Other += !Is_background(Frame.pixel(x, y));
  }
  EXPECT_EQ(Other, 0) << "pixels that are not the background (0, 0, 0.3)";
  Boxes[0]->close();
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
