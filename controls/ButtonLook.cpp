#include "controls/ButtonLook.h"

#include "controls/ColorValue.h"

namespace zant {

ButtonLook ButtonLook::up(std::uint32_t f, std::uint32_t l) {
  return {toQRgb(shade(f, 55)), toQRgb(shade(f, 15)),  toQRgb(shade(f, 5)),   toQRgb(shade(f, 45)),
          toQRgb(shade(f, -5)), toQRgb(shade(f, -25)), toQRgb(shade(l, -60)), toQRgb(shade(l, -20)),
          toQRgb(shade(l, 20)), QPoint(0, 0)};
}

ButtonLook ButtonLook::down(std::uint32_t f, std::uint32_t l) {
  // The down fill is F itself. A stored value may carry a high byte (the
  // channel buttons' mode colours do, e.g. 0x10805840); only its low three
  // bytes are drawn, so 0x10805840 and 0x00805840 look the same.
  return {toQRgb(shade(f, 40)),
          toQRgb(f),
          toQRgb(shade(f, -40)),
          toQRgb(shade(f, 30)),
          toQRgb(shade(f, -30)),
          toQRgb(shade(f, -40)),
          toQRgb(shade(l, -80)),
          toQRgb(shade(l, -40)),
          toQRgb(l),
          QPoint(2, 2)};
}

}  // namespace zant
