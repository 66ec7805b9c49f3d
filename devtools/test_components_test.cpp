/*
 * Places each developer component in a scene of the engine fixture, steps frames and checks what
 * comes out. The state machine, JSON and ordered lifecycle tests read the captured log, so they
 * depend on the exact message texts. The reflection and camera tests look at public fields, the
 * profiler's stopwatches and the transform instead. Where a component needs settings before its
 * first run, the object is kept inactive until they are made.
 */
#include "devtools/test_components.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/templates/devtools_templates.h"
#include "core/profiler.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/gui_texture.h"
#include "library/order_vantle_behaviour_manager.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Vector3;

class TestComponentsTest : public naval::testing::EngineFixture {
 protected:
  // The developer log's messages (without their file and line), in order, that start with one
  // of the prefixes.
  std::vector<std::string> Messages(std::vector<std::string> prefixes) const {
    std::vector<std::string> out;
    for (const auto& e : log_.Entries()) {
      // With no suffix, find gives npos and substr keeps the whole message.
      const std::string m = e.message.substr(0, e.message.find(",\n File:"));
      // rfind from position 0 can only match at the start, and the break keeps a message that fits
      // two prefixes from being added twice.
      for (const auto& p : prefixes)
        if (m.rfind(p, 0) == 0) {
          out.push_back(m);
          break;
        }
    }
    return out;
  }
};

TEST_F(TestComponentsTest, CrFsmTestCarriesOutTheInterruptWhileState2IsCurrent) {
  GameObject::Create("fsm")->AddComponent<CrFSMTest>();
  // Mark the time of the interrupt request with a log line of our own.
  bool marked = false;
  // 20 s of frames, enough to pass the CanChange line, which comes about 17.1 s after Start.
  for (int frame = 0; frame < 60 * 20; ++frame) {
    Step(1.f / 60.f);
    if (!marked && engine().time().time >= 2.1) {
      engine::Log::Info("mark", "2.1 s");
      marked = true;
    }
  }
  std::vector<std::string> phases;
  for (const auto& e : log_.Entries()) {
    const std::string m = e.message.substr(0, e.message.find(",\n File:"));
    // The mark goes into the same list as the phases, so the comparison also checks where the
    // request falls among them.
    if (m == "2.1 s" || m.find(":State") != std::string::npos) phases.push_back(m);
  }
  const auto phase = [](const char* p, const char* s) {
    return std::vector<std::string>{std::string(p) + s + ":1", std::string(p) + s + ":2", std::string(p) + s + ":3"};
  };
  std::vector<std::string> expected;
  const auto add = [&](std::vector<std::string> v) { expected.insert(expected.end(), v.begin(), v.end()); };
  add(phase("Exit:", "State1"));
  expected.push_back("Enter:State2:1");
  expected.push_back("2.1 s");
  // The step under way finishes; then the change's enter is given up with State2 current: pause
  // it, run the interrupt, continue it.
  expected.push_back("Enter:State2:2");
  add(phase("Pause:", "State2"));
  add(phase("Enter:", "State3"));
  add(phase("Exit:", "State3"));
  add(phase("Continue:", "State2"));
  // The rest of the chain.
  add(phase("Exit:", "State2"));
  add(phase("Enter:", "State3"));
  add(phase("Exit:", "State3"));
  expected.push_back("Enter:State1:1");
  expected.push_back("Enter:State1:2");
  // Stops the test on a short log, since the range below would run past the end. Lines after the
  // expected ones are not compared.
  ASSERT_GE(phases.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(phases.begin(), phases.begin() + static_cast<long>(expected.size())), expected);
  EXPECT_EQ(Messages({"FSMMachineTest CanChange:"}), std::vector<std::string>{"FSMMachineTest CanChange:True"});
}

TEST_F(TestComponentsTest, JsonTestLogsItsStepsAndReadsTheProps) {
  assets::RegisterDevtoolsTemplates();
  GameObject::Create("json")->AddComponent<JsonTest>();
  Step();
  EXPECT_EQ(Messages({"Thomas' age: "}), std::vector<std::string>{"Thomas' age: 51"});
  EXPECT_EQ(Messages({"json:"}), std::vector<std::string>{std::string("json:") + JsonTest::kSampleJson});
  EXPECT_EQ(Messages({"array"}), std::vector<std::string>{"array"});
  EXPECT_EQ(Messages({"Iron Glove"}), std::vector<std::string>{"Iron Glove"});
  // Step 2 either reads back or says why; either way the later steps ran.
  EXPECT_EQ(Messages({"JsonTest+Person", "JsonTest: the ASCII read-back failed"}).size(), 1u);
}

