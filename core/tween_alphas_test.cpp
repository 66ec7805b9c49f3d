#include "core/tween_alphas.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "tests/support/engine_fixture.h"
#include "ui/harness.h"
#include "ui/sprite.h"

namespace {

using engine::GameObject;
using engine::Ref;

class TweenAlphasTest : public naval::testing::EngineFixture {
 protected:
  // A tween over sprites "on" (alpha1) and "off" (alpha2), with the scene's values set before it
  // wakes, as a scene load does.
  Ref<TweenAlphas> Make(float dur) {
    auto go = GameObject::Create("blink");
    go->SetActive(false);
    auto t = go->AddComponent<TweenAlphas>();
    t->alpha1.push_back(GameObject::Create("on")->AddComponent<ui::Sprite>());
    t->alpha2.push_back(GameObject::Create("off")->AddComponent<ui::Sprite>());
    t->dur = dur;
    go->SetActive(true);
    return t;
  }
  float Alpha(const char* name) { return ui::harness::Alpha(name).value_or(-1.f); }
};

TEST_F(TweenAlphasTest, TheTwoGroupsFadeAgainstEachOtherBackAndForth) {
  auto t = Make(1.f);
  EXPECT_EQ(t->style, ui::TweenStyle::PingPong);
  EXPECT_EQ(t->duration, 1.f);
  Step(0.25f);  // the frame it starts in does not count
  EXPECT_FLOAT_EQ(Alpha("on"), 1.f);
  EXPECT_FLOAT_EQ(Alpha("off"), 0.f);
  Step(0.25f);
  EXPECT_FLOAT_EQ(Alpha("on"), 0.75f);
  EXPECT_FLOAT_EQ(Alpha("off"), 0.25f);
  EXPECT_FLOAT_EQ(t->alpha, 0.75f);
  Step(0.25f, 3);  // to the end...
  EXPECT_FLOAT_EQ(Alpha("on"), 0.f);
  Step(0.25f);  // ...and back
  EXPECT_FLOAT_EQ(Alpha("on"), 0.25f);
  EXPECT_FLOAT_EQ(Alpha("off"), 0.75f);
  EXPECT_TRUE(t->enabled());
}

TEST_F(TweenAlphasTest, TheDefaultRunIsNineTenthsOfASecond) {
  auto t = Make(0.9f);
  EXPECT_FLOAT_EQ(t->duration, 0.9f);
  Step(0.1f);
  Step(0.225f);
  EXPECT_NEAR(Alpha("on"), 0.75f, 1e-5f);
  EXPECT_NEAR(Alpha("off"), 0.25f, 1e-5f);
}

}  // namespace
