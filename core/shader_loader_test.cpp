/*
 * Loads a scene holding one object with a mesh renderer and one without, and checks which shader
 * the first one's material carries on each device tier.
 */
#include "core/shader_loader.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/render.h"
#include "host/activity.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;

class ShaderLoaderTest : public naval::testing::EngineFixture {
 protected:
  static void SetUpTestSuite() {
    engine::Engine::RegisterScene("shl_sea", [] {
      auto sea = GameObject::Create("Sea");
      sea->AddComponent<engine::MeshRenderer>();
      auto loader = sea->AddComponent<ShaderLoader>();
      // Set after AddComponent, yet Awake sees it: a scene load wakes the components only once
      // their values are in place.
      loader->shaderNameHigh = "Water/Reflective";
      loader->shaderNameLow = "Mobile/Diffuse";
      GameObject::Create("Bare")->AddComponent<ShaderLoader>()->shaderNameHigh = "Water/Reflective";
    });
  }
  std::string SeaShader() {
    auto sea = GameObject::Find("Sea");
    return sea->GetComponent<engine::MeshRenderer>()->sharedMaterial()->shader()->name();
  }
};

TEST_F(ShaderLoaderTest, HighTierTakesTheHighShader) {
  LoadScene("shl_sea");
  EXPECT_EQ(SeaShader(), "Water/Reflective");
  // Without a mesh renderer it says so and goes on.
  EXPECT_TRUE(log_.Contains("no MeshRenderer on the object"));
}

TEST_F(ShaderLoaderTest, LowTierTakesTheLowShader) {
  host::Activity::Current().Script("getAndroidVersion", 12);
  // Version 12 alone would give the high tier; the listed model forces it low. Both must be set
  // before the load, since Awake asks for the tier.
  engine().mutable_settings().device_model = "HUAWEI MediaPad 10 FHD";
  LoadScene("shl_sea");
  EXPECT_EQ(SeaShader(), "Mobile/Diffuse");
}

}  // namespace
