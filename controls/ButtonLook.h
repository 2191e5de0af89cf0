#pragma once
// The colours and the face offset of a lit button in its up or down look.
#include <QPoint>
#include <QRgb>

#include <cstdint>

namespace zant {

struct ButtonLook {
  QRgb outerOutline;
  QRgb fill;
  QRgb innerOutline;
  QRgb bevelTopLeft;      // 2-pixel pen
  QRgb bevelBottomRight;  // 1-pixel pen
  QRgb captionShadow;
  QRgb lampOutline;
  QRgb lampOff;
  QRgb lampOn;
  QPoint faceOffset;  // of the face image on the button's canvas

  // face = F as stored, lamp = L; only their low three bytes are drawn.
  static ButtonLook up(std::uint32_t face, std::uint32_t lamp);
  static ButtonLook down(std::uint32_t face, std::uint32_t lamp);
};

}  // namespace zant
