#pragma once
// ExtensibleFormat: the extensible wave-format record the stream output keeps
// for its connection. Block align, byte rate and valid bits are derived from
// the rate, channels and bits; the channel mask keeps its default of 3 (front
// left and right) even for one channel.
#include "audio/StreamReceiver.h"

#include <array>
#include <cstdint>

namespace zant::pilot {

struct ExtensibleFormat {
  static constexpr std::uint16_t kExtensibleTag = 0xFFFE;
  static constexpr std::uint16_t kExtraSize = 22;
  static constexpr std::uint32_t kDefaultChannelMask = 3;
  // The integer PCM sub-format, 00000001-0000-0010-8000-00AA00389B71, in the
  // byte order the record stores it.
  static constexpr std::array<std::uint8_t, 16> kPcmSubFormat = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                                 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

  std::uint16_t formatTag = kExtensibleTag;
  std::uint16_t channels = 0;
  std::uint32_t samplesPerSec = 0;
  std::uint32_t avgBytesPerSec = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bitsPerSample = 0;
  std::uint16_t extraSize = kExtraSize;
  std::uint16_t validBitsPerSample = 0;
  std::uint32_t channelMask = kDefaultChannelMask;
  std::array<std::uint8_t, 16> subFormat = kPcmSubFormat;

  static ExtensibleFormat pcm(const StreamFormat& format);
  StreamFormat streamFormat() const;
};

}  // namespace zant::pilot
