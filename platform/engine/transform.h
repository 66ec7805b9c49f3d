#pragma once
// Position, rotation and scale of a game object, and its place in the hierarchy.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace engine {

enum class Space { World, Self };

class Transform final : public Component {
 public:
  Transform() = default;
  // Copies keep the local pose; the hierarchy is rebuilt by the cloner.
  Transform(const Transform& o) : Component(o), local_position_(o.local_position_), local_rotation_(o.local_rotation_), local_scale_(o.local_scale_) {}

  // Changes whenever the local pose or the parent changes; never repeats within the process, so
  // caches of world-space data compare it instead of the poses themselves.
  std::uint64_t poseStamp() const { return stamp_; }

  Vector3 position() const;
  void position(const Vector3& p);
  Vector3 localPosition() const { return local_position_; }
  void localPosition(const Vector3& p) {
    local_position_ = p;
    Touch();
  }
  Quaternion rotation() const;
  void rotation(const Quaternion& q);
  Quaternion localRotation() const { return local_rotation_; }
  void localRotation(const Quaternion& q) {
    local_rotation_ = glm::normalize(q);
    Touch();
  }
  Vector3 eulerAngles() const;
  void eulerAngles(const Vector3& e);
  Vector3 localEulerAngles() const;
  void localEulerAngles(const Vector3& e);
  Vector3 localScale() const { return local_scale_; }
  void localScale(const Vector3& s) {
    local_scale_ = s;
    Touch();
  }
  Vector3 lossyScale() const;

  Vector3 forward() const;
  void forward(const Vector3& f);
  Vector3 right() const;
  Vector3 up() const;

  Matrix4x4 localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const;
  Vector3 TransformPoint(const Vector3& p) const;
  Vector3 InverseTransformPoint(const Vector3& p) const;
  Vector3 TransformDirection(const Vector3& d) const;
  Vector3 InverseTransformDirection(const Vector3& d) const;
  Vector3 TransformVector(const Vector3& v) const;

  void Translate(const Vector3& d, Space space = Space::Self);
  void Rotate(const Vector3& euler, Space space = Space::Self);
  void Rotate(const Vector3& axis, float angle, Space space = Space::Self);
  void RotateAround(const Vector3& point, const Vector3& axis, float angle);
  void LookAt(const Vector3& target, const Vector3& world_up = vec3::up);
  void LookAt(const Transform& target, const Vector3& world_up = vec3::up) { LookAt(target.position(), world_up); }
  // The local rotation LookAt(target, world_up) would set, for a caller that only reads it; the
  // current local rotation when the target is where this transform is.
  Quaternion LookAtLocalRotation(const Vector3& target, const Vector3& world_up = vec3::up) const;
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

  // Hierarchy. SetParent keeps the world pose unless world_position_stays is false.
  Transform* parent() const { return parent_; }
  // Counts the parent changes of all transforms, from 1; caches that follow a chain upwards
  // compare it.
  static std::uint64_t parentChanges() { return parent_changes_.load(std::memory_order_relaxed); }
  void parent(Transform* p) { SetParent(p, true); }
  void SetParent(Transform* p, bool world_position_stays = true);
  Transform& root();
  std::size_t childCount() const { return children_.size(); }
  Transform& GetChild(std::size_t index) const;
  // Relative path "a/b/c" through children, inactive ones included; nullptr when absent.
  Transform* Find(std::string_view path) const;
  std::size_t GetSiblingIndex() const;
  void SetSiblingIndex(std::size_t index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const Transform& other) const;
  void DetachChildren();
  const std::vector<Transform*>& children() const { return children_; }

 private:
  friend class Engine;
  friend class GameObject;
  static std::uint64_t NextStamp() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
  }
  void Touch() {
    stamp_ = NextStamp();
    pose_changes_.fetch_add(1, std::memory_order_relaxed);
  }
  inline static std::atomic<std::uint64_t> parent_changes_{1};
  // Counts the pose and parent changes of all transforms: while it stands still, every chain
  // found current stays current without looking up the hierarchy again.
  inline static std::atomic<std::uint64_t> pose_changes_{1};
  // Stands for the local poses of this transform and all its ancestors: it changes when any of
  // them does, and a value never comes back. The world pose is kept for the stamp it was
  // computed at, so reading it again before anything above moved costs no arithmetic.
  std::uint64_t ChainStamp() const;

  Vector3 local_position_{0.f};
  Quaternion local_rotation_{1.f, 0.f, 0.f, 0.f};
  Vector3 local_scale_{1.f};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  std::uint64_t stamp_ = NextStamp();
  struct Chain {
    std::uint64_t self = 0, parent = 0, stamp = 0;
    std::uint64_t checked = 0;  // pose_changes_ when last found current
  };
  mutable Chain chain_;
  mutable std::uint64_t position_at_ = 0, rotation_at_ = 0;
  mutable Vector3 world_position_{0.f};
  mutable Quaternion world_rotation_{1.f, 0.f, 0.f, 0.f};
  mutable std::uint64_t matrix_at_ = 0;
  mutable Matrix4x4 world_matrix_{1.f};
  // TRS of the local pose, for stamp_: a ship's parts keep theirs while the hull moves.
  mutable std::uint64_t local_matrix_at_ = 0;
  mutable Matrix4x4 local_matrix_{1.f};
};

}  // namespace engine
