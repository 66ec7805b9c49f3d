#pragma once
// Untyped checked handle of an engine object: a slot index and the slot's generation. Zero is none.
#include <cstdint>
#include <functional>

namespace engine {

struct Handle {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;

  constexpr bool IsNone() const { return index == 0; }
  constexpr bool operator==(const Handle&) const = default;
  constexpr auto operator<=>(const Handle&) const = default;
};

}  // namespace engine

template <>
struct std::hash<engine::Handle> {
  std::size_t operator()(const engine::Handle& h) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t(h.generation) << 32) | h.index);
  }
};
