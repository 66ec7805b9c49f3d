/*
 * Keeps a tree of transforms, each storing its pose relative to its parent, and derives world
 * poses from it. World position, rotation and matrix are computed on request and kept with the
 * ChainStamp they were made for, so they are reused until something in the parent chain changes.
 * World setters convert their value into the parent's space and store it as a local one. A write
 * to the local pose must be followed by Touch, or the kept values would go stale. SetParent
 * changes the tree and can hold the world pose steady while doing so.
 */
#include "engine/transform.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/log.h"

namespace engine {

// Gives a number that stands for the state of this transform and its ancestors. If pose_changes_
// has not moved since the last check, the kept stamp is returned at once. Otherwise the parents
// are asked, and a new stamp is drawn just when this pose or the chain above differs, so a move
// elsewhere costs a check but keeps the cached world values.
std::uint64_t Transform::ChainStamp() const {
  const std::uint64_t changes = pose_changes_.load(std::memory_order_relaxed);
  if (chain_.checked == changes && chain_.stamp != 0) return chain_.stamp;
  const std::uint64_t above = parent_ ? parent_->ChainStamp() : 0;
  if (chain_.stamp == 0 || chain_.self != stamp_ || chain_.parent != above) chain_.stamp = NextStamp();
  chain_.self = stamp_;
  chain_.parent = above;
  chain_.checked = changes;
  return chain_.stamp;
}

Vector3 Transform::position() const {
  if (!parent_) return local_position_;
  const std::uint64_t at = ChainStamp();
  if (position_at_ != at) {
    world_position_ = parent_->TransformPoint(local_position_);
    position_at_ = at;
  }
  return world_position_;
}

// The point is taken back through the parent chain. On an axis where an ancestor's scale is 0 no
// local value could reach it, and InverseTransformPoint gives 0 there.
void Transform::position(const Vector3& p) {
  local_position_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  Touch();
}

Quaternion Transform::rotation() const {
  if (!parent_) return local_rotation_;
  const std::uint64_t at = ChainStamp();
  if (rotation_at_ != at) {
    // The parent's rotation goes on the left, so the local one applies first. Normalising at each
    // level stops rounding errors from growing down a deep chain.
    world_rotation_ = glm::normalize(parent_->rotation() * local_rotation_);
    rotation_at_ = at;
  }
  return world_rotation_;
}

void Transform::rotation(const Quaternion& q) {
  Quaternion n = glm::normalize(q);
  local_rotation_ = parent_ ? glm::normalize(Inverse(parent_->rotation()) * n) : n;
  Touch();
}

Vector3 Transform::eulerAngles() const { return EulerAngles(rotation()); }
void Transform::eulerAngles(const Vector3& e) { rotation(Euler(e)); }
Vector3 Transform::localEulerAngles() const { return EulerAngles(local_rotation_); }
void Transform::localEulerAngles(const Vector3& e) {
  local_rotation_ = Euler(e);
  Touch();
}

// Multiplies the scales axis by axis up to the root, leaving out rotations between levels: 3 under
// a parent of 2 gives 6 on that axis.
Vector3 Transform::lossyScale() const {
  Vector3 s = local_scale_;
  for (const Transform* p = parent_; p; p = p->parent_) s *= p->local_scale_;
  return s;
}

Vector3 Transform::forward() const { return rotation() * vec3::forward; }
void Transform::forward(const Vector3& f) { rotation(LookRotation(f)); }
Vector3 Transform::right() const { return rotation() * vec3::right; }
Vector3 Transform::up() const { return rotation() * vec3::up; }

Matrix4x4 Transform::localToWorldMatrix() const {
  // Every collider of a ship asks for the hull's matrix again; it is kept like the world pose.
  const std::uint64_t at = ChainStamp();
  if (matrix_at_ != at) {
    // The local matrix depends on this transform's own stamp alone, so when just a parent has
    // moved it is reused and only the product is redone.
    if (local_matrix_at_ != stamp_) {
      local_matrix_ = TRS(local_position_, local_rotation_, local_scale_);
      local_matrix_at_ = stamp_;
    }
    world_matrix_ = parent_ ? parent_->localToWorldMatrix() * local_matrix_ : local_matrix_;
    matrix_at_ = at;
  }
  return world_matrix_;
}

Matrix4x4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

// Applies scale, then rotation, then offset, and hands the result to the parent, level by level up
// to the root.
Vector3 Transform::TransformPoint(const Vector3& p) const {
  Vector3 v = local_position_ + local_rotation_ * (local_scale_ * p);
  return parent_ ? parent_->TransformPoint(v) : v;
}

// Undoes TransformPoint in reverse: the ancestors first, then offset, rotation and scale. An axis
// with scale 0 returns 0 instead of dividing by it.
Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
  Vector3 local = parent_ ? parent_->InverseTransformPoint(p) : p;
  Vector3 v = Inverse(local_rotation_) * (local - local_position_);
  auto safe = [](float num, float s) { return s != 0.f ? num / s : 0.f; };
  return {safe(v.x, local_scale_.x), safe(v.y, local_scale_.y), safe(v.z, local_scale_.z)};
}

Vector3 Transform::TransformDirection(const Vector3& d) const { return rotation() * d; }
Vector3 Transform::InverseTransformDirection(const Vector3& d) const { return Inverse(rotation()) * d; }
Vector3 Transform::TransformVector(const Vector3& v) const { return rotation() * (lossyScale() * v); }

