// Fonts of the lit buttons and the window: installed substitutes with
// Cyrillic letters, and fonts given by pixel height.
#include "controls/Fonts.h"
#include "support/CaseName.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>

#include <gtest/gtest.h>

namespace zant {
namespace {

// The asked family may itself be installed on the machine, so the test accepts either name.
struct SubstituteCase {
  const char* asked;
  const char* substitute;
};

class FontSubstitute : public testing::TestWithParam<SubstituteCase> {};

TEST_P(FontSubstitute, ResolvesToAnInstalledFontWithCyrillicLetters) {
  installFontSubstitutes();
  QFont f(GetParam().asked);
  f.setPixelSize(13);
  // QFontInfo reports the font that was really matched, whereas QFont would just return the
  // requested name.
  const QString family = QFontInfo(f).family();
  EXPECT_TRUE(family == GetParam().asked || family == GetParam().substitute) << family.toStdString();
  const QFontMetrics fm(f);
  for (QChar c : QString::fromUtf8("ЗАНТПРДМЙ")) EXPECT_TRUE(fm.inFont(c)) << int(c.unicode());
}

INSTANTIATE_TEST_SUITE_P(Window, FontSubstitute,
                         testing::Values(SubstituteCase{"Verdana", "DejaVu Sans"},
                                         SubstituteCase{"MS Sans Serif", "DejaVu Sans"},
                                         SubstituteCase{"Arial", "Liberation Sans"}),
                         [](const auto& i) { return test::caseName(i.param.asked); });

// Tests and fixtures call the installer repeatedly in one process, so a second call must not
// lengthen the substitute list.
TEST(FontSubstitutes, InstallingTwiceAddsNothing) {
  installFontSubstitutes();
  const QStringList once = QFont::substitutes("Verdana");
  installFontSubstitutes();
  EXPECT_EQ(QFont::substitutes("Verdana"), once);
}

// A height of -13 becomes pixel size 13 directly. A positive height is ascent plus descent, so the
// pixel size has to be smaller: for cell 16 the metrics may give 15 to 17, allowing for
// whole-pixel rounding, while the pixel size stays below 16.
TEST(FontFromHeight, NegativeIsCharacterHeightPositiveIsCellHeight) {
  installFontSubstitutes();
  EXPECT_EQ(fontFromHeight("Verdana", -13).pixelSize(), 13);
  EXPECT_EQ(fontFromHeight("Arial", -19).pixelSize(), 19);
  for (int cell : {13, 16, 24}) {
    const QFont f = fontFromHeight("Verdana", cell);
    EXPECT_NEAR(QFontMetrics(f).height(), cell, 1) << cell;
    EXPECT_LT(f.pixelSize(), cell) << cell;
  }
}

}  // namespace
}  // namespace zant
