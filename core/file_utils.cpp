/*
 * Turns values into text and back, and passes that text to and from the preference store. Writes
 * format the value first and end in the string_view overload of WriteFile, which logs a refused
 * save. Typed reads go through ReadFile and then a parser, so an absent key gives zero or false
 * while a malformed text throws FormatError. Number conversion uses to_chars and from_chars, which
 * ignore the process locale.
 */
#include "core/file_utils.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "engine/log.h"
#include "engine/prefs.h"

FileUtils* FileUtils::_instance = nullptr;

namespace {

// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Callers pass the untrimmed text, so the message shows just what was stored. Being noreturn, it
// can end a function that returns a value.
[[noreturn]] void Fail(std::string_view text, std::string_view what) {
  throw FileUtils::FormatError("stored text \"" + std::string(text) + "\" is not " + std::string(what));
}

// Parses the digits as an unsigned 64-bit magnitude and applies the sign last, so the most
// negative value can be read without overflow on the way.
template <class T>
T ParseSigned(std::string_view text, std::string_view what) {
  std::string_view s = Trim(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Checked after the sign is removed, so a lone "+" or "-" fails like a blank text.
  if (s.empty()) Fail(text, what);
  for (char c : s) {
    if (c < '0' || c > '9') Fail(text, what);
  }
  std::uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
  const auto max = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
  // The negative side reaches one further: for 32 bits, "-2147483648" passes and "2147483648" does
  // not. The error code is needed too, since from_chars leaves magnitude at 0 when the digits
  // exceed 64 bits.
  if (ec == std::errc::result_out_of_range || magnitude > max + (negative ? 1 : 0)) {
    throw FileUtils::FormatError("stored text \"" + std::string(text) + "\" is out of range for " +
                                 std::string(what));
  }
  if (ec != std::errc() || end != s.data() + s.size()) Fail(text, what);
  if (!negative) return static_cast<T>(magnitude);
  // max + 1 does not fit in T as a positive number, so it cannot go through the negation below.
  if (magnitude == max + 1) return std::numeric_limits<T>::min();
  return static_cast<T>(-static_cast<T>(magnitude));
}

// Decimal order of magnitude of a syntactically valid number text, enough to tell an
// overflow from an underflow.
long long DecimalOrder(std::string_view s) {
  // Counts the place of the first nonzero digit and adds the exponent: "1e39" gives 1 + 39 = 40,
  // "1e-50" gives 1 - 50 = -49, and "0.001" gives -2.
  long long order = 0;
  bool seen_digit = false;
  bool after_point = false;
  std::size_t i = 0;
  for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
    char c = s[i];
    if (c == '.') {
      after_point = true;
      continue;
    }
    if (!seen_digit) {
      if (c == '0') {
        if (after_point) --order;
        continue;
      }
      seen_digit = true;
    }
    if (!after_point) ++order;
  }
  if (!seen_digit) return 0;
  long long exponent = 0;
  if (i < s.size()) {
    ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    for (; i < s.size(); ++i) {
      // Stops growing at a billion, so a very long exponent cannot overflow yet keeps its sign and
      // size class.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return order + exponent;
}

// Takes the shortest digits and the exponent from to_chars, then lays them out again as fixed or
// "E" notation. Infinity and NaN are handled first because they have no digits to split.
template <class T>
std::string FormatGeneral(T value, int digits_short, int digits_long) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  // Shortest round-trip digits in scientific form: [-]d[.ddd]e[+-]XX
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  std::size_t e = sci.find('e');
  std::string_view mantissa = sci.substr(0, e);
  int exponent = 0;
  // from_chars does not accept a leading '+', so it is stepped over; a '-' is left for it to read.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
  bool negative = !mantissa.empty() && mantissa.front() == '-';
  if (negative) mantissa.remove_prefix(1);
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits.push_back(c);
  }
  // The digit count sets the limit for fixed notation. As floats, 1e7 has one digit, so the limit
  // is 7 and exponent 7 gives "1E+07"; 16777216 has eight, so the limit is 9 and it stays fixed.
  int precision = static_cast<int>(digits.size()) <= digits_short ? digits_short : digits_long;
  std::string out = negative ? "-" : "";
  if (exponent > -5 && exponent < precision) {
    if (exponent < 0) {
      out += "0.";
      // 0.0001 has digits "1" and exponent -4, so three zeros go between the point and the digit.
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    } else if (static_cast<int>(digits.size()) <= exponent + 1) {
      out += digits;
      // Pads whole numbers: 200 has digits "2" and exponent 2, so two zeros follow.
      out.append(static_cast<std::size_t>(exponent + 1) - digits.size(), '0');
    } else {
      // The point falls after exponent + 1 digits: 1234.5 has digits "12345" and exponent 3, so it
      // is split as "1234" and "5".
      out += digits.substr(0, static_cast<std::size_t>(exponent + 1));
      out += '.';
      out += digits.substr(static_cast<std::size_t>(exponent + 1));
    }
    return out;
  }
  out += digits.substr(0, 1);
  if (digits.size() > 1) {
    out += '.';
    out += digits.substr(1);
  }
  out += exponent < 0 ? "E-" : "E+";
  int magnitude = exponent < 0 ? -exponent : exponent;
  // Keeps the exponent at two digits or more, as in "1E-05".
  if (magnitude < 10) out += '0';
  out += std::to_string(magnitude);
  return out;
}

template <class T>
T ParseReal(std::string_view text, std::string_view what) {
  std::string_view s = Trim(text);
  // These words are matched in this letter case alone; "nan" or "inf" falls through and is refused
  // at its first letter.
  if (s == "NaN") return std::numeric_limits<T>::quiet_NaN();
  if (s == "Infinity" || s == "+Infinity") return std::numeric_limits<T>::infinity();
  if (s == "-Infinity") return -std::numeric_limits<T>::infinity();
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // from_chars would also take its own spellings of infinity and NaN, and a second sign.
  if (s.empty() || !(s.front() == '.' || (s.front() >= '0' && s.front() <= '9'))) Fail(text, what);
  T value{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  // An unread rest is an error even when a number was found: "1e" stops after "1", and "1.2.3"
  // after "1.2".
  if (end != s.data() + s.size() || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
    Fail(text, what);
  }
  if (ec == std::errc::result_out_of_range) {
    // from_chars reports too large and too small with the same code. Either kind lies many powers
    // of ten away from 1, so the sign of the order is enough to separate them.
    if (DecimalOrder(s) > 0) {
      throw FileUtils::FormatError("stored text \"" + std::string(text) + "\" is out of range for " +
                                   std::string(what));
    }
    value = 0;  // too small to hold: reads as zero
  }
  // Negating afterwards keeps the sign of zero, so "-0" reads as negative zero.
  return negative ? -value : value;
}

}  // namespace

FileUtils& FileUtils::getInstance() {
  if (_instance == nullptr) _instance = new FileUtils();
  return *_instance;
}

// Reports absence as nullopt, never as an empty text, which is what lets the typed readers choose
// between a default and a parse error.
std::optional<std::string> FileUtils::ReadFile(std::string_view name) const {
  engine::PrefStore& store = engine::PlayerPrefs::Store();
  std::optional<engine::PrefKind> kind = store.Kind(name);
  if (!kind) return std::nullopt;
  // Everything the game writes is text; a number row written past this door reads as its text.
  switch (*kind) {
    case engine::PrefKind::Int:
      return FormatInteger(store.GetInt(name).value_or(0));
    case engine::PrefKind::Float:
      return FormatFloat(store.GetFloat(name).value_or(0.f));
    case engine::PrefKind::Text:
      break;
  }
  return store.GetString(name).value_or(std::string());
}

bool FileUtils::WriteFile(std::string_view name, std::string_view info) {
  if (engine::PlayerPrefs::SetString(name, info)) return true;
  engine::Log::Error("FileUtils", "The value of \"" + std::string(name) +
                                      "\" was not saved; the game goes on with it, but the store keeps the old one.");
  return false;
}

bool FileUtils::WriteFile(std::string_view name, const char* info) {
  // Must come before the string_view is made, because building one from a null pointer is
  // undefined.
  if (info == nullptr) {
    throw std::invalid_argument("FileUtils::WriteFile: no value for key \"" + std::string(name) + "\"");
  }
  return WriteFile(name, std::string_view(info));
}

bool FileUtils::WriteFile(std::string_view name, bool info) { return WriteFile(name, FormatBool(info)); }

bool FileUtils::WriteFile(std::string_view name, float info) { return WriteFile(name, FormatFloat(info)); }

bool FileUtils::WriteFile(std::string_view name, double info) { return WriteFile(name, FormatDouble(info)); }

bool FileUtils::WriteFile(std::string_view name, std::string_view info, bool overwrite) {
  // True here means that nothing failed, not that the value was stored.
  return overwrite ? WriteFile(name, info) : true;
}

std::int32_t FileUtils::ReadInt(std::string_view name) const {
  auto text = ReadFile(name);
  return text ? ParseInt(*text) : 0;
}

std::int64_t FileUtils::ReadLong(std::string_view name) const {
  auto text = ReadFile(name);
  return text ? ParseLong(*text) : 0;
}

float FileUtils::ReadFloat(std::string_view name) const {
  auto text = ReadFile(name);
  return text ? ParseFloat(*text) : 0.f;
}

bool FileUtils::ReadBool(std::string_view name) const {
  auto text = ReadFile(name);
  return text ? ParseBool(*text) : false;
}

bool FileUtils::DeleteFile(std::string_view name) {
  // An absent key counts as removed, so the error is logged only when an existing key stays
  // behind.
  if (!engine::PlayerPrefs::HasKey(name) || engine::PlayerPrefs::DeleteKey(name)) return true;
  engine::Log::Error("FileUtils", "The key \"" + std::string(name) + "\" could not be removed from the store.");
  return false;
}

std::string FileUtils::FormatInteger(std::int64_t value) {
  // The longest 64-bit value takes 20 characters, sign included, so to_chars cannot run out of
  // room.
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

std::string FileUtils::FormatUnsigned(std::uint64_t value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

// Nine significant digits are enough to tell any two floats apart, and 17 do the same for doubles
// below.
std::string FileUtils::FormatFloat(float value) { return FormatGeneral(value, 7, 9); }

std::string FileUtils::FormatDouble(double value) { return FormatGeneral(value, 15, 17); }

std::int32_t FileUtils::ParseInt(std::string_view text) { return ParseSigned<std::int32_t>(text, "a 32-bit integer"); }

std::int64_t FileUtils::ParseLong(std::string_view text) { return ParseSigned<std::int64_t>(text, "a 64-bit integer"); }

float FileUtils::ParseFloat(std::string_view text) { return ParseReal<float>(text, "a float"); }

bool FileUtils::ParseBool(std::string_view text) {
  std::string_view s = Trim(text);
  // Only the stored text is folded to lower case, so word must be given in lower case.
  auto equals = [s](std::string_view word) {
    if (s.size() != word.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
      char c = s[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != word[i]) return false;
    }
    return true;
  };
  if (equals("true")) return true;
  if (equals("false")) return false;
  Fail(text, "\"True\" or \"False\"");
}
