#pragma once
// Base of every engine object (game objects and components) and the handle table that makes
// destroyed objects read as none.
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

 private:
  friend class Engine;
  std::string name_;
  Handle handle_{};
  std::int64_t instance_id_ = 0;
  bool destroying_ = false;
};

namespace detail {
// Resolves a handle to its live object, or nullptr. Defined by the engine.
Object* Resolve(Handle h);
// While a clone is being built, handles inside the cloned tree map to the clone's handles.
Handle Remap(Handle h);
}  // namespace detail

}  // namespace engine
