/*
 * Checks how tutorial steps are chained, skipped, restarted and looked up. The step classes write
 * each callback to a list owned by the fixture, so a test compares the exact order of starts and
 * ends. Progress is set and read through PlayerPrefs, and Step lets pending destruction take
 * effect before children are counted.
 */
#include "library/tutorial_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/prefs.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::TypeRegistry;
using Zb::Tutorials::AbsTutorial;
using Zb::Tutorials::TutorialManager;
using Lines = std::vector<std::string>;

// Points at the running test's list, because steps are created by type and cannot be handed one.
Lines* gLines = nullptr;

// Each N gives a separate base class, while the logged name comes from the concrete type, such as
// "Intro.start".
template <int N>
class StepN : public AbsTutorial {
 public:
  void OnStart() override { gLines->push_back(type().short_name + ".start"); }
  void OnEnd() override { gLines->push_back(type().short_name + ".end"); }
};
class Intro : public StepN<1> {};
class Middle : public StepN<2> {};
class Final : public StepN<3> {};
class NotAStep : public engine::Component {};

class TutorialTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    gLines = &lines_;
    manager_ = GameObject::Create("tutorials")->AddComponent<TutorialManager>();
  }
  void TearDown() override {
    // The engine goes down first, so the list pointer stays valid for as long as steps exist.
    EngineFixture::TearDown();
    gLines = nullptr;
  }
  void Chain() {
    manager_->StartTutorials({&TypeRegistry::Get<Intro>(), &TypeRegistry::Get<Middle>(), &TypeRegistry::Get<Final>()});
  }
  std::size_t Children() const { return manager_->transform().childCount(); }

  Lines lines_;
  Ref<TutorialManager> manager_;
};

TEST_F(TutorialTest, AChainStartsItsFirstStepAndEachEndStartsTheNext) {
  Chain();
  EXPECT_EQ(lines_, (Lines{"Intro.start"}));
  EXPECT_EQ(Children(), 3u);
  auto intro = manager_->currentTutorial;
  ASSERT_TRUE(intro);
  EXPECT_EQ(intro->gameObject().name(), "Intro");
  // All three steps exist and are linked, but a step registers only when it starts.
  EXPECT_EQ(manager_->updateTutorials.size(), 1u);

  intro->EndTutorial();
  EXPECT_EQ(lines_, (Lines{"Intro.start", "Intro.end", "Middle.start"}));
  EXPECT_EQ(engine::PlayerPrefs::GetInt("T_Intro"), 1);
  EXPECT_EQ(manager_->currentTutorial->gameObject().name(), "Middle");
  Step();
  EXPECT_FALSE(intro);  // its object went
  manager_->currentTutorial->EndTutorial();
  // The call above moved currentTutorial on to Final, so this one ends Final, not Middle again.
  manager_->currentTutorial->EndTutorial();
  EXPECT_FALSE(manager_->currentTutorial);
  EXPECT_TRUE(manager_->updateTutorials.empty());
  Step();
  EXPECT_EQ(Children(), 0u);
}

TEST_F(TutorialTest, StepsDoneInAnEarlierRunAreSkippedWithoutTheirCallbacks) {
  engine::PlayerPrefs::SetInt("T_Intro", 1);
  engine::PlayerPrefs::SetInt("T_Middle", 2);  // only 1 counts as done
  Chain();
  EXPECT_EQ(lines_, (Lines{"Middle.start"}));
  lines_.clear();

  engine::PlayerPrefs::SetInt("T_Middle", 1);
  engine::PlayerPrefs::SetInt("T_Final", 1);
  // Lets the Intro object destroyed by the first chain go; the next chain makes a new one and
  // reuses Middle and Final.
  Step();
  Chain();  // every step done: the chain ends at once
  EXPECT_TRUE(lines_.empty());
  EXPECT_FALSE(manager_->currentTutorial);
  Step();
  EXPECT_EQ(Children(), 0u);
}

TEST_F(TutorialTest, EndingTwiceEndsOnceButStartsTheSuccessorTwice) {
  Chain();
  auto intro = manager_->currentTutorial;
  intro->EndTutorial();
  // Intro is done by now, so its OnEnd is skipped, yet its link to Middle is still followed.
  intro->EndTutorial();
  EXPECT_EQ(lines_, (Lines{"Intro.start", "Intro.end", "Middle.start", "Middle.start"}));
  // Middle started twice, but Register ignores a step it already holds.
  EXPECT_EQ(manager_->updateTutorials.size(), 1u);
}

TEST_F(TutorialTest, ASecondChainReusesTheChildrenOfTheTypes) {
  Chain();
  auto intro = manager_->currentTutorial;
  Chain();
  EXPECT_EQ(Children(), 3u);
  EXPECT_EQ(manager_->currentTutorial, intro);
  // Intro was never ended, so it is not done and its OnStart runs again on the same component.
  EXPECT_EQ(lines_, (Lines{"Intro.start", "Intro.start"}));
}

TEST_F(TutorialTest, SingleStepsAndTypesThatAreNoSteps) {
  manager_->StartTutorials({&TypeRegistry::Get<Intro>()});
  EXPECT_TRUE(lines_.empty());
  EXPECT_EQ(Children(), 0u);

  manager_->Start1(TypeRegistry::Get<Final>());
  EXPECT_EQ(lines_, (Lines{"Final.start"}));
  auto final_step = manager_->currentTutorial;
  EXPECT_EQ(final_step->GetKey(), "T_Final");
  final_step->SetDone(false);
  EXPECT_FALSE(final_step->GetDone());
  // The default of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("T_Final", -1), 0);

  EXPECT_FALSE(manager_->FindOrNewTutorial<NotAStep>());
  EXPECT_EQ(Children(), 2u);  // its child and component were still made
  manager_->Start1(TypeRegistry::Get<NotAStep>());
  EXPECT_EQ(lines_.size(), 1u);
}

}  // namespace
