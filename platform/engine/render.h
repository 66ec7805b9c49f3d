#pragma once
// Renderers and mesh holders: what an object would draw, with which materials, recorded for tests.
// Nothing is drawn.
//
// Materials are shared between renderers (sharedMaterial) until a renderer's material() is read:
// that gives the renderer its own copy, named "<name> (Instance)", once. A clone of an object shares
// its original's materials, instanced ones included, and instances again on its own material().
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/ray.h"
#include "engine/ref.h"
#include "engine/render_material.h"
#include "engine/render_mesh.h"
#include "engine/transform.h"

namespace engine {

enum class ShadowCastingMode { Off = 0, On = 1, TwoSided = 2, ShadowsOnly = 3 };

class Renderer : public Component {
 public:
  Renderer() = default;
  Renderer(const Renderer& o);

  // The renderer's own copy of its first material, made on first read. A renderer without materials
  // gets a new default one, so a read never yields none.
  std::shared_ptr<Material> material();
  void material(std::shared_ptr<Material> m);
  std::shared_ptr<Material> sharedMaterial() const;
  void sharedMaterial(std::shared_ptr<Material> m);
  // Own copies of every material slot (as material() does for the first).
  std::vector<std::shared_ptr<Material>> materials();
  void materials(std::vector<std::shared_ptr<Material>> m);
  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
  void sharedMaterials(std::vector<std::shared_ptr<Material>> m);

  // World-space box of what it draws; a zero-size box at the position when it draws nothing.
  Bounds bounds() const;
  // Seen by some enabled camera whose culling mask has this object's layer (frustum against
  // bounds), while enabled and active. Tests may force the answer.
  bool isVisible() const;
  void ForceVisibleForTests(std::optional<bool> visible) { forced_visible_ = visible; }

  int sortingOrder() const { return sorting_order_; }
  void sortingOrder(int v) { sorting_order_ = v; }
  const std::string& sortingLayerName() const { return sorting_layer_; }
  void sortingLayerName(std::string v) { sorting_layer_ = std::move(v); }
  int lightmapIndex() const { return lightmap_index_; }
  void lightmapIndex(int v) { lightmap_index_ = v; }
  Vector4 lightmapScaleOffset() const { return lightmap_scale_offset_; }
  void lightmapScaleOffset(const Vector4& v) { lightmap_scale_offset_ = v; }
  ShadowCastingMode shadowCastingMode() const { return shadow_casting_; }
  void shadowCastingMode(ShadowCastingMode m) { shadow_casting_ = m; }
  bool receiveShadows() const { return receive_shadows_; }
  void receiveShadows(bool v) { receive_shadows_ = v; }

 protected:
  // Box in the object's own space; none when nothing is drawn.
  virtual std::optional<Bounds> LocalBounds() const { return std::nullopt; }
  // True when LocalBounds() is already in world space.
  virtual bool BoundsInWorldSpace() const { return false; }

 private:
  std::shared_ptr<Material> Instance(std::size_t slot);

  std::vector<std::shared_ptr<Material>> materials_;
  std::vector<bool> owned_;  // slot holds this renderer's own instance
  std::optional<bool> forced_visible_;
  int sorting_order_ = 0;
  std::string sorting_layer_ = "Default";
  int lightmap_index_ = -1;
  Vector4 lightmap_scale_offset_{1.f, 1.f, 0.f, 0.f};
  ShadowCastingMode shadow_casting_ = ShadowCastingMode::On;
  bool receive_shadows_ = true;
};

// Holds the mesh a MeshRenderer on the same object draws. mesh() gives the filter its own copy on
// first read ("<name> Instance"), as material() does.
class MeshFilter : public Component {
 public:
  MeshFilter() = default;
  MeshFilter(const MeshFilter& o) : Component(o), mesh_(o.mesh_) {}

  std::shared_ptr<Mesh> mesh();
  void mesh(std::shared_ptr<Mesh> m);
  const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
  void sharedMesh(std::shared_ptr<Mesh> m);

 private:
  std::shared_ptr<Mesh> mesh_;
  bool owned_ = false;
};

class MeshRenderer : public Renderer {
 protected:
  std::optional<Bounds> LocalBounds() const override;
};

// Draws a mesh whose vertices follow bones. Not a MeshRenderer: GetComponent<MeshRenderer> does not
// find it.
class SkinnedMeshRenderer : public Renderer {
 public:
  SkinnedMeshRenderer() = default;
  SkinnedMeshRenderer(const SkinnedMeshRenderer&) = default;

