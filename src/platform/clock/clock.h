#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace platform::clock {

using TimePoint = std::chrono::system_clock::time_point;

// The system clock, or the time tests have set.
TimePoint now();

// Whole seconds since 1970-01-01 00:00:00 UTC, fractions dropped; 0 before 1970.
std::uint64_t unix_now_secs();
std::uint64_t unix_secs(TimePoint t);

// a + b, or the largest value when the sum does not fit.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b);

// RFC 3339 in UTC with "+00:00" and the fewest of 0, 3, 6 or 9 fraction
// digits that show the time exactly: 2026-12-16T07:17:57.120+00:00.
std::string rfc3339_utc(TimePoint t);

// ISO 8601 in UTC with milliseconds and "Z": 2026-12-16T07:17:57.120Z.
std::string iso8601_millis_utc(TimePoint t);

// Tests: fix the clock at a time (before 1970 too), or give it back.
void set_for_tests(std::optional<TimePoint> fixed);

}  // namespace platform::clock
