#include "controls/SystemColors.h"

#include <array>

namespace zant {

namespace {

constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | (g << 8) | (b << 16); }

// The classic grey desktop scheme, index k = system colour k.
constexpr std::array<std::uint32_t, kSystemColorCount> kClassicScheme = {
    rgb(212, 208, 200),  //  0 scroll bar
    rgb(58, 110, 165),   //  1 desktop background
    rgb(10, 36, 106),    //  2 active title bar
    rgb(128, 128, 128),  //  3 inactive title bar
    rgb(212, 208, 200),  //  4 menu
    rgb(255, 255, 255),  //  5 window
    rgb(0, 0, 0),        //  6 window frame
    rgb(0, 0, 0),        //  7 menu text
    rgb(0, 0, 0),        //  8 window text
    rgb(255, 255, 255),  //  9 active title text
    rgb(212, 208, 200),  // 10 active border
    rgb(212, 208, 200),  // 11 inactive border
    rgb(128, 128, 128),  // 12 application workspace
    rgb(10, 36, 106),    // 13 selection
    rgb(255, 255, 255),  // 14 selected text
    rgb(212, 208, 200),  // 15 button face
    rgb(128, 128, 128),  // 16 button shadow
    rgb(128, 128, 128),  // 17 grey text
    rgb(0, 0, 0),        // 18 button text
    rgb(212, 208, 200),  // 19 inactive title text
    rgb(255, 255, 255),  // 20 button highlight
    rgb(64, 64, 64),     // 21 dark 3-D shadow
    rgb(212, 208, 200),  // 22 3-D light
    rgb(0, 0, 0),        // 23 tooltip text
    rgb(255, 255, 225),  // 24 tooltip background
};

}  // namespace

std::uint32_t systemColor(int k) {
  if (k < 0 || k >= kSystemColorCount) return 0;
  return kClassicScheme[static_cast<std::size_t>(k)];
}

}  // namespace zant
