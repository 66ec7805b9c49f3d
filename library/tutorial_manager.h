#pragma once
// Zb.Tutorials.TutorialManager: keeps tutorial steps on child objects named after their types and
// starts them, alone or as a chain in which ending one starts the next.
#include <vector>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/type_registry.h"
#include "library/abs_tutorial.h"

namespace Zb::Tutorials {

class TutorialManager : public engine::Component {
 public:
  void Register(const engine::Ref<AbsTutorial>& tutorial);
  void Unregister(const engine::Ref<AbsTutorial>& tutorial);

  // The step on the child named after the type (child and component made when missing), or none
  // when the type is not a step.
  engine::Ref<AbsTutorial> FindOrNewTutorial(const engine::TypeInfo& tutorialType);
  template <class T>
  engine::Ref<AbsTutorial> FindOrNewTutorial() {
    return FindOrNewTutorial(engine::TypeRegistry::Get<T>());
  }

  void Start1(const engine::TypeInfo& tutorialType);
  void Start1(const engine::Ref<AbsTutorial>& tutorial);
  // Links each type's step to the next one's and starts the first. Chains are built from pairs of
  // neighbours, so a single type links and starts nothing (Start1 starts one step).
  void StartTutorials(const std::vector<const engine::TypeInfo*>& tutorialTypes);

  std::vector<engine::Ref<AbsTutorial>> updateTutorials;
  engine::Ref<AbsTutorial> currentTutorial;
};

}  // namespace Zb::Tutorials
