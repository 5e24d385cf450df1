#include "app/Clock.hpp"

#include <gtest/gtest.h>

namespace {

struct TFormatCase {
  const char* Locale;
  const char* Expected;
};

class LongTimeFormat : public testing::TestWithParam<TFormatCase> {};

// Hours, minutes and seconds as the locale writes them, without the time
// zone that Qt's long format adds.
TEST_P(LongTimeFormat, IsTheLocalesWithoutTheZone) {
  EXPECT_EQ(Long_time_format(QLocale(GetParam().Locale)).toStdString(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Locales, LongTimeFormat,
                         testing::Values(TFormatCase{"C", "HH:mm:ss"}, TFormatCase{"de_DE", "HH:mm:ss"},
                                         TFormatCase{"en_US", "h:mm:ss AP"}, TFormatCase{"fi_FI", "H.mm.ss"},
                                         TFormatCase{"ja_JP", "H時mm分ss秒"}, TFormatCase{"ko_KR", "AP h시 m분 s초"}));

TEST(ClockLine, IsTimeThenTheFormattedTime) {
  EXPECT_EQ(Clock_line(QTime(13, 4, 5), QLocale::c()), "Time: 13:04:05");
  EXPECT_EQ(Clock_line(QTime(9, 0, 59), QLocale("de_DE")), "Time: 09:00:59");
}

}  // namespace
