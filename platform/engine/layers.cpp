/*
 * Translates between layer names and numbers through one fixed table, and builds masks from names.
 * Both GetMask forms fold their names through AddName, which looks each up and sets its bit.
 */
#include "engine/layers.h"

#include <array>

#include "engine/log.h"

namespace engine {

namespace {

// Filled at compile time and indexed by layer number; slots without a name, such as 3, stay empty.
constexpr std::array<std::string_view, Layers::Count> kNames = [] {
  std::array<std::string_view, Layers::Count> n{};
  n[Layers::Default] = "Default";
  n[Layers::TransparentFX] = "TransparentFX";
  n[Layers::IgnoreRaycast] = "Ignore Raycast";
  n[Layers::Water] = "Water";
  n[Layers::UI] = "UI";
  n[Layers::chuanti] = "chuanti";
  n[Layers::shan] = "shan";
  n[Layers::qiang] = "qiang";
  n[Layers::team1] = "team1";
  n[Layers::team2] = "team2";
  n[Layers::kbentity] = "kbentity";
  n[Layers::building] = "building";
  return n;
}();

int AddName(int mask, std::string_view name) {
  const int layer = LayerMask::NameToLayer(name);
  if (layer < 0) {
    Log::Warning("physics", "LayerMask.GetMask: no layer named '" + std::string(name) + "'; it adds nothing to the mask");
    return mask;
  }
  return mask | LayerBit(layer);
}

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  // Without this check an empty name would match the first unnamed slot and return 3.
  if (name.empty()) return -1;
  for (int i = 0; i < Layers::Count; ++i)
    if (kNames[i] == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer >= Layers::Count) return {};
  return std::string(kNames[layer]);
}

// {"Water", "UI"} gives 16 | 32 = 48; a repeated name changes nothing, and an empty list gives 0.
int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  int mask = 0;
  for (std::string_view n : names) mask = AddName(mask, n);
  return mask;
}

int LayerMask::GetMask(std::span<const std::string> names) {
  int mask = 0;
  for (const std::string& n : names) mask = AddName(mask, n);
  return mask;
}

}  // namespace engine
