#pragma once
// Named scene layers and 32-bit layer masks. The table is fixed: the game's layers sit at 8 to 14.
//   0 "Default", 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water", 5 "UI",
//   8 "chuanti" (ship hulls), 9 "shan" (islands, terrain), 10 "qiang" (walls),
//   11 "team1", 12 "team2" (the two sides' ships), 13 "kbentity" (server entities), 14 "building".
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace engine {

namespace Layers {
inline constexpr int Default = 0;
inline constexpr int TransparentFX = 1;
inline constexpr int IgnoreRaycast = 2;
inline constexpr int Water = 4;
inline constexpr int UI = 5;
inline constexpr int chuanti = 8;
inline constexpr int shan = 9;
inline constexpr int qiang = 10;
inline constexpr int team1 = 11;
inline constexpr int team2 = 12;
inline constexpr int kbentity = 13;
inline constexpr int building = 14;
inline constexpr int Count = 32;
}  // namespace Layers

// A set of layers, one bit per layer. Held as int like the engine's own masks (layer 31 makes it
// negative); bit tests go through the unsigned value.
struct LayerMask {
  int value = 0;

  constexpr LayerMask() = default;
  constexpr LayerMask(int v) : value(v) {}
  constexpr operator int() const { return value; }
  constexpr std::uint32_t bits() const { return static_cast<std::uint32_t>(value); }
  constexpr bool Contains(int layer) const {
    return layer >= 0 && layer < Layers::Count && (bits() >> layer) & 1u;
  }

  // Layer number of a name, -1 when the table has no such layer.
  static int NameToLayer(std::string_view name);
  // Name of a layer, "" when unnamed or outside 0..31.
  static std::string LayerToName(int layer);
  // Mask of the named layers; an unknown name is logged and adds nothing.
  static int GetMask(std::initializer_list<std::string_view> names);
  static int GetMask(std::span<const std::string> names);
};

// The single bit of a layer, 0 outside 0..31.
constexpr int LayerBit(int layer) {
  return layer >= 0 && layer < Layers::Count ? static_cast<int>(1u << layer) : 0;
}

}  // namespace engine
