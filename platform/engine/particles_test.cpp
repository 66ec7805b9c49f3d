/*
 * Tests a particle system frame by frame and checks a grouped particle counter against a plain
 * model. The fixture tests build a system on a fresh object, advance it in frames of 0.1 s and
 * compare the living count, clock and play state with numbers worked out from rate and lifetime.
 * The counter test needs no engine: it feeds the same ageing steps and bursts to both counters and
 * compares them after each frame. In both halves the expected counts depend on the order of ageing
 * and emitting.
 */
#include "engine/particles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/time.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::ParticleSystem;
using engine::Ref;
using naval::testing::EngineFixture;

// Frames of 0.1 s: rate 10 gives one particle a frame, lifetime 1 s keeps ten alive.
class ParticleTest : public EngineFixture {
 protected:
  // The object stays inactive while the component is added and set up. Activation is what triggers
  // playing on awake, so the rate, lifetime and flag must be in place before SetActive(true).
  Ref<ParticleSystem> Make(bool play_on_awake = true) {
    auto go = GameObject::Create("wake");
    go->SetActive(false);
    auto ps = go->AddComponent<ParticleSystem>();
    ps->playOnAwake(play_on_awake);
    ps->emissionRate(10.f);
    ps->startLifetime(1.f);
    go->SetActive(true);
    return ps;
  }
  void Frames(int n) { Step(0.1f, n); }
};

TEST_F(ParticleTest, PlayingEmitsAtTheRateAndParticlesLiveTheirLifetime) {
  auto ps = Make();
  EXPECT_TRUE(ps->isPlaying());  // playOnAwake
  Frames(1);
  EXPECT_EQ(ps->particleCount(), 1);
  Frames(4);
  EXPECT_EQ(ps->particleCount(), 5);
  // This makes 25 frames, or 2.5 s of system time. With a lifetime of 1 s, the particles of the
  // last ten frames are left.
  Frames(20);
  EXPECT_EQ(ps->particleCount(), 10);  // as many born as die
  EXPECT_NEAR(ps->time(), 2.5f, 1e-4f);
  EXPECT_TRUE(ps->isEmitting());
}

TEST_F(ParticleTest, StopLetsParticlesDieOutOrClearsThem) {
  auto ps = Make();
  // Twelve frames leave the births of frames 3 to 12 alive. Five frames after the stop those of 3
  // to 7 have reached 1 s, so five remain, and five frames later none do.
  Frames(12);
  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_FALSE(ps->isStopped());  // particles still alive
  EXPECT_EQ(ps->time(), 0.f);
  Frames(5);
  EXPECT_EQ(ps->particleCount(), 5);
  Frames(5);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isStopped());

  ps->Play();
  Frames(3);
  EXPECT_EQ(ps->particleCount(), 3);
  ps->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isStopped());
}

TEST_F(ParticleTest, PauseFreezesTimeAndParticles) {
  auto ps = Make();
  Frames(3);
  ps->Pause();
  EXPECT_TRUE(ps->isPaused());
  EXPECT_FALSE(ps->isPlaying());
  const float t = ps->time();
  // Three seconds is three lifetimes, so the count of 3 holds only if pausing stops ageing as well
  // as emission.
  Frames(30);
  EXPECT_EQ(ps->particleCount(), 3);
  EXPECT_EQ(ps->time(), t);
  ps->Play();  // resumes, not restarts
  EXPECT_EQ(ps->time(), t);
  Frames(1);
  EXPECT_EQ(ps->particleCount(), 4);
}

TEST_F(ParticleTest, AOneShotSystemEndsAfterItsDurationAndItsLastParticle) {
  auto ps = Make(false);
  ps->loop(false);
  ps->duration(0.5f);
  ps->Play();
  // The duration of 0.5 s at 10 a second yields five particles. The last is born at 0.5 s and dies
  // at 1.5 s, so the system still counts as playing at 1.0 s, with all five alive, and has stopped
  // at 1.5 s.
  Frames(5);
  EXPECT_EQ(ps->particleCount(), 5);
  EXPECT_FALSE(ps->isEmitting());
  Frames(5);
  EXPECT_EQ(ps->particleCount(), 5);  // nothing new after the duration
  EXPECT_TRUE(ps->isPlaying());
  Frames(5);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_TRUE(ps->isStopped());
}

