#pragma once
// Zb.Tutorials.AbsTutorial: one guided step, a scene component of its own class on a child of its
// TutorialManager. Completion is stored in the preference store under "T_" + the class name
// (1 done, 0 not done; only 1 counts), so a step done in an earlier run is skipped.
#include <string>

#include "engine/component.h"
#include "engine/ref.h"

namespace Zb::Tutorials {

class TutorialManager;

class AbsTutorial : public engine::Component {
 public:
  virtual void OnStart() = 0;
  virtual void OnEnd() = 0;
  // A done step ends at once (no OnStart, no OnEnd) and hands on; otherwise it registers with its
  // manager, becomes current and gets OnStart.
  virtual void StartTutorial();
  // Marks a running step done and tells it OnEnd, then starts the next step (or clears the
  // manager's current step) and destroys this step's object.
  virtual void EndTutorial();
  virtual std::string GetKey() const;
  virtual void SetDone(bool done);
  virtual bool GetDone() const;

  engine::Ref<TutorialManager> tutorialManager;
  engine::Ref<AbsTutorial> nextTutorial;
};

}  // namespace Zb::Tutorials
