#pragma once
// Shaders (named handles) and materials (named colours, floats, vectors, textures and texture
// placements). Both are assets shared by std::shared_ptr.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/color.h"
#include "engine/math.h"
#include "engine/texture.h"

namespace engine {

class Shader {
 public:
  explicit Shader(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  int maximumLOD() const { return maximum_lod_; }
  void maximumLOD(int v) { maximum_lod_ = v; }

  // The shader of that name; the same handle for the same name within the process. None (logged)
  // for an empty name.
  static std::shared_ptr<Shader> Find(std::string_view name);

 private:
  std::string name_;
  int maximum_lod_ = -1;
};

class Material {
 public:
  // A new material has "_Color" white, as the usual shaders declare it.
  Material();
  explicit Material(std::shared_ptr<Shader> shader);
  Material(const Material&) = default;
  Material& operator=(const Material&) = default;

  const std::string& name() const { return name_; }
  void name(std::string value) { name_ = std::move(value); }
  const std::shared_ptr<Shader>& shader() const { return shader_; }
  void shader(std::shared_ptr<Shader> s) { shader_ = std::move(s); }
  int renderQueue() const { return render_queue_; }
  void renderQueue(int q) { render_queue_ = q; }

  // "_Color" and "_MainTex".
  Color color() const { return GetColor("_Color"); }
  void color(const Color& c) { SetColor("_Color", c); }
  std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
  void mainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }
  Vector2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
  void mainTextureOffset(const Vector2& v) { SetTextureOffset("_MainTex", v); }
  Vector2 mainTextureScale() const { return GetTextureScale("_MainTex"); }
  void mainTextureScale(const Vector2& v) { SetTextureScale("_MainTex", v); }

  // Colours and vectors share one store, as in the original engine: a colour reads back as a vector.
  // Unset names read as zero (scale (1, 1)).
  void SetColor(std::string_view name, const Color& c) { vectors_[std::string(name)] = c.ToVector4(); }
  Color GetColor(std::string_view name) const;
  void SetVector(std::string_view name, const Vector4& v) { vectors_[std::string(name)] = v; }
  Vector4 GetVector(std::string_view name) const;
  void SetFloat(std::string_view name, float v) { floats_[std::string(name)] = v; }
  float GetFloat(std::string_view name) const;
  void SetInt(std::string_view name, int v) { SetFloat(name, static_cast<float>(v)); }
  int GetInt(std::string_view name) const { return static_cast<int>(GetFloat(name)); }
  // A null texture clears the slot.
  void SetTexture(std::string_view name, std::shared_ptr<Texture> t);
  std::shared_ptr<Texture> GetTexture(std::string_view name) const;
  void SetTextureOffset(std::string_view name, const Vector2& v) { offsets_[std::string(name)] = v; }
  Vector2 GetTextureOffset(std::string_view name) const;
  void SetTextureScale(std::string_view name, const Vector2& v) { scales_[std::string(name)] = v; }
  Vector2 GetTextureScale(std::string_view name) const;
  bool HasProperty(std::string_view name) const;

  // Every property of `other`; name and shader stay.
  void CopyPropertiesFromMaterial(const Material& other);

  // Names of the set properties, sorted, for tests and dumps.
  std::vector<std::string> PropertyNames() const;
  // The stores themselves, for writers.
  const std::map<std::string, Vector4, std::less<>>& vectorProperties() const { return vectors_; }
  const std::map<std::string, float, std::less<>>& floatProperties() const { return floats_; }
  const std::map<std::string, std::shared_ptr<Texture>, std::less<>>& textureProperties() const { return textures_; }
  const std::map<std::string, Vector2, std::less<>>& offsetProperties() const { return offsets_; }
  const std::map<std::string, Vector2, std::less<>>& scaleProperties() const { return scales_; }

 private:
  std::string name_;
  std::shared_ptr<Shader> shader_;
  int render_queue_ = 2000;
  std::map<std::string, Vector4, std::less<>> vectors_;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
  std::map<std::string, Vector2, std::less<>> offsets_;
  std::map<std::string, Vector2, std::less<>> scales_;
};

}  // namespace engine
