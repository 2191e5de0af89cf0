/*
 * Maps a character to the mask of segments that light for it, on either kind of display. Two lists
 * of character and mask pairs are expanded at compile time into tables of 256 masks, so a lookup
 * is a single index with no search and no set-up call. glyphMask chooses the table by kind and
 * turns away codes past its end. Bit n of a mask stands for the outline at index n of the cell
 * geometry, so the bit constants, the segment count and the order of the outlines have to change
 * together.
 */
#include "controls/SegmentGlyphs.h"

#include <array>
#include <utility>

namespace zant {
namespace {

using Table = std::array<std::uint32_t, 256>;
using Entry = std::pair<char, std::uint32_t>;

// Sixteen segments. The letters, digits and signs of the status texts come
// first; the rest of printable ASCII follows. Lower-case letters sit mostly in
// the lower left quarter and the centre verticals, so they differ from the
// capitals.
constexpr Entry kSixteen[] = {
    // Characters of the status texts.
    {'-', seg16::g1 | seg16::g2},
    {'/', seg16::j | seg16::m},
    {'0',
     seg16::a1 | seg16::a2 | seg16::b | seg16::c | seg16::d1 | seg16::d2 | seg16::e | seg16::f | seg16::j | seg16::m},
    {'1', seg16::b | seg16::c | seg16::j},
    {'2', seg16::a1 | seg16::a2 | seg16::b | seg16::d1 | seg16::d2 | seg16::e | seg16::g1 | seg16::g2},
    {'3', seg16::a1 | seg16::a2 | seg16::b | seg16::c | seg16::d1 | seg16::d2 | seg16::g1 | seg16::g2},
    {'4', seg16::b | seg16::c | seg16::f | seg16::g1 | seg16::g2},
    {'5', seg16::a1 | seg16::a2 | seg16::d1 | seg16::d2 | seg16::f | seg16::g1 | seg16::k},
    {'6', seg16::a1 | seg16::a2 | seg16::c | seg16::d1 | seg16::d2 | seg16::e | seg16::f | seg16::g1 | seg16::g2},
    {'7', seg16::a1 | seg16::a2 | seg16::b | seg16::c},
    {'8',
     seg16::a1 | seg16::a2 | seg16::b | seg16::c | seg16::d1 | seg16::d2 | seg16::e | seg16::f | seg16::g1 | seg16::g2},
    {'9', seg16::a1 | seg16::a2 | seg16::b | seg16::c | seg16::d1 | seg16::d2 | seg16::f | seg16::g1 | seg16::g2},
    {'A', seg16::a1 | seg16::a2 | seg16::b | seg16::c | seg16::e | seg16::f | seg16::g1 | seg16::g2},
    {'B', seg16::a1 | seg16::a2 | seg16::b | seg16::c | seg16::d1 | seg16::d2 | seg16::g2 | seg16::i | seg16::l},
    {'C', seg16::a1 | seg16::a2 | seg16::d1 | seg16::d2 | seg16::e | seg16::f},
    {'D', seg16::a1 | seg16::a2 | seg16::b | seg16::c | seg16::d1 | seg16::d2 | seg16::i | seg16::l},
    {'E', seg16::a1 | seg16::a2 | seg16::d1 | seg16::d2 | seg16::e | seg16::f | seg16::g1},
    {'K', seg16::e | seg16::f | seg16::g1 | seg16::j | seg16::k},
    {'L', seg16::d1 | seg16::d2 | seg16::e | seg16::f},
    {'M', seg16::b | seg16::c | seg16::e | seg16::f | seg16::h | seg16::j},
    {'N', seg16::b | seg16::c | seg16::e | seg16::f | seg16::h | seg16::k},
    {'O', seg16::a1 | seg16::a2 | seg16::b | seg16::c | seg16::d1 | seg16::d2 | seg16::e | seg16::f},
    {'P', seg16::a1 | seg16::a2 | seg16::b | seg16::e | seg16::f | seg16::g1 | seg16::g2},
    {'R', seg16::a1 | seg16::a2 | seg16::b | seg16::e | seg16::f | seg16::g1 | seg16::g2 | seg16::k},
    {'S', seg16::a1 | seg16::a2 | seg16::c | seg16::d1 | seg16::d2 | seg16::f | seg16::g1 | seg16::g2},
    {'T', seg16::a1 | seg16::a2 | seg16::i | seg16::l},
    {'Z', seg16::a1 | seg16::a2 | seg16::d1 | seg16::d2 | seg16::j | seg16::m},
    {'d', seg16::d1 | seg16::d2 | seg16::e | seg16::g1 | seg16::i | seg16::l},
    {'e', seg16::d1 | seg16::e | seg16::g1 | seg16::m},
    {'i', seg16::e},
    {'o', seg16::d1 | seg16::e | seg16::g1 | seg16::l},
    {'p', seg16::e | seg16::g1 | seg16::m},
    {'s', seg16::d2 | seg16::g2 | seg16::k},
    // Signs.
    {'!', seg16::i},
    {'"', seg16::f | seg16::i},
    {'#', seg16::b | seg16::c | seg16::d1 | seg16::d2 | seg16::g1 | seg16::g2 | seg16::i | seg16::l},
    {'$',
     seg16::a1 | seg16::a2 | seg16::c | seg16::d1 | seg16::d2 | seg16::f | seg16::g1 | seg16::g2 | seg16::i | seg16::l},
    {'%',
     seg16::a1 | seg16::c | seg16::d2 | seg16::f | seg16::g1 | seg16::g2 | seg16::i | seg16::j | seg16::l | seg16::m},
    {'&', seg16::a1 | seg16::d1 | seg16::d2 | seg16::e | seg16::g1 | seg16::h | seg16::j | seg16::k},
    {'\'', seg16::j},
    {'(', seg16::a2 | seg16::d2 | seg16::i | seg16::l},
    {')', seg16::a1 | seg16::d1 | seg16::i | seg16::l},
    {'*', seg16::g1 | seg16::g2 | seg16::h | seg16::i | seg16::j | seg16::k | seg16::l | seg16::m},
    {'+', seg16::g1 | seg16::g2 | seg16::i | seg16::l},
    {',', seg16::m},
    {'.', seg16::d1},
    {':', seg16::a1 | seg16::d1},
    {';', seg16::a1 | seg16::m},
    {'<', seg16::j | seg16::k},
    {'=', seg16::d1 | seg16::d2 | seg16::g1 | seg16::g2},
    {'>', seg16::h | seg16::m},
    {'?', seg16::a1 | seg16::a2 | seg16::b | seg16::g2 | seg16::l},
    {'@', seg16::a1 | seg16::a2 | seg16::b | seg16::d1 | seg16::d2 | seg16::e | seg16::f | seg16::g2 | seg16::i},
    {'[', seg16::a1 | seg16::d1 | seg16::e | seg16::f},
    {'\\', seg16::h | seg16::k},
    {']', seg16::a2 | seg16::d2 | seg16::b | seg16::c},
    {'^', seg16::k | seg16::m},
    {'_', seg16::d1 | seg16::d2},
    {'`', seg16::h},
    {'{', seg16::a2 | seg16::d2 | seg16::g1 | seg16::i | seg16::l},
    {'|', seg16::i | seg16::l},
    {'}', seg16::a1 | seg16::d1 | seg16::g2 | seg16::i | seg16::l},
    {'~', seg16::g1 | seg16::i | seg16::a2},
    // The other capitals.
    {'F', seg16::a1 | seg16::a2 | seg16::e | seg16::f | seg16::g1},
    {'G', seg16::a1 | seg16::a2 | seg16::c | seg16::d1 | seg16::d2 | seg16::e | seg16::f | seg16::g2},
    {'H', seg16::b | seg16::c | seg16::e | seg16::f | seg16::g1 | seg16::g2},
    {'I', seg16::a1 | seg16::a2 | seg16::d1 | seg16::d2 | seg16::i | seg16::l},
    {'J', seg16::b | seg16::c | seg16::d1 | seg16::d2 | seg16::e},
    {'Q', seg16::a1 | seg16::a2 | seg16::b | seg16::c | seg16::d1 | seg16::d2 | seg16::e | seg16::f | seg16::k},
    {'U', seg16::b | seg16::c | seg16::d1 | seg16::d2 | seg16::e | seg16::f},
    {'V', seg16::e | seg16::f | seg16::j | seg16::m},
    {'W', seg16::b | seg16::c | seg16::e | seg16::f | seg16::k | seg16::m},
    {'X', seg16::h | seg16::j | seg16::k | seg16::m},
    {'Y', seg16::h | seg16::j | seg16::l},
    // The other small letters.
    {'a', seg16::d1 | seg16::d2 | seg16::e | seg16::g1 | seg16::l},
    {'b', seg16::d1 | seg16::e | seg16::f | seg16::g1 | seg16::l},
    {'c', seg16::d1 | seg16::e | seg16::g1},
    {'f', seg16::a2 | seg16::g1 | seg16::g2 | seg16::i | seg16::l},
    {'g', seg16::a1 | seg16::d1 | seg16::f | seg16::g1 | seg16::i | seg16::l},
    {'h', seg16::e | seg16::f | seg16::g1 | seg16::l},
    {'j', seg16::d1 | seg16::l},
    {'k', seg16::i | seg16::j | seg16::k | seg16::l},
    {'l', seg16::e | seg16::f},
    {'m', seg16::c | seg16::e | seg16::g1 | seg16::g2 | seg16::l},
    {'n', seg16::e | seg16::g1 | seg16::l},
    {'q', seg16::a1 | seg16::a2 | seg16::b | seg16::c | seg16::f | seg16::g1 | seg16::g2},
    {'r', seg16::e | seg16::g1},
    {'t', seg16::d1 | seg16::e | seg16::f | seg16::g1},
    {'u', seg16::d1 | seg16::e | seg16::l},
    {'v', seg16::e | seg16::m},
    {'w', seg16::c | seg16::e | seg16::k | seg16::m},
    {'x', seg16::g1 | seg16::g2 | seg16::k | seg16::m},
    {'y', seg16::b | seg16::c | seg16::d1 | seg16::d2 | seg16::g2 | seg16::i},
    {'z', seg16::d1 | seg16::g1 | seg16::m},
};

// Seven segments. Seven bars cannot give every character a shape of its own:
// a capital and its small letter always differ, but some letters share a
// shape with a digit or with each other.
// clang-format off
constexpr Entry kSeven[] = {
    {'0', 0x3F}, {'1', 0x06}, {'2', 0x5B}, {'3', 0x4F}, {'4', 0x66},
    {'5', 0x6D}, {'6', 0x7D}, {'7', 0x07}, {'8', 0x7F}, {'9', 0x6F},
    {'A', 0x77}, {'B', 0x7F}, {'C', 0x39}, {'D', 0x3F}, {'E', 0x79},
    {'F', 0x71}, {'G', 0x3D}, {'H', 0x76}, {'I', 0x30}, {'J', 0x1E},
    {'K', 0x75}, {'L', 0x38}, {'M', 0x37}, {'N', 0x37}, {'O', 0x3F},
    {'P', 0x73}, {'Q', 0x3F}, {'R', 0x33}, {'S', 0x6D}, {'T', 0x31},
    {'U', 0x3E}, {'V', 0x3E}, {'W', 0x7E}, {'X', 0x76}, {'Y', 0x72},
    {'Z', 0x5B},
    {'a', 0x5F}, {'b', 0x7C}, {'c', 0x58}, {'d', 0x5E}, {'e', 0x7B},
    {'f', 0x70}, {'g', 0x6F}, {'h', 0x74}, {'i', 0x10}, {'j', 0x0E},
    {'k', 0x7A}, {'l', 0x18}, {'m', 0x55}, {'n', 0x54}, {'o', 0x5C},
    {'p', 0x63}, {'q', 0x67}, {'r', 0x50}, {'s', 0x6C}, {'t', 0x78},
    {'u', 0x1C}, {'v', 0x1C}, {'w', 0x2A}, {'x', 0x36}, {'y', 0x6E},
    {'z', 0x1B},
    {'!', 0x0A}, {'"', 0x22}, {'#', 0x49}, {'$', 0x6D}, {'%', 0x24},
    {'&', 0x5D}, {'\'', 0x02}, {'(', 0x39}, {')', 0x0F}, {'*', 0x36},
    {'+', 0x46}, {',', 0x0C}, {'-', 0x40}, {'.', 0x04}, {'/', 0x52},
    {':', 0x09}, {';', 0x0D}, {'<', 0x21}, {'=', 0x48}, {'>', 0x03},
    {'?', 0x53}, {'@', 0x3B}, {'[', 0x39}, {'\\', 0x64}, {']', 0x0F},
    {'^', 0x23}, {'_', 0x08}, {'`', 0x20}, {'{', 0x61}, {'|', 0x30},
    {'}', 0x43}, {'~', 0x01},
};
// clang-format on

template <std::size_t N>
constexpr Table makeTable(const Entry (&entries)[N]) {
  // The empty braces set all 256 masks to 0 before the entries are written. A character that has
  // no entry, such as the space, therefore comes out dark instead of needing a case of its own.
  Table t{};
  // The cast keeps the index within 0 to 255; where char is signed, a character above 127 would
  // otherwise turn into a huge index. Entries are written in list order, so a character listed
  // twice would take its later mask without a compile error. For example, '7' has code 55, so the
  // seven-segment list puts 0x07, the bits a, b and c, at t[55].
  for (const Entry& e : entries) t[static_cast<unsigned char>(e.first)] = e.second;
  return t;
}

// Being constexpr, the table is complete before any code runs, so a lookup made during static
// initialisation already finds it filled. As a traced entry, '1' is b, c and j, which is 4 + 8 +
// 4096 = 0x100C, stored at index 49.
constexpr Table kSixteenTable = makeTable(kSixteen);
// The same bit means another segment here: bit 1 is b, but a2 in the sixteen-segment table, so a
// mask must stay with the kind it was looked up for. Masks cannot be turned back into characters
// either, as '0', 'D', 'O' and 'Q' all hold 0x3F.
constexpr Table kSevenTable = makeTable(kSeven);

}  // namespace

// The cell geometry sizes its list of outlines with this count, so it must cover the highest index
// written there, 15 or 6. Here and in the two functions below, a kind other than Sixteen is
// handled as Seven, so a new enumerator would silently get seven-segment values.
int segmentCount(SegmentKind kind) { return kind == SegmentKind::Sixteen ? 16 : 7; }

// The bit lies just above the last segment: 1 << 16 is 0x10000 and 1 << 7 is 0x80. No table entry
// sets it, since even '.' lights an ordinary segment (d1 with sixteen, c with seven), so a mask
// shows the decimal point only after this bit is added to it.
std::uint32_t decimalPointBit(SegmentKind kind) { return kind == SegmentKind::Sixteen ? seg16::dp : seg7::dp; }

// Works on one UTF-16 unit at a time. A character stored as a surrogate pair arrives as two units,
// both above 0xFF, and so gives two empty masks rather than one.
std::uint32_t glyphMask(SegmentKind kind, QChar ch) {
  const char16_t code = ch.unicode();
  // The tables end at index 0xFF and operator[] of std::array is not required to check its bounds,
  // so this test has to come before the lookup.
  if (code > 0xFF) return 0;
  // Control codes and codes 128 to 255 pass the range test and read the 0 left by makeTable. For
  // 'L', code 76, the sixteen-segment table gives d1, d2, e and f, 16 + 32 + 64 + 128 = 0xF0, and
  // the seven-segment one gives d, e and f, 8 + 16 + 32 = 0x38.
  return kind == SegmentKind::Sixteen ? kSixteenTable[code] : kSevenTable[code];
}

}  // namespace zant
