#pragma once
// Particle systems as counts that follow game time: what plays, how many particles live and for
// how long. Deterministic: particles are born at the emission rate (fractions carried over between
// frames) and each lives exactly its start lifetime. Nothing is drawn.
#include <vector>

#include "engine/color.h"
#include "engine/component.h"

namespace engine {

namespace detail {
// Live particles as remaining lifetimes, plus the fraction of a particle owed by the emission rate.
// Particles born together with one lifetime age alike, so they are kept as one group.
class ParticleCounter {
 public:
  void Age(double dt);
  // Adds up to n particles of the given life within max alive; returns how many were born.
  int Emit(int n, double lifetime, int max_particles);
  // Emission at `rate` per second over dt.
  void EmitOver(double dt, double rate, double lifetime, int max_particles);
  int count() const { return count_; }
  void Clear() {
    lives_.clear();
    counts_.clear();
    first_ = 0;
    count_ = 0;
  }
  void ResetCarry() { carry_ = 0; }

 private:
  // Per group from first_ on: the remaining life and how many share it (apart, so that ageing is
  // one tight loop). The oldest groups die first as a rule: they are dropped by moving first_.
  std::vector<double> lives_;
  std::vector<int> counts_;
  std::size_t first_ = 0;
  int count_ = 0;
  double carry_ = 0;
};
}  // namespace detail

enum class ParticleSystemStopBehavior { StopEmittingAndClear = 0, StopEmitting = 1 };

class ParticleSystem : public Component {
 public:
  struct EmissionModule {
    bool enabled = true;
    float rateOverTime = 10.f;
  };

  ParticleSystem() = default;
  // A copy has the settings; it starts stopped with no particles (playOnAwake plays it).
  ParticleSystem(const ParticleSystem& o);

  float duration() const { return duration_; }
  void duration(float v) { duration_ = v > 0.05f ? v : 0.05f; }
  bool loop() const { return loop_; }
  void loop(bool v) { loop_ = v; }
  float startDelay() const { return start_delay_; }
  void startDelay(float v) { start_delay_ = v; }
  float startLifetime() const { return start_lifetime_; }
  void startLifetime(float v) { start_lifetime_ = v; }
  float startSpeed() const { return start_speed_; }
  void startSpeed(float v) { start_speed_ = v; }
  float startSize() const { return start_size_; }
  void startSize(float v) { start_size_ = v; }
  Color startColor() const { return start_color_; }
  void startColor(const Color& c) { start_color_ = c; }
  int maxParticles() const { return max_particles_; }
  void maxParticles(int v) { max_particles_ = v < 0 ? 0 : v; }
  float simulationSpeed() const { return simulation_speed_; }
  void simulationSpeed(float v) { simulation_speed_ = v; }
  bool playOnAwake() const { return play_on_awake_; }
  void playOnAwake(bool v) { play_on_awake_ = v; }

  EmissionModule& emission() { return emission_; }
  const EmissionModule& emission() const { return emission_; }
  bool enableEmission() const { return emission_.enabled; }
  void enableEmission(bool v) { emission_.enabled = v; }
  float emissionRate() const { return emission_.rateOverTime; }
  void emissionRate(float v) { emission_.rateOverTime = v; }

  // The *_children forms act on every particle system under this object too (self first).
  // Play starts from time 0 after the start delay, or resumes a paused system.
  void Play(bool with_children = true);
  // Emission ends; live particles die out (or vanish with StopEmittingAndClear).
  void Stop(bool with_children = true,
            ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
  // Freezes time and particles.
  void Pause(bool with_children = true);
  void Clear(bool with_children = true);
  // Adds particles at once (they live, and age, whatever the state unless paused).
  void Emit(int count);

  bool isPlaying() const { return state_ == State::Playing; }
  bool isPaused() const { return state_ == State::Paused; }
  // Stopped and every particle gone.
  bool isStopped() const { return state_ == State::Stopped && counter_.count() == 0; }
  bool isEmitting() const;
  // Seconds into the current cycle.
  float time() const { return static_cast<float>(time_); }
  void time(float t) { time_ = t < 0.f ? 0.0 : static_cast<double>(t); }
  int particleCount() const { return counter_.count(); }

  // Advances by dt seconds of game time (the frame step calls it with Time::deltaTime()).
  void Advance(float dt);

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  enum class State { Stopped, Playing, Paused };
  template <class Fn>
  void ForEach(bool with_children, Fn&& fn);

  float duration_ = 5.f;
  bool loop_ = true;
  float start_delay_ = 0.f;
  float start_lifetime_ = 5.f;
  float start_speed_ = 5.f;
  float start_size_ = 1.f;
  Color start_color_ = Color::white;
  int max_particles_ = 1000;
  float simulation_speed_ = 1.f;
  bool play_on_awake_ = true;
  EmissionModule emission_;

  State state_ = State::Stopped;
  double time_ = 0;
  double delay_left_ = 0;
  detail::ParticleCounter counter_;
};

// The older emitter component: emits while `emit` is on, at the mean of its emission range, each
// particle living the mean of its energy range.
class ParticleEmitter : public Component {
 public:
  ParticleEmitter() = default;
  ParticleEmitter(const ParticleEmitter& o);

  bool emit() const { return emit_; }
  void emit(bool v) { emit_ = v; }
  float minEmission() const { return min_emission_; }
  void minEmission(float v) { min_emission_ = v; }
  float maxEmission() const { return max_emission_; }
  void maxEmission(float v) { max_emission_ = v; }
  float minEnergy() const { return min_energy_; }
  void minEnergy(float v) { min_energy_ = v; }
  float maxEnergy() const { return max_energy_; }
  void maxEnergy(float v) { max_energy_ = v; }
  float minSize() const { return min_size_; }
  void minSize(float v) { min_size_ = v; }
  float maxSize() const { return max_size_; }
  void maxSize(float v) { max_size_ = v; }

  // One burst of the mean emission count, or `count` particles.
  void Emit();
  void Emit(int count);
  void ClearParticles() { counter_.Clear(); }
  int particleCount() const { return counter_.count(); }

  void Advance(float dt);
  void Update() override;
  void OnDisable() override { counter_.Clear(); }

 private:
  double Energy() const { return (static_cast<double>(min_energy_) + max_energy_) * 0.5; }

  bool emit_ = true;
  float min_emission_ = 50.f;
  float max_emission_ = 50.f;
  float min_energy_ = 3.f;
  float max_energy_ = 3.f;
  float min_size_ = 0.1f;
  float max_size_ = 0.1f;
  detail::ParticleCounter counter_;
};

}  // namespace engine
