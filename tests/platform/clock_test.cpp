/*
 * Checks the clock helpers. It covers whole Unix seconds, with times before 1970 clamped to zero,
 * and a test override of now(). It also covers RFC 3339 text with the fewest exact fraction
 * digits, ISO 8601 text truncated to milliseconds, and an unsigned add that saturates. FixedClock
 * installs the override for its lifetime and removes it when destroyed, so no test leaves a fixed
 * time behind.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/clock/clock.h"

namespace clk = platform::clock;
using namespace std::chrono;

namespace {

// 2026-12-16T07:17:57 UTC
constexpr std::int64_t kSample = 1797405477;

// The nanosecond part may be negative: at(0, -1) is one nanosecond before the epoch and must still
// count as zero seconds.
clk::TimePoint at(std::int64_t secs, std::int64_t nanos = 0) {
  return clk::TimePoint{duration_cast<clk::TimePoint::duration>(seconds{secs} + nanoseconds{nanos})};
}

struct FixedClock {
  explicit FixedClock(clk::TimePoint t) { clk::set_for_tests(t); }
  // Passing std::nullopt gives now() back to the real clock. Without this, later tests would read
  // the fixed time.
  ~FixedClock() { clk::set_for_tests(std::nullopt); }
};

TEST(Clock, UnixSecondsDropFractionsAndCountZeroBefore1970) {
  struct Case {
    clk::TimePoint t;
    std::uint64_t secs;
  };
  const Case cases[] = {
      {at(0), 0},
      {at(kSample), static_cast<std::uint64_t>(kSample)},
      {at(kSample, 999'999'999), static_cast<std::uint64_t>(kSample)},
      {at(-1), 0},
      {at(0, -1), 0},
      {at(-86400 * 365), 0},
  };
  for (const Case& c : cases) {
    // The time is streamed as RFC 3339 text so a failure shows which case broke.
    EXPECT_EQ(clk::unix_secs(c.t), c.secs) << clk::rfc3339_utc(c.t);
  }
}

TEST(Clock, TestOverrideFixesNowAndIsGivenBack) {
  {
    FixedClock fixed(at(kSample, 120'000'000));
    EXPECT_EQ(clk::now(), at(kSample, 120'000'000));
    EXPECT_EQ(clk::unix_now_secs(), static_cast<std::uint64_t>(kSample));
  }
  {
    FixedClock fixed(at(-3600));  // 1969
    EXPECT_EQ(clk::unix_now_secs(), 0u);
  }
  const auto real = system_clock::now();
  // Once both overrides have ended, now() must again track system_clock to within a minute.
  EXPECT_LT(abs(clk::now() - real), seconds{60});
}

TEST(Clock, Rfc3339UsesTheFewestExactFractionDigits) {
  struct Case {
    std::int64_t nanos;
    const char* text;
  };
  const Case cases[] = {
      {0, "2026-12-16T07:17:57+00:00"},
      {120'000'000, "2026-12-16T07:17:57.120+00:00"},
      {1'000'000, "2026-12-16T07:17:57.001+00:00"},
      {120'500'000, "2026-12-16T07:17:57.120500+00:00"},
      {1'000, "2026-12-16T07:17:57.000001+00:00"},
      {120'500'001, "2026-12-16T07:17:57.120500001+00:00"},
      {1, "2026-12-16T07:17:57.000000001+00:00"},
      {999'999'999, "2026-12-16T07:17:57.999999999+00:00"},
  };
  // Fraction digits come in groups of three. 1 ms shows as .001, 120.5 ms as .120500, and
  // 120500001 ns needs all nine digits.
  for (const Case& c : cases) {
    EXPECT_EQ(clk::rfc3339_utc(at(kSample, c.nanos)), c.text) << c.nanos;
  }
}

TEST(Clock, FormatsDatesAroundTheEpochAndLeapDays) {
  struct Case {
    clk::TimePoint t;
    const char* rfc3339;
    const char* iso8601;
  };
  const Case cases[] = {
      {at(0), "1970-01-01T00:00:00+00:00", "1970-01-01T00:00:00.000Z"},
      {at(0, -1'000'000), "1969-12-31T23:59:59.999+00:00", "1969-12-31T23:59:59.999Z"},
      {at(-86400), "1969-12-31T00:00:00+00:00", "1969-12-31T00:00:00.000Z"},
      {at(951782400), "2000-02-29T00:00:00+00:00", "2000-02-29T00:00:00.000Z"},
      {at(kSample, 120'999'999), "2026-12-16T07:17:57.120999999+00:00", "2026-12-16T07:17:57.120Z"},
      {at(kSample, 5'000), "2026-12-16T07:17:57.000005+00:00", "2026-12-16T07:17:57.000Z"},
  };
  // One millisecond before the epoch must borrow into 23:59:59.999 of the day before, not print a
  // negative fraction. The ISO form truncates, so 120999999 ns shows .120, and 5000 ns shows .000.
  for (const Case& c : cases) {
    EXPECT_EQ(clk::rfc3339_utc(c.t), c.rfc3339);
    EXPECT_EQ(clk::iso8601_millis_utc(c.t), c.iso8601);
  }
}

TEST(Clock, SaturatingAddStopsAtTheTop) {
  constexpr auto top = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::uint64_t a, b, sum;
  };
  const Case cases[] = {
      {0, 0, 0},
      {1797405477, 3600, 1797409077},
      {top - 1, 1, top},
      {top, 0, top},
      {top, 1, top},
      {1797405477, top, top},
      {top, top, top},
  };
  // A sum past the top of uint64 stays at the top instead of wrapping. For example, top + 1 gives
  // top, not 0, and top + top also gives top.
  for (const Case& c : cases) {
    EXPECT_EQ(clk::saturating_add(c.a, c.b), c.sum) << c.a << " + " << c.b;
  }
}

}  // namespace
