/*
 * Turns dialog-template units into pixels from two base sizes measured once per font, and picks
 * the font to measure. The conversions use integers and round to the nearest pixel.
 */
#include "dialog_units.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

namespace pramek::gui {

DialogUnits::DialogUnits(const QFont& font) {
  QFontMetrics fm(font);
  // The average width over the 52 Latin letters, rounded as dialog templates do.
  const int letters = fm.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // letters / 26 is twice the average width; adding 1 before halving rounds up: 390 pixels give
  // 15, then 8.
  baseX_ = (letters / 26 + 1) / 2;
  baseY_ = fm.height();
  if (baseX_ < 1) baseX_ = 1;
  if (baseY_ < 1) baseY_ = 1;
}

// Adding half the divisor rounds: with a base of 7, 50 units give 352 / 4 = 88.
int DialogUnits::x(int units) const { return (units * baseX_ + 2) / 4; }
int DialogUnits::y(int units) const { return (units * baseY_ + 4) / 8; }

QRect DialogUnits::rect(int x0, int y0, int width, int height) const {
  return QRect(x(x0), y(y0), x(width), y(height));
}

QFont koreanFont(int pointSize) {
  const QStringList families = QFontDatabase::families();
  QStringList chosen;
  for (const char* name : {"맑은 고딕", "Malgun Gothic", "Noto Sans CJK KR", "Noto Sans KR",
                           "NanumGothic", "UnDotum"}) {
    const QString n = QString::fromUtf8(name);
    // Kept in the order of the list above, which is the order of preference.
    if (families.contains(n, Qt::CaseInsensitive)) chosen << n;
  }
  QFont font;
  if (!chosen.isEmpty()) font.setFamilies(chosen);
  font.setPointSize(pointSize);
  return font;
}

}  // namespace pramek::gui
