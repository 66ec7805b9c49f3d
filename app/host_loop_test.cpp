/*
 * Tests the loop against a small scene with one clickable button. Script steps go in through
 * Apply, the button's counter shows what reached the scene, and an observer counts frames. The
 * frame counts and game time are compared exactly or nearly so, which shows that steps add no
 * unseen frames.
 */
#include "app/host_loop.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/input.h"
#include "engine/physics.h"
#include "engine/time.h"
#include "tests/support/engine_fixture.h"
#include "ui/ui.h"

namespace naval::app {
namespace {

// Counts clicks and copies the state of the W key on each update.
struct Counter : engine::Component {
  int clicks = 0;
  bool held_w = false;
  bool OnMessage(std::string_view m, const engine::Value&) override {
    // Returning false leaves other messages unhandled.
    if (m != "OnClick") return false;
    ++clicks;
    return true;
  }
  void Update() override { held_w = engine::Input::GetKey(engine::KeyCode::W); }
};

class HostLoopTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    auto root = engine::GameObject::Create("UI Root");
    root->AddComponent<ui::Root>();
    auto button = engine::GameObject::Create("fire", &root->transform());
    button->transform().localPosition({100.f, 100.f, 0.f});
    auto w = button->AddComponent<ui::Sprite>();
    w->width(80);
    w->height(40);
    auto box = button->AddComponent<engine::BoxCollider>();
    box->size({80.f, 40.f, 1.f});
    counter_ = button->AddComponent<Counter>();
  }
  engine::Ref<Counter> counter_;
  std::ostringstream out_;
  // Holds a reference to out_, so it has to be declared after it.
  Transcript transcript_{out_};
};

TEST_F(HostLoopTest, ScriptStepsDriveTheUiAndTheObserverSeesEveryFrameOnce) {
  HostLoop loop(30.f, transcript_);
  int observed = 0;
  loop.observer = [&] { ++observed; };
  auto script = ParseScript("wait 1\nclick fire\nkey down W\nframes 2\nkey up W\nclick nowhere\n");
  ASSERT_TRUE(script.script) << script.error;
  const int before = engine::Time::frameCount();
  bool all = true;
  // Apply stands on the left of the && so that later steps still run after one is refused.
  for (const auto& step : script.script->steps) all = loop.Apply(step, nullptr) && all;
  EXPECT_FALSE(all);  // the last click names no widget
  EXPECT_EQ(counter_->clicks, 1);
  // The key-up step runs a frame of its own, so the last update has already seen the release.
  EXPECT_FALSE(counter_->held_w);
  EXPECT_EQ(observed, engine::Time::frameCount() - before);
  EXPECT_NE(out_.str().find("script line 6: click nowhere refused"), std::string::npos) << out_.str();
  // The wait is 30 frames and "frames 2" adds two. The last term is four more: one for each key
  // step and two for the clicks, 36 frames or 1.2 s in all.
  EXPECT_NEAR(engine::Time::time(), 1.f + 2.f / 30.f + 4.f / 30.f, 1e-3f);
}

TEST_F(HostLoopTest, RunForStopsWhenAsked) {
  HostLoop loop(60.f, transcript_);
  int frames = 0;
  loop.observer = [&] { ++frames; };
  // The condition is asked before each frame, so the loop ends after exactly five of the 600
  // frames.
  EXPECT_TRUE(loop.RunFor(10.f, [&] { return frames >= 5; }));
  EXPECT_EQ(frames, 5);
  EXPECT_FALSE(loop.RunFor(0.5f, nullptr));
  // Half a second at 60 fps is 30 frames on top of the first five.
  EXPECT_EQ(frames, 35);
  transcript_.Line("done");
  EXPECT_NE(out_.str().find("] done"), std::string::npos);
}

}  // namespace
}  // namespace naval::app
