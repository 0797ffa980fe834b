/*
 * Formats and parses UTC timestamps in one canonical text form, YYYY-MM-DDTHH:MM:SS.ffffff+00:00.
 * format is the only writer of that form. timestamp_now and date_of feed it clock time or Unix
 * seconds. canonical_timestamp checks RFC 3339-style text field by field, moves it to UTC by its
 * zone offset and hands it to format. POSIX gmtime_r and timegm keep every calendar conversion in
 * UTC, whatever the local zone.
 */
#include "time_text.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace demo {

namespace {

// micros must be in 0..999999 to fill exactly six digits; both callers keep it there.
std::string format(std::int64_t secs, std::int64_t micros) {
  const std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06lld+00:00", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<long long>(micros));
  return text;
}

// Reads exactly n ASCII digits starting at at into out. It fails, rather than reading past the
// end, when the text is too short, so callers can chain checks without a separate length test.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string timestamp_now() {
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // Splits the microsecond count into whole seconds and remainder, e.g. 1700000000123456 gives
  // 1700000000 and 123456.
  return format(micros / 1000000, micros % 1000000);
}

std::optional<std::string> canonical_timestamp(std::string_view s) {
  int year, month, day, hour, minute, second;
  // The fixed part is 19 characters, "YYYY-MM-DDTHH:MM:SS". The separator may be 'T', 't' or a
  // space. The size check comes before any direct index such as s[4].
  if (!digits(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-' ||
      !digits(s, 8, 2, day) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') || !digits(s, 11, 2, hour) ||
      s[13] != ':' || !digits(s, 14, 2, minute) || s[16] != ':' || !digits(s, 17, 2, second)) {
    return std::nullopt;
  }
  // Only rough ranges here, with day up to 31 for every month. The real month length is checked
  // after timegm. Leap seconds (60) are refused.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  std::size_t at = 19;
  std::int64_t micros = 0;
  if (at < s.size() && s[at] == '.') {
    ++at;
    const std::size_t start = at;
    // The first fraction digit is worth 100000 microseconds. Past six digits scale reaches 0, so
    // digits 7 to 9 are accepted but dropped: ".1234567" gives 123456.
    int scale = 100000;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
      micros += (s[at] - '0') * scale;
      scale /= 10;
      ++at;
    }
    // A dot needs at least one digit, and at most nine are allowed.
    if (at == start || at - start > 9) return std::nullopt;
  }
  int offset_minutes = 0;
  // A zone is required: 'Z'/'z' or a numeric offset. Text with no zone is refused.
  if (at < s.size() && (s[at] == 'Z' || s[at] == 'z')) {
    ++at;
  } else if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
    int oh, om;
    if (!digits(s, at + 1, 2, oh) || at + 3 >= s.size() || s[at + 3] != ':' || !digits(s, at + 4, 2, om) || oh > 23 ||
        om > 59) {
      return std::nullopt;
    }
    // East offsets are subtracted to reach UTC: "+02:00" gives 120 minutes, so 02:30 local becomes
    // 00:30 UTC.
    offset_minutes = (s[at] == '+' ? 1 : -1) * (oh * 60 + om);
    at += 6;
  } else {
    return std::nullopt;
  }
  // Any trailing text after the zone makes the whole string invalid.
  if (at != s.size()) return std::nullopt;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // timegm normalises an impossible day into the next month, e.g. 31 April becomes 1 May.
  // Converting back and comparing the day catches that. The same check rejects 29 February in a
  // non-leap year.
  const std::time_t t = timegm(&tm);
  std::tm back{};
  gmtime_r(&t, &back);
  if (back.tm_mday != day) return std::nullopt;  // 31 April and the like
  return format(static_cast<std::int64_t>(t) - offset_minutes * 60, micros);
}

// The first ten characters of the canonical form are the date, "YYYY-MM-DD".
std::string date_of(std::int64_t unix_secs) { return format(unix_secs, 0).substr(0, 10); }

}  // namespace demo
