#pragma once
// Dates and periods as the library stores them: 100 ns ticks, a date counted from 0001-01-01 00:00
// local time (the same scale as engine::LocalClock). Text forms are fixed, never the device's.
#include <compare>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sys {

// Text that does not have the expected form.
class FormatException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A number outside the range of its target.
class OverflowException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TimeSpan {
 public:
  static constexpr std::int64_t TicksPerMillisecond = 10'000;
  static constexpr std::int64_t TicksPerSecond = 1000 * TicksPerMillisecond;
  static constexpr std::int64_t TicksPerMinute = 60 * TicksPerSecond;
  static constexpr std::int64_t TicksPerHour = 60 * TicksPerMinute;
  static constexpr std::int64_t TicksPerDay = 24 * TicksPerHour;

  constexpr TimeSpan() = default;
  constexpr explicit TimeSpan(std::int64_t ticks) : ticks_(ticks) {}
  TimeSpan(int hours, int minutes, int seconds);
  TimeSpan(int days, int hours, int minutes, int seconds, int milliseconds = 0);

  // Rounded to the nearest millisecond; NaN or out of range raises OverflowException.
  static TimeSpan FromSeconds(double seconds);
  static TimeSpan FromMilliseconds(double milliseconds);

  constexpr std::int64_t Ticks() const { return ticks_; }
  int Days() const { return static_cast<int>(ticks_ / TicksPerDay); }
  int Hours() const { return static_cast<int>(ticks_ / TicksPerHour % 24); }
  int Minutes() const { return static_cast<int>(ticks_ / TicksPerMinute % 60); }
  int Seconds() const { return static_cast<int>(ticks_ / TicksPerSecond % 60); }
  double TotalSeconds() const { return static_cast<double>(ticks_) / TicksPerSecond; }

  // [-][d.]hh:mm:ss[.fffffff]: days only when not zero, the fraction only when not zero.
  std::string ToString() const;
  // [-][d.]hh:mm[:ss[.f...]] or a bare number of days, blanks around allowed.
  static TimeSpan Parse(std::string_view text);

  constexpr auto operator<=>(const TimeSpan&) const = default;
  constexpr TimeSpan operator+(TimeSpan o) const { return TimeSpan(ticks_ + o.ticks_); }
  constexpr TimeSpan operator-(TimeSpan o) const { return TimeSpan(ticks_ - o.ticks_); }
  constexpr TimeSpan operator-() const { return TimeSpan(-ticks_); }

 private:
  std::int64_t ticks_ = 0;
};

class DateTime {
 public:
  static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999

  constexpr DateTime() = default;  // the earliest date, 0001-01-01 00:00:00
  // Ticks outside 0..MaxTicks raise std::out_of_range.
  explicit DateTime(std::int64_t ticks);
  // Fields outside their ranges raise std::out_of_range.
  DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

  static constexpr DateTime MinValue() { return DateTime(); }
  // The local clock (engine::LocalClock).
  static DateTime Now();

  constexpr std::int64_t Ticks() const { return ticks_; }
  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerHour % 24); }
  int Minute() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerMinute % 60); }
  int Second() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerSecond % 60); }
  DateTime Date() const { return DateTime(ticks_ - ticks_ % TimeSpan::TicksPerDay); }

  // MM/dd/yyyy HH:mm:ss, two-digit fields, four-digit year, 24-hour clock.
  std::string ToString() const;
  // M/d/yyyy [H:m[:s]]; one- or two-digit fields. Anything else raises FormatException.
  static DateTime Parse(std::string_view text);

  constexpr auto operator<=>(const DateTime&) const = default;
  // Leaving 0001..9999 raises std::out_of_range.
  DateTime operator+(TimeSpan span) const;
  DateTime operator-(TimeSpan span) const { return *this + -span; }
  TimeSpan operator-(DateTime other) const { return TimeSpan(ticks_ - other.ticks_); }

 private:
  std::int64_t ticks_ = 0;
};

}  // namespace sys
