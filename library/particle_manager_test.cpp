/*
 * Plays effects through the one manager object and checks that a copy appears under it for the
 * time asked and then goes, or that nothing is created when an effect may not or cannot play. The
 * fixture registers a template with an emitter and one without, and sets the system level to High
 * so that effects are allowed at the start. The tests judge by the manager's child count, the
 * engine's object count and the log.
 */
#include "library/particle_manager.h"

#include <gtest/gtest.h>

#include "core/sys_info_manager.h"
#include "engine/game_object.h"
#include "engine/particles.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Vector3;

class ParticleManagerTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    engine::Engine::RegisterTemplate("Tests/Fx/spark", [] {
      auto root = GameObject::Create("spark");
      // The template's emitter is off, so a copy that emits must have been switched on by Play.
      root->AddComponent<engine::ParticleEmitter>()->emit(false);
      return root;
    });
    engine::Engine::RegisterTemplate("Tests/Fx/dud", [] { return GameObject::Create("dud"); });
    Tier(SysInfoManager::SysLevel::High);
  }
  static void Tier(SysInfoManager::SysLevel level) {
    SysInfoManager::sInited = true;
    SysInfoManager::sSysLevel = level;
  }
  std::size_t Effects() { return ParticleManager::GetInstance()->transform().childCount(); }
};

TEST_F(ParticleManagerTest, GetInstanceFindsOrMakesTheManagerObject) {
  auto m = ParticleManager::GetInstance();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->gameObject().name(), "_ParticleManager");
  EXPECT_EQ(ParticleManager::GetInstance(), m);
  EXPECT_TRUE(m->isEnable);
}

TEST_F(ParticleManagerTest, AnEffectPlaysUnderTheManagerForItsTimeThenGoes) {
  ParticleManager::GetInstance()->Play("Tests/Fx/spark", Vector3(1.f, 2.f, 3.f), 0.5f);
  ASSERT_EQ(Effects(), 1u);
  auto& copy = ParticleManager::GetInstance()->transform().GetChild(0);
  EXPECT_EQ(copy.position(), Vector3(1.f, 2.f, 3.f));
  EXPECT_TRUE(copy.GetComponent<engine::ParticleEmitter>()->emit());
  // 0.45 s is still short of the 0.5 s asked for; the further 0.1 s makes 0.55 s and takes the
  // copy past its end.
  StepSeconds(0.45f);
  EXPECT_EQ(Effects(), 1u);
  StepSeconds(0.1f);
  EXPECT_EQ(Effects(), 0u);
}

TEST_F(ParticleManagerTest, NothingPlaysOnTheLowTierWhenDisabledOrWithoutAnEmitter) {
  auto m = ParticleManager::GetInstance();
  // Counted after GetInstance, since making the manager object would itself change the count.
  const auto before = engine().objectCount();
  m->isEnable = false;
  m->Play("Tests/Fx/spark", Vector3(0.f), 1.f);
  // Enabled again before the level is lowered, so that the next refusal has the level as its only
  // cause.
  m->isEnable = true;
  Tier(SysInfoManager::SysLevel::Low);
  m->Play("Tests/Fx/spark", Vector3(0.f), 1.f);
  Tier(SysInfoManager::SysLevel::High);
  m->Play("Tests/Fx/dud", Vector3(0.f), 1.f);
  m->Play("Tests/Fx/none", Vector3(0.f), 1.f);
  EXPECT_EQ(engine().objectCount(), before);
  EXPECT_EQ(log_.Count("no template with a particle emitter at \"Tests/Fx/dud\""), 1u);
  EXPECT_EQ(log_.Count("no template with a particle emitter at \"Tests/Fx/none\""), 1u);
}

}  // namespace
