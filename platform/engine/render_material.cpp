/*
 * Hands out shaders by name from a process-wide table and stores material properties in one map
 * per kind, keyed by name. Reads of an unset property return a default and do not add it, so
 * HasProperty() and PropertyNames() report only what was set.
 */
#include "engine/render_material.h"

#include <mutex>
#include <set>

#include "engine/log.h"
#include "engine/reset.h"

namespace engine {
namespace {

struct ShaderTable {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Shader>, std::less<>> shaders;
};
ShaderTable& Shaders() {
  static ShaderTable t;
  return t;
}
// Materials hold their shader by shared pointer, so they keep it after a reset; the next Find() of
// that name makes a different object.
StaticResetter g_reset_shaders("engine.Shader", [] {
  std::lock_guard lock(Shaders().mutex);
  Shaders().shaders.clear();
});

template <class Map, class T>
T Lookup(const Map& m, std::string_view name, T fallback) {
  auto it = m.find(name);
  return it == m.end() ? fallback : it->second;
}

}  // namespace

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
  if (name.empty()) {
    Log::Warning("engine", "Shader::Find with an empty name gives no shader");
    return nullptr;
  }
  auto& t = Shaders();
  std::lock_guard lock(t.mutex);
  auto it = t.shaders.find(name);
  // An unknown name is not an error: it gets a new shader, and later calls with that name return
  // the same one until the table is cleared.
  if (it == t.shaders.end()) it = t.shaders.emplace(std::string(name), std::make_shared<Shader>(std::string(name))).first;
  return it->second;
}

// Gives every new material a white "_Color", so reading it before any set does not fall back to
// zero.
Material::Material() { SetColor("_Color", Color::white); }

Material::Material(std::shared_ptr<Shader> shader) : Material() {
  shader_ = std::move(shader);
  if (shader_) name_ = shader_->name();
}

Color Material::GetColor(std::string_view name) const { return Color(Lookup(vectors_, name, Vector4(0.f))); }
Vector4 Material::GetVector(std::string_view name) const { return Lookup(vectors_, name, Vector4(0.f)); }
float Material::GetFloat(std::string_view name) const { return Lookup(floats_, name, 0.f); }

// Null removes the entry instead of storing it, so an emptied texture does not count in
// HasProperty().
void Material::SetTexture(std::string_view name, std::shared_ptr<Texture> t) {
  if (t)
    textures_[std::string(name)] = std::move(t);
  else if (auto it = textures_.find(name); it != textures_.end())
    textures_.erase(it);
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view name) const {
  return Lookup(textures_, name, std::shared_ptr<Texture>());
}
Vector2 Material::GetTextureOffset(std::string_view name) const { return Lookup(offsets_, name, Vector2(0.f)); }
Vector2 Material::GetTextureScale(std::string_view name) const { return Lookup(scales_, name, Vector2(1.f)); }

bool Material::HasProperty(std::string_view name) const {
  return vectors_.contains(name) || floats_.contains(name) || textures_.contains(name) || offsets_.contains(name) ||
         scales_.contains(name);
}

// Replaces the maps rather than merging them, so properties missing from other are lost. Name and
// shader stay.
void Material::CopyPropertiesFromMaterial(const Material& other) {
  vectors_ = other.vectors_;
  floats_ = other.floats_;
  textures_ = other.textures_;
  offsets_ = other.offsets_;
  scales_ = other.scales_;
  render_queue_ = other.render_queue_;
}

std::vector<std::string> Material::PropertyNames() const {
  // The set merges names used in several maps, such as a texture and its offset, and gives them in
  // sorted order.
  std::set<std::string> names;
  for (auto& [k, v] : vectors_) names.insert(k);
  for (auto& [k, v] : floats_) names.insert(k);
  for (auto& [k, v] : textures_) names.insert(k);
  for (auto& [k, v] : offsets_) names.insert(k);
  for (auto& [k, v] : scales_) names.insert(k);
  return {names.begin(), names.end()};
}

}  // namespace engine
