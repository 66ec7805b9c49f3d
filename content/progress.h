#pragma once
// Reading and writing the progress fields that records keep under "<record key><field name>", and
// the rule every stored integer of the player state is read by: a text that is not an integer, or
// one outside the range its user can take, is damage; the field keeps its value, the damage is
// logged once with the key, and the stored text is left as it was.
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class FileUtils;

namespace Korvel::Info {

// Inclusive bounds of a stored integer.
struct Bounds {
  std::int32_t min = std::numeric_limits<std::int32_t>::min();
  std::int32_t max = std::numeric_limits<std::int32_t>::max();
};

// Grades of an upgrade system, the stars of a mission, and silver or gold amounts (balances are
// held at the top of this range).
inline constexpr Bounds kGrades{0, 4};
inline constexpr Bounds kStars{0, 3};
inline constexpr Bounds kAmounts{0, 999999};

// The text as an integer within `bounds`; nullopt with the reason in `why` otherwise.
std::optional<std::int32_t> ParseBounded(std::string_view text, Bounds bounds, std::string& why);

// Logs a damaged stored value: its key, its text, what is wrong with it and what is used instead.
void LogDamaged(std::string_view key, std::string_view text, std::string_view why, std::string_view instead);

// Replaces `field` with the stored integer when the key exists; damage keeps the field.
void LoadProgress(const FileUtils& file, const std::string& name, int& field, Bounds bounds = {});

// Fills `fields` in order from the comma-joined text stored under `name` (empty pieces dropped).
// A damaged piece keeps its entry; pieces beyond the entries are ignored; both logged.
void LoadProgressList(const FileUtils& file, const std::string& name, std::span<int> fields, Bounds bounds = {});

}  // namespace Korvel::Info