TEST_F(TestComponentsTest, ReflectionTestWritesThroughEveryPathAndTracesEachRun) {
  auto go = GameObject::Create("reflection");
  // Kept inactive while writes is set, so that Start sees 1000 and not the default million.
  go->SetActive(false);
  auto test = go->AddComponent<ReflectionTest>();
  test->writes = 1000;
  go->SetActive(true);
  Step();
  // The fifth run writes the attribute's 123; the 1 after it shows that the last run wrote too.
  EXPECT_EQ(test->afterRun, (std::vector<int>{1, 1, 1, 1, 123, 1}));
  for (const char* tag : {"Set value", "Set value reflect", "Set value reflect cache", "Set value reflect zb",
                          "Set value reflect zb test", "Set value reflect zb cache"})
    EXPECT_TRUE(Zb::Devs::Profiler::stopWatchs().count(tag)) << tag;
}

TEST_F(TestComponentsTest, TestOrderLogsTheOrderedStepsWithTheObjectsName) {
  auto box = GameObject::Create("Box");
  auto order = box->AddComponent<TestOrder>();
  auto go = GameObject::Create("_OrderVantleBehaviourManager");
  // The list is filled while the manager is inactive, so it is complete before the manager first
  // runs.
  go->SetActive(false);
  go->AddComponent<OrderVantleBehaviourManager>()->orderVantleBehaviours = {order};
  go->SetActive(true);
  Step(1.f / 60.f, 2);
  const auto lines = Messages({"Box"});
  // Guards the indexing below; further lines may follow and are not checked.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Box:TestOrder OrderAwake");
  EXPECT_EQ(lines[1], "BoxTestOrder OrderStart");
  EXPECT_EQ(lines[2], "BoxTestOrder OrderUpdate");
}

TEST_F(TestComponentsTest, CameraViewObjectTurnsWithTheMouseAndSettles) {
  auto target = GameObject::Create("Model");
  target->transform().position(Vector3(0, 1, 0));
  auto cam = GameObject::Create("Camera");
  cam->transform().position(Vector3(0, 1, -2));
  auto viewer = cam->AddComponent<cameraViewObject>();
  viewer->target = target;
  // Puts the pointer at the drag's start before the button goes down, so the later move is
  // measured from (100, 100).
  engine().input().QueueMouseMove(engine::Vector2(100, 100));
  Step();
  engine().input().QueueMouseDown(0, engine::Vector2(100, 100));
  Step();
  engine().input().QueueMouseMove(engine::Vector2(140, 80));  // 4 and -2 on the axes
  Step();
  // The axes add 8 and 0.08, and the damping in the same frame shrinks these without changing
  // their sign, so only the sign is checked.
  EXPECT_GT(viewer->rotationVelocity.x, 0.f);
  EXPECT_GT(viewer->rotationVelocity.y, 0.f);
  engine().input().QueueMouseUp(0, engine::Vector2(140, 80));
  StepSeconds(5.f);
  EXPECT_LT(std::fabs(viewer->rotationVelocity.x), 1e-3f);
  const Vector3 p = cam->transform().position();
  EXPECT_GE(p.y, 0.f);
  EXPECT_LE(p.y, 5.f);
  const Vector3 look = cam->transform().forward();
  // The camera looks at this fixed point whatever the target, so the two unit vectors should
  // nearly coincide.
  const Vector3 to = engine::Normalized(Vector3(0, 2, 0) - p);
  EXPECT_GT(glm::dot(look, to), 0.9999f);

  // Over an overlay picture the mouse does not turn the camera.
  auto gui = GameObject::Create("GUI");
  auto child = GameObject::Create("Button", &gui->transform());
  child->AddComponent<engine::GUITexture>();  // scale 1: the whole screen
  viewer->guiObject = gui;
  // Cleared so that a value other than 0 could only come from the drag that follows.
  viewer->rotationVelocity = engine::Vector2(0.f);
  engine().input().QueueMouseDown(0, engine::Vector2(100, 100));
  Step();
  engine().input().QueueMouseMove(engine::Vector2(160, 100));
  Step();
  EXPECT_EQ(viewer->rotationVelocity.x, 0.f);
}

}  // namespace