void Transform::Translate(const Vector3& d, Space space) {
  // In Self space the offset is turned by the rotation but not scaled, so a step of 2 is 2 world
  // units whatever the scale.
  position(position() + (space == Space::Self ? TransformDirection(d) : d));
}

void Transform::Rotate(const Vector3& euler, Space space) {
  Quaternion q = Euler(euler);
  if (space == Space::Self) {
    // Multiplying on the right turns about the transform's own axes; on the left, as in the other
    // branch, about the world axes.
    local_rotation_ = glm::normalize(local_rotation_ * q);
    Touch();
  } else {
    rotation(q * rotation());
  }
}

void Transform::Rotate(const Vector3& axis, float angle, Space space) {
  if (space == Space::Self) {
    local_rotation_ = glm::normalize(local_rotation_ * AngleAxis(angle, axis));
    Touch();
  } else {
    rotation(AngleAxis(angle, axis) * rotation());
  }
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angle) {
  Quaternion q = AngleAxis(angle, axis);
  // Turns the offset from the point and adds it back: half a turn about y around the origin takes
  // (1, 0, 0) to (-1, 0, 0). The rotation is then turned by the same amount.
  position(point + q * (position() - point));
  rotation(q * rotation());
}

void Transform::LookAt(const Vector3& target, const Vector3& world_up) {
  Vector3 dir = target - position();
  // A target closer than about 1e-6 units gives no usable direction, so the rotation stays as it
  // is.
  if (SqrMagnitude(dir) < 1e-12f) return;
  rotation(LookRotation(dir, world_up));
}

Quaternion Transform::LookAtLocalRotation(const Vector3& target, const Vector3& world_up) const {
  // The same steps as LookAt and the rotation setter, without the write.
  const Vector3 dir = target - position();
  if (SqrMagnitude(dir) < 1e-12f) return local_rotation_;
  const Quaternion n = glm::normalize(LookRotation(dir, world_up));
  return parent_ ? glm::normalize(Inverse(parent_->rotation()) * n) : n;
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
  position(p);
  rotation(q);
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

Transform& Transform::GetChild(std::size_t index) const {
  if (index >= children_.size())
    throw std::out_of_range("Transform child out of bounds: " + std::to_string(index) + " of " +
                            std::to_string(children_.size()) + " under '" + name() + "'");
  return *children_[index];
}

// Walks one name per level, so "a/b" looks for "b" under the first child named "a" that is not
// being destroyed. It does not go back to try a second "a". An empty path returns this transform,
// and a missing name gives null.
Transform* Transform::Find(std::string_view path) const {
  const Transform* t = this;
  while (!path.empty() && t) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    const Transform* next = nullptr;
    for (Transform* c : t->children_)
      if (c->name() == part && !c->destroying()) {
        next = c;
        break;
      }
    t = next;
  }
  return const_cast<Transform*>(t);
}

// A transform counts as its own child here, which lets SetParent refuse both itself and its
// descendants with one test.
bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

void Transform::SetParent(Transform* p, bool world_position_stays) {
  if (p == parent_) return;
  if (p && p->IsChildOf(*this)) {
    Log::Error("engine", "SetParent: '" + p->name() + "' is below '" + name() + "'; a transform cannot become its own descendant");
    return;
  }
  GameObject& go = gameObject();
  if (p && p->gameObject().isTemplate() != go.isTemplate()) {
    Log::Error("engine", "SetParent: '" + name() + "' and '" + p->name() + "' are not both templates or both scene objects");
    return;
  }
  // The world pose must be read before parent_ changes, since afterwards the same local values
  // mean another place.
  Vector3 wp = position();
  Quaternion wr = rotation();
  Vector3 ws = lossyScale();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = p;
  parent_changes_.fetch_add(1, std::memory_order_relaxed);
  Touch();
  if (p) {
    p->children_.push_back(this);
    // A surviving root's new children survive with it; a child of a scene object belongs to its scene.
    go.scene_id_ = p->gameObject().scene_id_;
  }
  if (world_position_stays) {
    // The setters work against the new parent. The scale is divided by the parent's: a world scale
    // of 6 under a parent of 2 becomes 3, and a parent axis of 0 gives 0. Without this block the
    // local values stay and the object moves with its new parent's space.
    position(wp);
    rotation(wr);
    Vector3 ps = parent_ ? parent_->lossyScale() : Vector3(1.f);
    auto safe = [](float a, float b) { return b != 0.f ? a / b : 0.f; };
    local_scale_ = {safe(ws.x, ps.x), safe(ws.y, ps.y), safe(ws.z, ps.z)};
    Touch();
  }
  Engine::Current().OnParentChanged(go);
}

std::size_t Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& v = parent_->children_;
  return static_cast<std::size_t>(std::find(v.begin(), v.end(), this) - v.begin());
}

void Transform::SetSiblingIndex(std::size_t index) {
  if (!parent_) return;
  auto& v = parent_->children_;
  // Removing first shortens the list, and the index is then limited to its new size: with three
  // siblings, index 5 becomes 2, the last place.
  std::erase(v, this);
  v.insert(v.begin() + static_cast<std::ptrdiff_t>(std::min(index, v.size())), this);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(parent_ ? parent_->children_.size() : 0); }

void Transform::DetachChildren() {
  // Works on a copy because SetParent removes each child from children_, which would upset a loop
  // over the list itself.
  auto kids = children_;
  for (Transform* c : kids) c->SetParent(nullptr, true);
}

}  // namespace engine
