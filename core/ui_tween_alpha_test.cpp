#include "core/ui_tween_alpha.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/color.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/render.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;

class UITweenAlphaTest : public naval::testing::EngineFixture {
 protected:
  // A glow with a half-transparent red material; `stop` is the scene's rest between pulses.
  Ref<UITweenAlpha> Make(float stop) {
    auto go = GameObject::Create("glow");
    renderer_ = go->AddComponent<engine::MeshRenderer>();
    renderer_->material()->SetColor("_Color", engine::Color(1.f, 0.f, 0.f, 0.5f));
    auto t = go->AddComponent<UITweenAlpha>();
    t->stop = stop;
    return t;
  }
  // The material's alpha after each of `frames` frames of 0.25 s.
  std::vector<float> Alphas(int frames) {
    std::vector<float> out;
    for (int i = 0; i < frames; ++i) {
      Step(0.25f);
      out.push_back(renderer_->material()->GetColor("_Color").a);
    }
    return out;
  }
  Ref<engine::MeshRenderer> renderer_;
};

TEST_F(UITweenAlphaTest, RestsPulsesDownAndBackAndRestsAgain) {
  auto t = Make(2.f);
  // Rest 2 s (the material keeps its own alpha), pulse 1 -> 0.2 -> 1 in 1 s, rest 2 s, pulse.
  const std::vector<float> expected{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.f,  0.6f, 0.2f, 0.6f,
                                    1.f,  1.f,  1.f,  1.f,  1.f,  1.f,  1.f,  1.f,  1.f,  0.6f, 0.2f};
  const std::vector<float> got = Alphas(static_cast<int>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-5f) << "frame " << i + 1;
  EXPECT_EQ(renderer_->material()->GetColor("_Color").r, 1.f);  // only the alpha changes
  EXPECT_NEAR(t->t, 0.2f, 1e-5f);
}

TEST_F(UITweenAlphaTest, WithoutRestItPulsesOnceASecond) {
  Make(0.f);
  const std::vector<float> got = Alphas(8);
  const std::vector<float> expected{0.6f, 0.2f, 0.6f, 1.f, 0.6f, 0.2f, 0.6f, 1.f};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-5f) << "frame " << i + 1;
}

TEST_F(UITweenAlphaTest, WithoutARendererItIsLoggedAndHarmless) {
  auto t = GameObject::Create("bare")->AddComponent<UITweenAlpha>();
  Step(0.25f, 3);
  EXPECT_TRUE(log_.Contains("'bare' has no renderer"));
  EXPECT_NEAR(t->t, 0.6f, 1e-5f);
}

}  // namespace
