/*
 * Runs tutorial steps one at a time and remembers finished ones in PlayerPrefs under a key built
 * from the step's type. The manager finds or creates a step, sets its manager and starts it.
 * Ending a step starts its linked successor or, without one, clears the current step. A step that
 * is not done needs its manager set before it starts.
 */
#include "library/tutorial_manager.h"

#include <algorithm>
#include <string>

#include "core/component_helper.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/prefs.h"
#include "engine/transform.h"

namespace Zb::Tutorials {

// --- AbsTutorial ---

void AbsTutorial::StartTutorial() {
  // A step already done goes straight to its successor without OnStart or OnEnd.
  if (GetDone()) {
    EndTutorial();
    return;
  }
  tutorialManager->Register(engine::Ref<AbsTutorial>(this));
  // Set before OnStart, so if OnStart ends the step at once, the successor's own assignment is the
  // one that stays.
  tutorialManager->currentTutorial = engine::Ref<AbsTutorial>(this);
  OnStart();
}

void AbsTutorial::EndTutorial() {
  // Repeated calls skip this block but still start the successor again.
  if (!GetDone()) {
    SetDone(true);
    tutorialManager->Unregister(engine::Ref<AbsTutorial>(this));
    OnEnd();
  }
  if (nextTutorial) nextTutorial->StartTutorial();
  else if (tutorialManager) tutorialManager->currentTutorial = nullptr;
  engine::Destroy(gameObject());
}

std::string AbsTutorial::GetKey() const { return "T_" + type().short_name; }
void AbsTutorial::SetDone(bool done) { engine::PlayerPrefs::SetInt(GetKey(), done ? 1 : 0); }
// Exactly 1 means done; a missing key or a value such as 2 does not.
bool AbsTutorial::GetDone() const { return engine::PlayerPrefs::GetInt(GetKey(), 0) == 1; }

// --- TutorialManager ---

void TutorialManager::Register(const engine::Ref<AbsTutorial>& tutorial) {
  if (std::find(updateTutorials.begin(), updateTutorials.end(), tutorial) == updateTutorials.end())
    updateTutorials.push_back(tutorial);
}

void TutorialManager::Unregister(const engine::Ref<AbsTutorial>& tutorial) {
  auto it = std::find(updateTutorials.begin(), updateTutorials.end(), tutorial);
  if (it != updateTutorials.end()) updateTutorials.erase(it);
}

engine::Ref<AbsTutorial> TutorialManager::FindOrNewTutorial(const engine::TypeInfo& tutorialType) {
  engine::Ref<engine::GameObject> child;
  // A child being destroyed still carries its name, so it is passed over and a fresh one is made.
  for (engine::Transform* t : transform().children())
    if (t->gameObject().name() == tutorialType.short_name && !t->gameObject().destroying()) {
      child = engine::Ref<engine::GameObject>(&t->gameObject());
      break;
    }
  if (!child) child = engine::GameObject::Create(tutorialType.short_name, &transform());
  return Zb::Components::ComponentHelper::Get(child, tutorialType).As<AbsTutorial>();
}

void TutorialManager::Start1(const engine::TypeInfo& tutorialType) {
  auto tutorial = FindOrNewTutorial(tutorialType);
  if (tutorial) tutorial->tutorialManager = engine::Ref<TutorialManager>(this);
  Start1(tutorial);
}

void TutorialManager::Start1(const engine::Ref<AbsTutorial>& tutorial) {
  if (tutorial) tutorial->StartTutorial();
}

void TutorialManager::StartTutorials(const std::vector<const engine::TypeInfo*>& tutorialTypes) {
  const engine::Ref<TutorialManager> self(this);
  engine::Ref<AbsTutorial> head;
  // Types A, B, C give the pairs A-B and B-C; B is found again by name, so both links meet on one
  // step. Writing i + 1 keeps an empty list from wrapping below zero.
  for (std::size_t i = 0; i + 1 < tutorialTypes.size(); ++i) {
    if (!tutorialTypes[i] || !tutorialTypes[i + 1]) continue;
    auto first = FindOrNewTutorial(*tutorialTypes[i]);
    auto second = FindOrNewTutorial(*tutorialTypes[i + 1]);
    if (first) first->tutorialManager = self;
    if (second) second->tutorialManager = self;
    if (first) first->nextTutorial = second;
    if (i == 0) head = first;
  }
  if (head) {
    head->tutorialManager = self;
    Start1(head);
  }
}

}  // namespace Zb::Tutorials