TEST_F(ParticleTest, DelayEmissionSwitchCapAndBursts) {
  auto ps = Make(false);
  ps->startDelay(0.3f);
  ps->Play();
  // The delay of 0.3 s uses up these three frames; the next two give one particle each.
  Frames(3);
  EXPECT_EQ(ps->particleCount(), 0);
  Frames(2);
  EXPECT_EQ(ps->particleCount(), 2);

  ps->emission().enabled = false;  // the wake switches emission, not play
  Frames(3);
  EXPECT_EQ(ps->particleCount(), 2);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_FALSE(ps->isEmitting());

  ps->maxParticles(6);
  // Two particles are alive, so the cap of 6 leaves room for four of the ten.
  ps->Emit(10);
  EXPECT_EQ(ps->particleCount(), 6);
  ps->Clear();
  EXPECT_EQ(ps->particleCount(), 0);
  ps->Stop();
  ps->Emit(2);  // emitted particles live even on a stopped system
  Frames(5);
  EXPECT_EQ(ps->particleCount(), 2);
  Frames(5);
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticleTest, ActivationPlaysOnAwakeAndDeactivationClears) {
  auto quiet = Make(false);
  EXPECT_FALSE(quiet->isPlaying());
  auto ps = Make(true);
  Frames(4);
  ps->gameObject().SetActive(false);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());
  ps->gameObject().SetActive(true);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_EQ(ps->time(), 0.f);

  // A clone has the settings and starts fresh.
  auto copy = engine::Instantiate(ps->gameObject())->GetComponent<ParticleSystem>();
  EXPECT_EQ(copy->emissionRate(), 10.f);
  EXPECT_TRUE(copy->isPlaying());
  EXPECT_EQ(copy->particleCount(), 0);
}

TEST_F(ParticleTest, ChildrenFollowTheirParentsPlayAndStop) {
  auto parent = Make(false);
  auto child_go = GameObject::Create("spray", &parent->transform());
  auto child = child_go->AddComponent<ParticleSystem>();
  // Stopped first, so that the playing checked below can come only from the parent's Play.
  child->Stop();
  parent->Play();
  EXPECT_TRUE(child->isPlaying());
  // Passing false keeps the stop to the parent. Pause and Stop without an argument reach the
  // child.
  parent->Stop(false);
  EXPECT_TRUE(child->isPlaying());
  parent->Pause();
  EXPECT_TRUE(child->isPaused());
  parent->Stop();
  EXPECT_FALSE(child->isPlaying());
}

TEST_F(ParticleTest, TimeScaleAndSimulationSpeedScaleTheClock) {
  auto ps = Make();
  ps->simulationSpeed(2.f);
  // At speed 2 a frame of 0.1 s counts as 0.2 s, which is two births at 10 a second.
  Frames(1);
  EXPECT_EQ(ps->particleCount(), 2);
  engine::Time::timeScale(0.f);
  Frames(10);
  EXPECT_EQ(ps->particleCount(), 2);
}

TEST_F(ParticleTest, LegacyEmitterEmitsWhileSwitchedOn) {
  auto go = GameObject::Create("boom");
  auto em = go->AddComponent<engine::ParticleEmitter>();
  em->emit(false);
  em->minEmission(10.f);
  em->maxEmission(30.f);  // 20 a second
  em->minEnergy(0.5f);
  em->maxEnergy(0.5f);
  Frames(5);
  EXPECT_EQ(em->particleCount(), 0);
  em->emit(true);
  // The middle of 10 and 30 is 20 a second, so 0.2 s gives four. With an energy of 0.5 s the count
  // levels off at 20 * 0.5 = 10, and Emit() then adds 20 at once.
  Frames(2);
  EXPECT_EQ(em->particleCount(), 4);
  Frames(10);
  EXPECT_EQ(em->particleCount(), 10);
  em->Emit();
  EXPECT_EQ(em->particleCount(), 30);
  em->ClearParticles();
  EXPECT_EQ(em->particleCount(), 0);
}

}  // namespace

