#pragma once
// Base of every engine object (game objects and components) and the handle table that makes
// destroyed objects read as none.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/handle.h"

namespace engine {

// Thrown when a dead or empty handle is dereferenced; the frame driver catches and logs it.
class MissingReference : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Object {
 public:
  Object() = default;
  // A copy is a new object: it gets its own handle when the engine registers it.
  Object(const Object& other) : name_(other.name_) {}
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  virtual const std::string& name() const { return name_; }
  virtual void name(std::string value) { name_ = std::move(value); }

  Handle handle() const { return handle_; }
  // Unique for the life of the process's engine; never reused.
  std::int64_t GetInstanceID() const { return instance_id_; }
  // True between Destroy and the end of the frame: the object gets no more callbacks.
  bool destroying() const { return destroying_; }

 protected:
  // Used by components only: nonzero while the frame walk skips the component's steps (not yet
  // started, disabled, destroying or on an inactive object). Kept first, beside the vtable
  // pointer, so that the walk reads one cache line per component.
  std::uint8_t step_skip_ = 1;

 private:
  friend class Engine;
  std::string name_;
  Handle handle_{};
  std::int64_t instance_id_ = 0;
  bool destroying_ = false;
};

namespace detail {
struct HandleSlot {
  Object* object = nullptr;
  std::uint32_t generation = 1;
};
// The current engine's handle table, which the engine keeps up to date whenever it or the
// table changes: every Ref access resolves a handle, so that takes a few loads and no call.
struct HandleTable {
  const HandleSlot* slots = nullptr;
  std::size_t size = 0;
};
extern HandleTable g_handles;

// Resolves a handle to its live object in the current engine, or nullptr.
inline Object* Resolve(Handle h) {
  if (h.index == 0 || h.index >= g_handles.size) return nullptr;
  const HandleSlot& s = g_handles.slots[h.index];
  return s.generation == h.generation ? s.object : nullptr;
}
// While a clone is being built, handles inside the cloned tree map to the clone's handles.
Handle Remap(Handle h);
}  // namespace detail

}  // namespace engine
