#pragma once
// One pool of pre-made scene objects: taken from the front, returned to the back, so the object
// handed out next is the one idle longest. An object sits in its pool at most once.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>

#include "engine/game_object.h"
#include "engine/math.h"

namespace battle {

class ObjectPool {
 public:
  // Places the first waiting object at `position`, shows it with its children and hands it out.
  // None when the pool is empty (or only holds objects destroyed meanwhile): callers skip.
  engine::Ref<engine::GameObject> Take(const engine::Vector3& position);
  // Appends `g` and hides it with its children. False, with nothing changed, for none or for an
  // object that is already waiting in this pool.
  bool Give(const engine::Ref<engine::GameObject>& g);

  bool Contains(const engine::Ref<engine::GameObject>& g) const;
  std::size_t size() const { return list_.size(); }
  bool empty() const { return list_.empty(); }
  const std::deque<engine::Ref<engine::GameObject>>& list() const { return list_; }

 private:
  std::deque<engine::Ref<engine::GameObject>> list_;
  std::set<std::int64_t> waiting_;  // instance ids of the objects in list_
};

}  // namespace battle