namespace {

// One remaining life per particle: what the grouped counter must count alike.
class ParticleByParticle {
 public:
  // A life within 1e-6 of zero counts as over, which absorbs rounding from repeated subtraction:
  // 0.1000005 aged by 0.1 leaves 0.0000005 and is removed. Infinite and NaN lives never meet the
  // test, so they stay.
  void Age(double dt) {
    if (dt <= 0) return;
    for (double& life : lives_) life -= dt;
    std::erase_if(lives_, [](double life) { return life <= 1e-6; });
  }
  void Emit(int n, double lifetime, int max_particles) {
    if (n <= 0 || lifetime <= 0) return;
    // The cap cuts a burst short instead of refusing it. With a cap of 60 and bursts of 40 and 5,
    // the third frame asks for 40 and gets 15.
    const int room = std::max(0, max_particles - static_cast<int>(lives_.size()));
    lives_.insert(lives_.end(), static_cast<std::size_t>(std::min(n, room)), lifetime);
  }
  int count() const { return static_cast<int>(lives_.size()); }

 private:
  std::vector<double> lives_;
};

// The three lists are cycled separately, so lists of different lengths pair up differently from
// frame to frame.
struct CounterCase {
  const char* name;
  std::vector<double> lifetimes;  // one burst per frame, cycled
  std::vector<int> bursts;        // cycled
  std::vector<double> steps;      // frame lengths, cycled
  int max_particles;
};

}  // namespace

TEST(ParticleCounterTest, GroupedLivesCountLikeOneLifePerParticle) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const CounterCase cases[] = {
      {"one particle a frame", {5.0}, {1}, {1.0 / 60}, 1000},
      {"a stream that dies as fast as it is born", {1.0}, {1}, {1.0 / 60}, 1000},
      {"bursts of one lifetime", {0.5}, {20, 0, 0, 7}, {0.02, 0.1}, 1000},
      {"lifetimes that differ", {0.3, 1.0, 0.05, 2.5}, {3, 1}, {0.016, 0.033}, 1000},
      {"the cap stops births", {1.0}, {40, 5}, {0.05}, 60},
      {"no room at all", {1.0}, {3}, {0.1}, 0},
      {"lives ending a crumb from zero", {0.1, 0.1000005, 0.099999}, {2}, {0.025, 0.05}, 1000},
      {"frames of no time", {0.2}, {2}, {0.0, 0.05, -0.01}, 1000},
      {"endless and broken lifetimes", {inf, nan, 0.2, -1.0, 0.0}, {2, 1}, {0.07}, 1000},
  };
  for (const CounterCase& c : cases) {
    engine::detail::ParticleCounter grouped;
    ParticleByParticle reference;
    for (std::size_t frame = 0; frame < 600; ++frame) {
      const double dt = c.steps[frame % c.steps.size()];
      // Both age before they emit, so a newborn keeps its full lifetime until the next frame.
      // Swapping the order for one of them would shift its deaths by a frame.
      grouped.Age(dt);
      reference.Age(dt);
      const double life = c.lifetimes[frame % c.lifetimes.size()];
      const int n = c.bursts[frame % c.bursts.size()];
      grouped.Emit(n, life, c.max_particles);
      reference.Emit(n, life, c.max_particles);
      // ASSERT leaves the whole test at the first difference, since the later frames would only
      // repeat its effects.
      ASSERT_EQ(grouped.count(), reference.count()) << c.name << ", frame " << frame;
    }
    grouped.Clear();
    EXPECT_EQ(grouped.count(), 0) << c.name;
  }
}
