#include "app/Clock.hpp"

namespace {

// Drops the time-zone letters outside quoted literals, and the blanks that
// separated them from the rest.
QString Without_time_zone(const QString& Format) {
  QString Out;
  bool Quoted = false;
  for (const QChar Letter : Format) {
    if (Letter == u'\'') Quoted = !Quoted;
    if (!Quoted && Letter == u't') continue;
    if (!Quoted && Letter == u' ' && Out.endsWith(u' ')) continue;
    Out += Letter;
  }
  return Out.trimmed();
}

}  // namespace

QString Long_time_format(const QLocale& Locale) { return Without_time_zone(Locale.timeFormat(QLocale::LongFormat)); }

std::string Clock_line(const QTime& Time, const QLocale& Locale) {
  return "Time: " + Locale.toString(Time, Long_time_format(Locale)).toStdString();
}
