/*
 * Fills Qt's application-wide font substitution table, and turns a signed height into a pixel size
 * by measuring a trial font.
 */
#include "controls/Fonts.h"

#include <QFontMetrics>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace zant {

void installFontSubstitutes() {
  const struct {
    const char* family;
    const char* substitute;
  } table[] = {{"Verdana", "DejaVu Sans"}, {"MS Sans Serif", "DejaVu Sans"}, {"Arial", "Liberation Sans"}};
  for (const auto& t : table) {
    const QString family = QString::fromLatin1(t.family), substitute = QString::fromLatin1(t.substitute);
    // Substitutes already listed for the family stay.
    if (!QFont::substitutes(family).contains(substitute)) QFont::insertSubstitution(family, substitute);
  }
}

QFont fontFromHeight(const QString& family, int height) {
  QFont f(family);
  // Zero takes neither branch and keeps the default size.
  if (height < 0) {
    f.setPixelSize(-height);
  } else if (height > 0) {
    // Scale the em size by the ratio of the wanted to the measured cell.
    f.setPixelSize(height);
    const int cell = QFontMetrics(f).height();
    // Height 20 with a measured cell of 24 gives 400 / 24, rounded to 17; the floor of 1 keeps the
    // size valid for Qt.
    if (cell > 0) f.setPixelSize(std::max(1, static_cast<int>(std::lround(double(height) * height / cell))));
  }
  return f;
}

}  // namespace zant
