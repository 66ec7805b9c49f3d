#pragma once
// Keeps one scene object per key alive across scene loads; a later object with a key already
// seen destroys itself. Keys are never forgotten.
#include <map>
#include <string>

#include "engine/component.h"

class DontDestroyThis : public engine::Component {
 public:
  void Awake() override;

  std::string key;

  static std::map<std::string, engine::Ref<DontDestroyThis>, std::less<>>& caches();
};
