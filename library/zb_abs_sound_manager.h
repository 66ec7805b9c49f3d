#pragma once
// Zb.Sounds.ZbAbsSoundManager<TInstance>: the library's older sound manager. Named sources play as
// music or as effects into two bounded lists (oldest first); non-looping ones are stopped again
// after their clip, effects may wait or play as a queue. It is the game's sound-manager base
// without the sound switch: every request plays. Sources destroyed meanwhile count as none and
// leave the lists at the next frame; a count below 1 keeps one entry.
#include <algorithm>

#include "core/abs_sound_manager.h"

namespace Zb::Sounds {

template <class TInstance>
class ZbAbsSoundManager : public AbsSoundManager<TInstance> {
  using Base = AbsSoundManager<TInstance>;

 public:
  void Update() override {
    auto gone = [](const typename Base::Source& s) { return !s; };
    std::erase_if(this->audioSources, gone);
    std::erase_if(this->currentMusics, gone);
    std::erase_if(this->currentEffects, gone);
  }

 private:
  // No switch: it stays on.
  using Base::toggle;
};

}  // namespace Zb::Sounds
