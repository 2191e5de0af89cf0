/*
 * Reads the system clock as a count of microseconds, and writes such a count as local time with
 * its UTC offset.
 */
#include "decode/TimeOfDay.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace zant::decode {

WallMicros wallNowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string isoLocalTime(WallMicros at) {
  // Floor division: an instant before 1970 still rounds down.
  std::int64_t seconds = at / 1000000;
  std::int64_t micros = at % 1000000;
  // For -1, the remainder -1 becomes 999999 and seconds becomes -1, the last millisecond before
  // 1970.
  if (micros < 0) {
    micros += 1000000;
    --seconds;
  }
  const std::time_t t = std::time_t(seconds);
  std::tm local{};
  if (!localtime_r(&t, &local)) return {};
  // tm_gmtoff: seconds east of UTC, summer time included.
  const long offset = local.tm_gmtoff;
  // The sign is printed separately, so -12600 gives 3 and 30, written "-03:30".
  const long east = std::labs(offset);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, int(micros / 1000),
                offset < 0 ? '-' : '+', east / 3600, east % 3600 / 60);
  return text;
}

}  // namespace zant::decode
