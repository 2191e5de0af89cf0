#pragma once
// Composes the whole picture of a lit button off screen: a W x H canvas in
// the back colour with the w x h face image (w = W - 4, h = H - 4) copied
// onto it and the drop shadow drawn around it.
#include "controls/SystemColors.h"

#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>

namespace zant {

struct ButtonLook;

// Everything one paint of a lit button depends on. Colours are 0x00BBGGRR
// values (see SystemColors.h).
struct FreeButtonState {
  QSize size;
  std::uint32_t drawColor = 0x444444;
  std::uint32_t backColor = resolveColor(clBtnFace);
  std::uint32_t lightColor = 0x88FF88;
  bool autoLightColor = true;
  bool drawLight = true;
  int lightSize = 8;
  bool drawDropShadow = true;
  QString caption;
  QFont font;
  std::uint32_t fontColor = 0xFFFFFF;
  bool pressed = false;
  bool lampOn = false;
};

class FreeButtonPainter {
 public:
  // The button's canvas (Format_RGB32, state.size).
  static QImage render(const FreeButtonState& state);
  // The face image alone, in the look of state.pressed.
  static QImage renderFace(const FreeButtonState& state);
  // Top-left corner of the caption's text cell in face coordinates:
  // x = trunc((w - 4) / 2 - tw / 2), y = trunc(h / 2 - th / 2).
  static QPoint captionOrigin(QSize face, QSize text);
  // The caption font as drawn: the given font without smoothing.
  static QFont captionFont(const QFont& font);

 private:
  static ButtonLook look(const FreeButtonState& state);
  static void drawCaption(QImage& face, const FreeButtonState& state, const ButtonLook& look);
  static void drawDropShadow(QImage& canvas, bool pressed, std::uint32_t back);
};

}  // namespace zant