  const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
  void sharedMesh(std::shared_ptr<Mesh> m) { mesh_ = std::move(m); }
  const std::vector<Ref<Transform>>& bones() const { return bones_; }
  void bones(std::vector<Ref<Transform>> b) { bones_ = std::move(b); }
  const Ref<Transform>& rootBone() const { return root_bone_; }
  void rootBone(Ref<Transform> t) { root_bone_ = std::move(t); }
  bool updateWhenOffscreen() const { return update_when_offscreen_; }
  void updateWhenOffscreen(bool v) { update_when_offscreen_ = v; }
  // Set explicitly, the box used instead of the mesh's.
  std::optional<Bounds> localBounds() const { return local_bounds_; }
  void localBounds(const Bounds& b) { local_bounds_ = b; }

  // The skinned pose in this renderer's own space: each vertex moved by its weighted bones
  // (bone local-to-world × bind pose), then brought into this object's space. Vertices without
  // weights or with missing bones stay where the mesh has them.
  void BakeMesh(Mesh& out) const;

 protected:
  std::optional<Bounds> LocalBounds() const override;

 private:
  std::shared_ptr<Mesh> mesh_;
  std::vector<Ref<Transform>> bones_;
  Ref<Transform> root_bone_;
  bool update_when_offscreen_ = false;
  std::optional<Bounds> local_bounds_;
};

// A polyline with widths and colours.
class LineRenderer : public Renderer {
 public:
  int positionCount() const { return static_cast<int>(positions_.size()); }
  void positionCount(int n);  // new points are at the origin
  void SetVertexCount(int n) { positionCount(n); }
  // An index outside the line is refused (logged).
  void SetPosition(int index, const Vector3& p);
  Vector3 GetPosition(int index) const;
  void SetPositions(std::vector<Vector3> p) { positions_ = std::move(p); }
  const std::vector<Vector3>& positions() const { return positions_; }

  float startWidth() const { return start_width_; }
  void startWidth(float v) { start_width_ = v; }
  float endWidth() const { return end_width_; }
  void endWidth(float v) { end_width_ = v; }
  void SetWidth(float start, float end) {
    start_width_ = start;
    end_width_ = end;
  }
  Color startColor() const { return start_color_; }
  void startColor(const Color& c) { start_color_ = c; }
  Color endColor() const { return end_color_; }
  void endColor(const Color& c) { end_color_ = c; }
  void SetColors(const Color& start, const Color& end) {
    start_color_ = start;
    end_color_ = end;
  }
  bool useWorldSpace() const { return use_world_space_; }
  void useWorldSpace(bool v) { use_world_space_ = v; }
  bool loop() const { return loop_; }
  void loop(bool v) { loop_ = v; }

 protected:
  std::optional<Bounds> LocalBounds() const override;
  bool BoundsInWorldSpace() const override { return use_world_space_; }

 private:
  std::vector<Vector3> positions_;
  float start_width_ = 1.f;
  float end_width_ = 1.f;
  Color start_color_ = Color::white;
  Color end_color_ = Color::white;
  bool use_world_space_ = true;
  bool loop_ = false;
};

// Leaves a trail of the object's world positions: a point each frame the object moved at least
// minVertexDistance while emitting; points older than time() seconds (game time) fall off.
class TrailRenderer : public Renderer {
 public:
  TrailRenderer() = default;
  // A copy starts without a trail.
  TrailRenderer(const TrailRenderer& o);

  float time() const { return time_; }
  void time(float v) { time_ = v; }
  bool emitting() const { return emitting_; }
  void emitting(bool v) { emitting_ = v; }
  bool autodestruct() const { return autodestruct_; }
  void autodestruct(bool v) { autodestruct_ = v; }
  float minVertexDistance() const { return min_vertex_distance_; }
  void minVertexDistance(float v) { min_vertex_distance_ = v; }
  float startWidth() const { return start_width_; }
  void startWidth(float v) { start_width_ = v; }
  float endWidth() const { return end_width_; }
  void endWidth(float v) { end_width_ = v; }
  Color startColor() const { return start_color_; }
  void startColor(const Color& c) { start_color_ = c; }
  Color endColor() const { return end_color_; }
  void endColor(const Color& c) { end_color_ = c; }

  int positionCount() const { return static_cast<int>(points_.size()); }
  Vector3 GetPosition(int index) const;
  // Removes the trail; it does not count as having died out.
  void Clear() {
    points_.clear();
    had_points_ = false;
  }

  void OnEnable() override;
  void LateUpdate() override;

 protected:
  std::optional<Bounds> LocalBounds() const override;
  bool BoundsInWorldSpace() const override { return true; }

 private:
  struct Point {
    Vector3 position;
    double born;
  };
  std::vector<Point> points_;
  float time_ = 5.f;
  bool emitting_ = true;
  bool autodestruct_ = false;
  float min_vertex_distance_ = 0.1f;
  float start_width_ = 1.f;
  float end_width_ = 1.f;
  Color start_color_ = Color::white;
  Color end_color_ = Color::white;
  bool had_points_ = false;
};

}  // namespace engine
