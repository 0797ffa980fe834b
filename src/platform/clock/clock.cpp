/*
 * Formats system_clock time points as UTC text and converts them to whole Unix seconds. now()
 * reads the test override under a mutex before it falls back to the system clock. Both text forms
 * floor to the second first, so pre-1970 times still get a non-negative fraction.
 */
#include "platform/clock/clock.h"

#include <cstdio>
#include <limits>
#include <mutex>

namespace platform::clock {

namespace {

// Guards fixed_time, because tests may set it while other threads call now().
std::mutex fixed_mutex;
std::optional<TimePoint> fixed_time;

// "YYYY-MM-DDTHH:MM:SS" of the whole second that holds t.
std::string date_and_time(std::chrono::sys_seconds secs) {
  using namespace std::chrono;
  // floor, not a cast, so a negative second lands in the day before it, and secs - day stays
  // within 0 to 24 h.
  const auto day = floor<days>(secs);
  const year_month_day ymd{day};
  const hh_mm_ss hms{secs - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return text;
}

// ".ddd", ".dddddd" or ".ddddddddd": the fewest digits that show the
// nanoseconds exactly; nothing for a whole second.
std::string fraction(std::int64_t nanos) {
  // 120,000,000 ns gives ".120" and 2,000 ns gives ".000002"; anything else keeps all nine digits.
  if (nanos == 0) return {};
  char text[32];
  if (nanos % 1'000'000 == 0) {
    std::snprintf(text, sizeof text, ".%03lld", static_cast<long long>(nanos / 1'000'000));
  } else if (nanos % 1'000 == 0) {
    std::snprintf(text, sizeof text, ".%06lld", static_cast<long long>(nanos / 1'000));
  } else {
    std::snprintf(text, sizeof text, ".%09lld", static_cast<long long>(nanos));
  }
  return text;
}

}  // namespace

TimePoint now() {
  {
    std::lock_guard lock(fixed_mutex);
    // The lock is scoped so that reading the system clock happens outside it.
    if (fixed_time) return *fixed_time;
  }
  return std::chrono::system_clock::now();
}

std::uint64_t unix_secs(TimePoint t) {
  const auto since_epoch = t.time_since_epoch();
  // Pre-1970 times clamp to 0, so the cast below only ever sees a non-negative count.
  if (since_epoch.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

std::uint64_t unix_now_secs() { return unix_secs(now()); }

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  // For example, UINT64_MAX + 1 yields UINT64_MAX instead of wrapping to 0.
  if (__builtin_add_overflow(a, b, &sum)) return std::numeric_limits<std::uint64_t>::max();
  return sum;
}

std::string rfc3339_utc(TimePoint t) {
  using namespace std::chrono;
  // For 0.5 s before the epoch, secs is -1 s and nanos is 500,000,000, giving
  // "1969-12-31T23:59:59.500+00:00".
  const auto secs = floor<seconds>(t);
  const auto nanos = duration_cast<nanoseconds>(t - secs).count();
  return date_and_time(secs) + fraction(nanos) + "+00:00";
}

std::string iso8601_millis_utc(TimePoint t) {
  using namespace std::chrono;
  const auto secs = floor<seconds>(t);
  // Flooring to milliseconds first drops sub-millisecond digits instead of rounding them, so the
  // count stays in 0..999.
  const auto millis = duration_cast<milliseconds>(floor<milliseconds>(t) - secs).count();
  char text[32];
  std::snprintf(text, sizeof text, ".%03lld", static_cast<long long>(millis));
  return date_and_time(secs) + text + "Z";
}

void set_for_tests(std::optional<TimePoint> fixed) {
  std::lock_guard lock(fixed_mutex);
  fixed_time = fixed;
}

}  // namespace platform::clock
