#pragma once
// The game's one door to the preference store: every value is one text under one key, written at once.
#include <concepts>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

class FileUtils {
 public:
  // A stored text that does not parse as the asked type, or an integer out of range.
  class FormatError : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  // The single instance, created on first use; callers may keep the reference.
  static FileUtils& getInstance();

  // The stored text (possibly empty) or nullopt when the key is absent.
  std::optional<std::string> ReadFile(std::string_view name) const;
  std::optional<std::string> readStreamingFile(std::string_view name) const { return ReadFile(name); }

  // Stores the value's text form under `name`, replacing any earlier value. False when the store
  // could not take it (logged with the key); the stored value is then the old one.
  bool WriteFile(std::string_view name, std::string_view info);
  bool WriteFile(std::string_view name, const std::string& info) { return WriteFile(name, std::string_view(info)); }
  // Without this a literal would convert to bool; a null text throws std::invalid_argument.
  bool WriteFile(std::string_view name, const char* info);
  bool WriteFile(std::string_view name, bool info);
  bool WriteFile(std::string_view name, float info);
  bool WriteFile(std::string_view name, double info);
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char8_t> &&
             !std::same_as<T, char16_t> && !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>)
  bool WriteFile(std::string_view name, T info) {
    if constexpr (std::is_signed_v<T>) {
      return WriteFile(name, FormatInteger(static_cast<std::int64_t>(info)));
    } else {
      return WriteFile(name, FormatUnsigned(static_cast<std::uint64_t>(info)));
    }
  }
  void WriteFile(std::string_view name, std::nullptr_t) = delete;
  // Stores only when `overwrite` is true; false does nothing, whether or not the key exists.
  bool WriteFile(std::string_view name, std::string_view info, bool overwrite);

  // Absent keys give 0 / false; a text that does not parse throws FormatError.
  std::int32_t ReadInt(std::string_view name) const;
  std::int64_t ReadLong(std::string_view name) const;
  float ReadFloat(std::string_view name) const;
  bool ReadBool(std::string_view name) const;

  // False when the key could not be removed (logged with the key).
  bool DeleteFile(std::string_view name);

  // The text forms and parse rules used above, always in the C locale.
  static std::string FormatInteger(std::int64_t value);
  static std::string FormatUnsigned(std::uint64_t value);
  static std::string FormatBool(bool value) { return value ? "True" : "False"; }
  // General format: the shortest digits that read back to the same float, fixed notation for
  // decimal exponents -4 to 6 (to 8 when more than 7 digits are needed), else "1E+07" style.
  static std::string FormatFloat(float value);
  static std::string FormatDouble(double value);
  // Surrounding blanks and a leading sign allowed, decimal digits only.
  static std::int32_t ParseInt(std::string_view text);
  static std::int64_t ParseLong(std::string_view text);
  // Sign, fraction and exponent; also "NaN", "Infinity" and "-Infinity" as written.
  static float ParseFloat(std::string_view text);
  // "True" or "False" in any letter case, surrounding blanks allowed.
  static bool ParseBool(std::string_view text);

 private:
  FileUtils() = default;

  static FileUtils* _instance;
};
