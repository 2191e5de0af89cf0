#pragma once
// The time of day of a record: an instant on the system's wall clock,
// written as ISO 8601 in the local time zone with milliseconds and the
// offset from UTC (2026-12-18T07:12:03.250+03:00).
#include <cstdint>
#include <string>

namespace zant::decode {

// Microseconds since 1970-01-01 00:00 UTC.
using WallMicros = std::int64_t;

WallMicros wallNowMicros();
// The instant in the zone the TZ variable (or the system) gives, rounded
// down to the millisecond.
std::string isoLocalTime(WallMicros at);

}  // namespace zant::decode
