/*
 * Works out what each renderer would draw: its materials, its world box, whether a camera sees it,
 * and a posed copy of a skinned mesh. Renderer and MeshFilter copy a shared material or mesh on
 * the first private read and set an owned flag, so later reads return the same copy; assigning a
 * new one clears the flag. isVisible() tests cameras against bounds(), which takes LocalBounds()
 * from the subclass and transforms it unless it is already in world space. Trails age and grow in
 * LateUpdate().
 */
#include "engine/render.h"

#include <algorithm>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/time.h"

namespace engine {
namespace {

// A null slot still yields a usable material, named "Default-Material (Instance)". The suffix is
// added each time, so instancing a clone of "Wood (Instance)" gives "Wood (Instance) (Instance)".
std::shared_ptr<Material> CopyOf(const std::shared_ptr<Material>& m) {
  auto copy = m ? std::make_shared<Material>(*m) : std::make_shared<Material>();
  copy->name((m ? m->name() : std::string("Default-Material")) + " (Instance)");
  return copy;
}

Bounds WorldBox(const Bounds& local, const Matrix4x4& m) {
  const Vector3 lo = local.min(), hi = local.max();
  Bounds out(TransformPoint(m, lo), Vector3(0.f));
  // The box starts at the lo corner and takes in the other seven. The bits of i choose hi or lo
  // per axis, so i = 5 (binary 101) is hi.x, lo.y, hi.z. All eight are needed because a rotation
  // can make any corner the extreme one.
  for (int i = 1; i < 8; ++i)
    out.Encapsulate(TransformPoint(m, Vector3((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z)));
  return out;
}

std::optional<Bounds> BoxOf(const std::vector<Vector3>& points) {
  if (points.empty()) return std::nullopt;
  Bounds b(points[0], Vector3(0.f));
  for (const auto& p : points) b.Encapsulate(p);
  return b;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Renderer

Renderer::Renderer(const Renderer& o)
    : Component(o),
      materials_(o.materials_),
      owned_(o.materials_.size(), false),
      forced_visible_(o.forced_visible_),
      sorting_order_(o.sorting_order_),
      sorting_layer_(o.sorting_layer_),
      lightmap_index_(o.lightmap_index_),
      lightmap_scale_offset_(o.lightmap_scale_offset_),
      shadow_casting_(o.shadow_casting_),
      receive_shadows_(o.receive_shadows_) {}

// Grows both lists together, since owned_ is indexed by material slot. Slots added below the
// requested one stay null and unowned.
std::shared_ptr<Material> Renderer::Instance(std::size_t slot) {
  if (slot >= materials_.size()) {
    materials_.resize(slot + 1);
    owned_.resize(slot + 1, false);
  }
  if (!owned_[slot]) {
    materials_[slot] = CopyOf(materials_[slot]);
    owned_[slot] = true;
  }
  return materials_[slot];
}

std::shared_ptr<Material> Renderer::material() { return Instance(0); }

void Renderer::material(std::shared_ptr<Material> m) { sharedMaterial(std::move(m)); }

std::shared_ptr<Material> Renderer::sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }

void Renderer::sharedMaterial(std::shared_ptr<Material> m) {
  if (materials_.empty()) {
    materials_.push_back(std::move(m));
    owned_.push_back(false);
  } else {
    materials_[0] = std::move(m);
    // The next material() read must copy this one instead of handing out an object other renderers
    // may hold.
    owned_[0] = false;
  }
}

std::vector<std::shared_ptr<Material>> Renderer::materials() {
  // Instance() never grows the list here, so a renderer with no materials returns an empty list,
  // whereas material() would create one.
  for (std::size_t i = 0; i < materials_.size(); ++i) Instance(i);
  return materials_;
}

void Renderer::materials(std::vector<std::shared_ptr<Material>> m) { sharedMaterials(std::move(m)); }

void Renderer::sharedMaterials(std::vector<std::shared_ptr<Material>> m) {
  materials_ = std::move(m);
  owned_.assign(materials_.size(), false);
}

Bounds Renderer::bounds() const {
  const Transform& t = transform();
  const std::optional<Bounds> local = LocalBounds();
  if (!local) return Bounds(t.position(), Vector3(0.f));
  if (BoundsInWorldSpace()) return *local;
  return WorldBox(*local, t.localToWorldMatrix());
}

bool Renderer::isVisible() const {
  // The forced answer wins even over a disabled or inactive object.
  if (forced_visible_) return *forced_visible_;
  if (!enabled() || destroying() || !gameObject().activeInHierarchy()) return false;
  // Layer n is bit n of the mask, so layer 5 tests 32.
  const int bit = 1 << gameObject().layer();
  const Bounds b = bounds();
  for (const auto& cam : Camera::allCameras())
    if ((cam->cullingMask() & bit) != 0 && cam->CanSee(b)) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// MeshFilter and mesh renderers

std::shared_ptr<Mesh> MeshFilter::mesh() {
  if (!owned_) {
    // A filter with no mesh gets an empty one with an empty name, and sharedMesh() returns the
    // copy from then on.
    auto copy = mesh_ ? std::make_shared<Mesh>(*mesh_) : std::make_shared<Mesh>();
    copy->name(mesh_ ? mesh_->name() + " Instance" : std::string());
    mesh_ = std::move(copy);
    owned_ = true;
  }
  return mesh_;
}

void MeshFilter::mesh(std::shared_ptr<Mesh> m) { sharedMesh(std::move(m)); }

void MeshFilter::sharedMesh(std::shared_ptr<Mesh> m) {
  mesh_ = std::move(m);
  owned_ = false;
}

std::optional<Bounds> MeshRenderer::LocalBounds() const {
  auto filter = GetComponent<MeshFilter>();
  if (!filter || !filter->sharedMesh()) return std::nullopt;
  return filter->sharedMesh()->bounds();
}

std::optional<Bounds> SkinnedMeshRenderer::LocalBounds() const {
  if (local_bounds_) return local_bounds_;
  if (!mesh_) return std::nullopt;
  return mesh_->bounds();
}

void SkinnedMeshRenderer::BakeMesh(Mesh& out) const {
  // Runs before the source is read, so out must not be this renderer's own sharedMesh. With no
  // mesh set, out is left empty.
  out.Clear();
  if (!mesh_) return;
  const Mesh& src = *mesh_;
  const auto& weights = src.boneWeights();
  const auto& binds = src.bindposes();
  std::vector<Matrix4x4> skin(bones_.size(), Matrix4x4(1.f));
  // A bone counts only when it is set and has a bind pose: with 3 bones and 2 bind poses, index 2
  // is skipped.
  std::vector<bool> usable(bones_.size(), false);
  for (std::size_t i = 0; i < bones_.size(); ++i)
    if (bones_[i] && i < binds.size()) {
      skin[i] = bones_[i]->localToWorldMatrix() * binds[i];
      usable[i] = true;
    }
  const Matrix4x4 to_local = transform().worldToLocalMatrix();

  std::vector<Vector3> verts = src.vertices();
  for (std::size_t v = 0; v < verts.size() && v < weights.size(); ++v) {
    const BoneWeight& w = weights[v];
    const int idx[4] = {w.boneIndex0, w.boneIndex1, w.boneIndex2, w.boneIndex3};
    const float wt[4] = {w.weight0, w.weight1, w.weight2, w.weight3};
    Vector3 sum(0.f);
    float total = 0.f;
    for (int k = 0; k < 4; ++k) {
      if (wt[k] == 0.f || idx[k] < 0 || static_cast<std::size_t>(idx[k]) >= usable.size() || !usable[static_cast<std::size_t>(idx[k])])
        continue;
      sum += TransformPoint(skin[static_cast<std::size_t>(idx[k])], verts[v]) * wt[k];
      total += wt[k];
    }
    // Dividing by the weight actually used spreads a missing bone's share over the rest: with
    // weights 0.6 and 0.4 and the second bone missing, sum / 0.6 puts the vertex fully on the
    // first bone. A total of zero cannot be divided by, so that vertex keeps its mesh position.
    if (total > 0.f) verts[v] = TransformPoint(to_local, sum / total);
  }
  out.vertices(std::move(verts));
  out.normals(src.normals());
  out.uv(src.uv());
  out.uv2(src.uv2());
  out.colors(src.colors());
  for (int s = 0; s < src.subMeshCount(); ++s) out.SetTriangles(src.GetTriangles(s), s, false);
  out.RecalculateBounds();
}

// ---------------------------------------------------------------------------------------------
// LineRenderer

void LineRenderer::positionCount(int n) {
  if (n < 0) {
    Log::Error("engine", "LineRenderer '" + name() + "': position count must not be negative");
    return;
  }
  // Shrinking drops points from the end; growing keeps the existing ones.
  positions_.resize(static_cast<std::size_t>(n), Vector3(0.f));
}

void LineRenderer::SetPosition(int index, const Vector3& p) {
  if (index < 0 || index >= positionCount()) {
    Log::Error("engine", "LineRenderer '" + name() + "': SetPosition index " + std::to_string(index) +
                             " is outside its " + std::to_string(positionCount()) + " positions; set positionCount first");
    return;
  }
  positions_[static_cast<std::size_t>(index)] = p;
}

Vector3 LineRenderer::GetPosition(int index) const {
  // Unlike SetPosition, a bad index is not logged here and reads as the origin.
  if (index < 0 || index >= positionCount()) return Vector3(0.f);
  return positions_[static_cast<std::size_t>(index)];
}

std::optional<Bounds> LineRenderer::LocalBounds() const { return BoxOf(positions_); }

// ---------------------------------------------------------------------------------------------
// TrailRenderer

TrailRenderer::TrailRenderer(const TrailRenderer& o)
    : Renderer(o),
      time_(o.time_),
      emitting_(o.emitting_),
      autodestruct_(o.autodestruct_),
      min_vertex_distance_(o.min_vertex_distance_),
      start_width_(o.start_width_),
      end_width_(o.end_width_),
      start_color_(o.start_color_),
      end_color_(o.end_color_) {}

Vector3 TrailRenderer::GetPosition(int index) const {
  if (index < 0 || index >= positionCount()) return Vector3(0.f);
  return points_[static_cast<std::size_t>(index)].position;
}

void TrailRenderer::OnEnable() {
  // A trail starts where the object is when it appears, not where it was when hidden.
  points_.clear();
  had_points_ = false;
}

void TrailRenderer::LateUpdate() {
  const double now = Engine::Current().time().time;
  // With a trail time of 5, a point born at 2 goes once now reaches 7. Aging comes before adding,
  // so points_ can be empty below even while emitting.
  std::erase_if(points_, [&](const Point& p) { return now - p.born >= static_cast<double>(time_); });
  // Every point has aged out: the object stood still (or stopped emitting) for a whole trail time.
  if (autodestruct_ && had_points_ && points_.empty()) {
    // had_points_ keeps a trail that has not started yet from destroying its object.
    Destroy(&gameObject());
    return;
  }
  if (emitting_) {
    const Vector3 here = transform().position();
    // Distance is taken from the last kept point, not the last frame, so slow movement adds up: at
    // 0.04 per frame in a straight line and a minimum of 0.1, a point falls on the third frame.
    if (points_.empty() || Distance(points_.back().position, here) >= min_vertex_distance_) {
      points_.push_back({here, now});
      had_points_ = true;
    }
  }
}

std::optional<Bounds> TrailRenderer::LocalBounds() const {
  std::vector<Vector3> p;
  p.reserve(points_.size());
  for (const auto& pt : points_) p.push_back(pt.position);
  return BoxOf(p);
}

}  // namespace engine
