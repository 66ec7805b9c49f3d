/*
 * Stores lighting values in two plain structs per engine and gives access to them through static
 * functions. RenderSettings and LightmapSettings hold no data: each accessor calls state(), which
 * finds the struct belonging to the current engine, so the same call can read different values
 * after the current engine changes. Light differs in that its values live in the component itself.
 * Setters store what they are given without checking or clamping it.
 */
#pragma once
// Scene lighting state: fog, ambient light and skybox (RenderSettings), baked lightmaps and light
// probes (LightmapSettings), and light components. Per engine; only recorded.
#include <memory>
#include <string>
#include <vector>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/render_material.h"
#include "engine/texture.h"

namespace engine {

class Engine;

enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

struct RenderSettingsState {
  // The engine argument is ignored; the defaults come from the member initializers.
  explicit RenderSettingsState(Engine&) {}
  bool fog = false;
  Color fogColor{0.5f, 0.5f, 0.5f, 1.f};
  FogMode fogMode = FogMode::ExponentialSquared;
  // Density and the start and end distances are kept side by side, so switching fogMode loses none
  // of them.
  float fogDensity = 0.01f;
  float fogStartDistance = 0.f;
  float fogEndDistance = 300.f;
  Color ambientLight{0.2f, 0.2f, 0.2f, 1.f};
  float ambientIntensity = 1.f;
  std::shared_ptr<Material> skybox;
};

// The current engine's render settings, in the original engine's static spelling.
class RenderSettings {
 public:
  // Returns a reference into the current engine's state, so writing through it has the same effect
  // as the setters. Do not keep it across a change of engine.
  static RenderSettingsState& state();

  static bool fog() { return state().fog; }
  static void fog(bool v) { state().fog = v; }
  static Color fogColor() { return state().fogColor; }
  static void fogColor(const Color& c) { state().fogColor = c; }
  static FogMode fogMode() { return state().fogMode; }
  static void fogMode(FogMode m) { state().fogMode = m; }
  static float fogDensity() { return state().fogDensity; }
  static void fogDensity(float v) { state().fogDensity = v; }
  static float fogStartDistance() { return state().fogStartDistance; }
  static void fogStartDistance(float v) { state().fogStartDistance = v; }
  static float fogEndDistance() { return state().fogEndDistance; }
  static void fogEndDistance(float v) { state().fogEndDistance = v; }
  static Color ambientLight() { return state().ambientLight; }
  static void ambientLight(const Color& c) { state().ambientLight = c; }
  static float ambientIntensity() { return state().ambientIntensity; }
  static void ambientIntensity(float v) { state().ambientIntensity = v; }
  static std::shared_ptr<Material> skybox() { return state().skybox; }
  // Shares the material rather than copying it, so later edits by the caller show up here. Null
  // leaves no skybox.
  static void skybox(std::shared_ptr<Material> m) { state().skybox = std::move(m); }
};

// One baked lightmap: its colour map and its direction map (either may be none).
struct LightmapData {
  std::shared_ptr<Texture2D> lightmapColor;
  std::shared_ptr<Texture2D> lightmapDir;
};

// Baked light probes: an asset with the probe positions.
class LightProbes {
 public:
  LightProbes() = default;
  // Positions have no setter, so a different set of probes means a new object.
  explicit LightProbes(std::vector<Vector3> positions) : positions_(std::move(positions)) {}
  const std::string& name() const { return name_; }
  void name(std::string v) { name_ = std::move(v); }
  const std::vector<Vector3>& positions() const { return positions_; }
  int count() const { return static_cast<int>(positions_.size()); }

 private:
  std::string name_;
  std::vector<Vector3> positions_;
};

enum class LightmapsMode { NonDirectional = 0, CombinedDirectional = 1 };

struct LightmapSettingsState {
  explicit LightmapSettingsState(Engine&) {}
  std::vector<LightmapData> lightmaps;
  std::shared_ptr<LightProbes> lightProbes;
  LightmapsMode lightmapsMode = LightmapsMode::NonDirectional;
};

class LightmapSettings {
 public:
  static LightmapSettingsState& state();

  // Refers to the live list, so a later lightmaps(v) changes what the caller sees; copy it to keep
  // the old one.
  static const std::vector<LightmapData>& lightmaps() { return state().lightmaps; }
  // Replaces the whole list; to change one entry, edit state().lightmaps.
  static void lightmaps(std::vector<LightmapData> v) { state().lightmaps = std::move(v); }
  static std::shared_ptr<LightProbes> lightProbes() { return state().lightProbes; }
  static void lightProbes(std::shared_ptr<LightProbes> p) { state().lightProbes = std::move(p); }
  static LightmapsMode lightmapsMode() { return state().lightmapsMode; }
  static void lightmapsMode(LightmapsMode m) { state().lightmapsMode = m; }
};

enum class LightType { Spot = 0, Directional = 1, Point = 2, Area = 3 };
enum class LightShadows { None = 0, Hard = 1, Soft = 2 };

class Light : public Component {
 public:
  LightType type() const { return type_; }
  void type(LightType t) { type_ = t; }
  Color color() const { return color_; }
  void color(const Color& c) { color_ = c; }
  float intensity() const { return intensity_; }
  void intensity(float v) { intensity_ = v; }
  float range() const { return range_; }
  void range(float v) { range_ = v; }
  float spotAngle() const { return spot_angle_; }
  void spotAngle(float v) { spot_angle_ = v; }
  LightShadows shadows() const { return shadows_; }
  void shadows(LightShadows s) { shadows_ = s; }
  float shadowStrength() const { return shadow_strength_; }
  void shadowStrength(float v) { shadow_strength_ = v; }
  int cullingMask() const { return culling_mask_; }
  void cullingMask(int m) { culling_mask_ = m; }

 private:
  LightType type_ = LightType::Point;
  Color color_ = Color::white;
  float intensity_ = 1.f;
  // Range and spot angle are kept for every light type, so changing type() does not reset them.
  float range_ = 10.f;
  float spot_angle_ = 30.f;
  LightShadows shadows_ = LightShadows::None;
  float shadow_strength_ = 1.f;
  // All bits are set, so every layer is included: for layer 5, -1 & (1 << 5) is 32, not zero.
  int culling_mask_ = -1;
};

}  // namespace engine
