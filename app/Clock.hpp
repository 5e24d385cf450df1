// The clock line's text in the locale's long time format.
#pragma once

#include <QLocale>
#include <QString>
#include <QTime>

#include <string>

// The locale's long time format without its time-zone field: hours,
// minutes and seconds only, as the clock line shows them.
QString Long_time_format(const QLocale& Locale);

// "Time: " and the time, as UTF-8.
std::string Clock_line(const QTime& Time, const QLocale& Locale = QLocale());
