#pragma once
// One analytics event: a name and, unless it was logged by name alone, its text parameters in
// the order they were added.
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace analytics {

using Param = std::pair<std::string, std::string>;
using Params = std::vector<Param>;

struct Event {
  std::string name;
  // nullopt: logged without a parameter table (not the same as an empty table).
  std::optional<Params> params;

  bool hasParams() const { return params.has_value(); }
  // The first value under `key`; nullopt when absent or when the event has no table.
  std::optional<std::string> Param(std::string_view key) const;

  bool operator==(const Event&) const = default;
};

// "Name" or "Name{key=value, ...}", for test messages and transcripts.
std::string ToString(const Event& event);
void PrintTo(const Event& event, std::ostream* os);
std::ostream& operator<<(std::ostream& os, const Event& event);

}  // namespace analytics
