/*
 * Converts between 100 ns tick counts and calendar fields or text, for dates and periods. A date
 * is split by turning its ticks into whole days, which the two calendar helpers count from 1970.
 * Both Parse functions work on a view that TakeNumber and TakeChar shorten from the front, so the
 * order of those calls is the grammar, and leftover text is an error. Fields out of range raise
 * OverflowException in TimeSpan::Parse, but FormatException in DateTime::Parse.
 */
#include "library/storage/date_time.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/local_clock.h"

namespace sys {
namespace {

// Days between 0001-01-01 and 1970-01-01.
constexpr std::int64_t kDaysTo1970 = 719'162;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // The year is taken to begin in March, which puts the leap day at its end; January and February
  // therefore count to the year before.
  y -= m <= 2;
  // Division cuts toward zero, so negative years are shifted by 399 to land in the era below: -1
  // gives era -1, not 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day within the March year, from 0. For July 29 the shifted month is 4, (153 * 4 + 2) / 5 gives
  // the 122 days from March 1 to July 1, and 29 - 1 more make 150.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  int year;
  int month;
  int day;
};

// Inverse of DaysFromCivil. For z = 0, which is 1970-01-01, 719468 lies in era 4 with 135080 days
// left. That is year 369 of the era, so y is 1969; day 306 of this March year has month index 10,
// January, and the year goes up by one.
Civil CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// month must be 1 to 12, as it indexes the table. February has 28 days in 1900 and 29 in 2000.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

Civil CivilOf(std::int64_t ticks) { return CivilFromDays(ticks / TimeSpan::TicksPerDay - kDaysTo1970); }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Reads 1..max_digits decimal digits at the front of s.
bool TakeNumber(std::string_view& s, int max_digits, std::int64_t& out) {
  std::size_t n = 0;
  while (n < s.size() && n < static_cast<std::size_t>(max_digits) && s[n] >= '0' && s[n] <= '9') ++n;
  if (n == 0) return false;
  std::from_chars(s.data(), s.data() + n, out);
  s.remove_prefix(n);
  return true;
}

bool TakeChar(std::string_view& s, char c) {
  if (s.empty() || s.front() != c) return false;
  s.remove_prefix(1);
  return true;
}

std::int64_t CheckedTicks(double ticks) {
  // NaN compares false with both limits, so it needs its own test. The limits lie just inside the
  // int64_t range of about 9.223e18, because casting a double from outside that range is
  // undefined.
  if (std::isnan(ticks) || ticks > 9.2e18 || ticks < -9.2e18) throw OverflowException("TimeSpan overflowed because the duration is too long.");
  return static_cast<std::int64_t>(ticks);
}

}  // namespace

TimeSpan::TimeSpan(int hours, int minutes, int seconds) : TimeSpan(0, hours, minutes, seconds) {}

TimeSpan::TimeSpan(int days, int hours, int minutes, int seconds, int milliseconds)
    : ticks_(days * TicksPerDay + hours * TicksPerHour + minutes * TicksPerMinute + seconds * TicksPerSecond +
             milliseconds * TicksPerMillisecond) {}

TimeSpan TimeSpan::FromSeconds(double seconds) { return FromMilliseconds(seconds * 1000.0); }

TimeSpan TimeSpan::FromMilliseconds(double milliseconds) {
  const double rounded = std::round(milliseconds);
  return TimeSpan(CheckedTicks(rounded * static_cast<double>(TicksPerMillisecond)));
}

std::string TimeSpan::ToString() const {
  // The magnitude as unsigned: the most negative tick count has no positive twin.
  const bool negative = ticks_ < 0;
  const std::uint64_t t = negative ? 0 - static_cast<std::uint64_t>(ticks_) : static_cast<std::uint64_t>(ticks_);
  const std::uint64_t days = t / TicksPerDay;
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%s", negative ? "-" : "");
  if (days != 0) n += std::snprintf(buf + n, sizeof buf - n, "%llu.", static_cast<unsigned long long>(days));
  n += std::snprintf(buf + n, sizeof buf - n, "%02u:%02u:%02u", static_cast<unsigned>(t / TicksPerHour % 24),
                     static_cast<unsigned>(t / TicksPerMinute % 60), static_cast<unsigned>(t / TicksPerSecond % 60));
  if (const std::uint64_t fraction = t % TicksPerSecond; fraction != 0)
    std::snprintf(buf + n, sizeof buf - n, ".%07u", static_cast<unsigned>(fraction));
  return buf;
}

