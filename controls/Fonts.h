#pragma once
// Fonts of the console window on Linux.
//
// The window asks for "Verdana", "MS Sans Serif" and "Arial". Where these are
// not installed, Qt substitutes installed fonts with Cyrillic letters:
// "Verdana" and "MS Sans Serif" -> "DejaVu Sans" (package fonts-dejavu-core),
// "Arial" -> "Liberation Sans" (package fonts-liberation).
#include <QFont>
#include <QString>

namespace zant {

// Registers the substitutions above; call once after the QApplication exists.
// Calling it again changes nothing.
void installFontSubstitutes();

// A font given the classic way, by height in pixels: a negative height is the
// character height (the em size: -13 means 13-pixel characters), a positive
// one the cell height (ascent + descent), matched as closely as the font allows.
QFont fontFromHeight(const QString& family, int height);

}  // namespace zant
