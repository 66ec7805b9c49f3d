/*
 * Looks up an event's parameters and renders events as text for test messages and streams.
 */
#include "analytics/event.h"

#include <ostream>

namespace analytics {

std::optional<std::string> Event::Param(std::string_view key) const {
  if (!params) return std::nullopt;
  for (const auto& [k, v] : *params)
    if (k == key) return v;
  return std::nullopt;
}

// An empty table still gets its braces: Empty{} as against plain Empty. Repeated keys all appear,
// as in Twice{k=1, k=2}.
std::string ToString(const Event& event) {
  std::string out = event.name;
  if (!event.params) return out;
  out += '{';
  bool first = true;
  for (const auto& [k, v] : *event.params) {
    if (!first) out += ", ";
    first = false;
    out += k;
    out += '=';
    out += v;
  }
  out += '}';
  return out;
}

// GoogleTest finds this function by its name and prints events through it when an assertion fails.
void PrintTo(const Event& event, std::ostream* os) { *os << ToString(event); }
std::ostream& operator<<(std::ostream& os, const Event& event) { return os << ToString(event); }

}  // namespace analytics