TimeSpan TimeSpan::Parse(std::string_view text) {
  const std::string original(text);
  auto fail = [&original]() -> TimeSpan { throw FormatException("String '" + original + "' was not recognized as a valid TimeSpan."); };
  std::string_view s = Trim(text);
  const bool negative = TakeChar(s, '-');
  std::int64_t first = 0;
  // Up to 8 digits, because this may turn out to be a day count; an hour of 25 is then refused by
  // range, not by form.
  if (!TakeNumber(s, 8, first)) return fail();
  if (s.empty()) {  // a bare number of days
    if (first > 10'675'199) throw OverflowException("The TimeSpan '" + original + "' is too large.");
    return TimeSpan((negative ? -first : first) * TicksPerDay);
  }
  std::int64_t days = 0, hours = first, minutes = 0, seconds = 0, fraction = 0;
  if (TakeChar(s, '.')) {
    days = first;
    if (!TakeNumber(s, 2, hours)) return fail();
  }
  if (!TakeChar(s, ':') || !TakeNumber(s, 2, minutes)) return fail();
  if (TakeChar(s, ':')) {
    if (!TakeNumber(s, 2, seconds)) return fail();
    if (TakeChar(s, '.')) {
      // Scales the fraction to ticks: ".5" reads as 5 with one digit used, so six multiplications
      // by 10 give 5000000 ticks, half a second.
      const std::size_t before = s.size();
      if (!TakeNumber(s, 7, fraction)) return fail();
      for (std::size_t digits = before - s.size(); digits < 7; ++digits) fraction *= 10;
    }
  }
  if (!s.empty()) return fail();
  // One day less than the bare form allows, so that a time of up to 23:59:59.9999999 can be added
  // without overflowing int64_t.
  if (hours > 23 || minutes > 59 || seconds > 59 || days > 10'675'198)
    throw OverflowException("The TimeSpan '" + original + "' has a field out of range.");
  const std::int64_t ticks =
      days * TicksPerDay + hours * TicksPerHour + minutes * TicksPerMinute + seconds * TicksPerSecond + fraction;
  return TimeSpan(negative ? -ticks : ticks);
}

DateTime::DateTime(std::int64_t ticks) : ticks_(ticks) {
  if (ticks < 0 || ticks > MaxTicks) throw std::out_of_range("DateTime ticks out of range: " + std::to_string(ticks));
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
    throw std::out_of_range("Year, Month, Day, Hour, Minute or Second out of range");
  const std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kDaysTo1970;
  ticks_ = days * TimeSpan::TicksPerDay + hour * TimeSpan::TicksPerHour + minute * TimeSpan::TicksPerMinute +
           second * TimeSpan::TicksPerSecond;
}

DateTime DateTime::Now() { return DateTime(engine::LocalClock::NowTicks()); }

int DateTime::Year() const { return CivilOf(ticks_).year; }
int DateTime::Month() const { return CivilOf(ticks_).month; }
int DateTime::Day() const { return CivilOf(ticks_).day; }

std::string DateTime::ToString() const {
  const Civil c = CivilOf(ticks_);
  char buf[80];  // room for any int in every field
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", c.month, c.day, c.year, Hour(), Minute(), Second());
  return buf;
}

DateTime DateTime::Parse(std::string_view text) {
  const std::string original(text);
  auto fail = [&original]() -> DateTime { throw FormatException("String '" + original + "' was not recognized as a valid DateTime."); };
  std::string_view s = Trim(text);
  std::int64_t month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  if (!TakeNumber(s, 2, month) || !TakeChar(s, '/') || !TakeNumber(s, 2, day) || !TakeChar(s, '/')) return fail();
  const std::size_t before = s.size();
  // TakeNumber accepts fewer digits, so the count used is compared: "26" is not taken as the year
  // 26.
  if (!TakeNumber(s, 4, year) || before - s.size() != 4) return fail();
  if (!s.empty()) {
    if (!TakeChar(s, ' ')) return fail();
    s = Trim(s);
    if (!TakeNumber(s, 2, hour) || !TakeChar(s, ':') || !TakeNumber(s, 2, minute)) return fail();
    if (TakeChar(s, ':') && !TakeNumber(s, 2, second)) return fail();
    if (!s.empty()) return fail();
  }
  // Checked before the constructor runs, so bad fields raise FormatException instead of its
  // std::out_of_range. Negative hours cannot occur, as TakeNumber takes no sign.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(static_cast<int>(year), static_cast<int>(month)) ||
      hour > 23 || minute > 59 || second > 59)
    return fail();
  return DateTime(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day), static_cast<int>(hour),
                  static_cast<int>(minute), static_cast<int>(second));
}

DateTime DateTime::operator+(TimeSpan span) const {
  std::int64_t t = 0;
  // The sum is tested for int64_t overflow before its range, since plain signed overflow is
  // undefined behaviour.
  if (__builtin_add_overflow(ticks_, span.Ticks(), &t) || t < 0 || t > MaxTicks)
    throw std::out_of_range("The added or subtracted value results in an un-representable DateTime.");
  return DateTime(t);
}

}  // namespace sys
