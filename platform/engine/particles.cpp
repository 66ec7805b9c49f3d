/*
 * Counts live particles over game time without simulating or drawing any of them. ParticleCounter
 * holds groups of equal remaining life, and both components drive it in the same order: ageing
 * first, then emission, so newborns keep their full life until the next step. ParticleSystem wraps
 * this in a stopped, playing or paused state with a start delay, a cycle time and a per-system
 * cap. ParticleEmitter has just an on/off flag and emits at the mean of its range.
 */
#include "engine/particles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/game_object.h"
#include "engine/time.h"

namespace engine {
namespace detail {

namespace {

// Above zero because repeated subtraction leaves rounding residue: 1.0 less 0.1 ten times ends
// near 1.4e-16, which must count as dead.
constexpr double kDead = 1e-6;  // a life this short is over

// Subtracts dt from every life, two at a time (the same subtraction and comparison per life);
// returns how many are over.
std::size_t AgeLives(double* lives, std::size_t n, double dt) {
  using Pair = double __attribute__((vector_size(16)));
  using Mask = long long __attribute__((vector_size(16)));
  const Pair step = {dt, dt};
  const Pair dead = {kDead, kDead};
  Mask over = {0, 0};  // minus the number over, per lane
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    Pair a, b;
    std::memcpy(&a, lives + i, sizeof a);
    std::memcpy(&b, lives + i + 2, sizeof b);
    a -= step;
    b -= step;
    std::memcpy(lives + i, &a, sizeof a);
    std::memcpy(lives + i + 2, &b, sizeof b);
    // A vector comparison gives -1 in each lane that holds, so the sums run negative: {-2, -1}
    // means three lives over.
    over += (a <= dead) + (b <= dead);
  }
  std::size_t count = static_cast<std::size_t>(-(over[0] + over[1]));
  // The up to three lives left after the blocks of four.
  for (; i < n; ++i) {
    lives[i] -= dt;
    count += lives[i] <= kDead;
  }
  return count;
}

}  // namespace

// Keeps count_ equal to the sum of counts_ from first_ on, so every group dropped here is also
// subtracted.
void ParticleCounter::Age(double dt) {
  const std::size_t n = lives_.size();
  if (dt <= 0 || first_ == n) return;
  std::size_t over = AgeLives(lives_.data() + first_, n - first_, dt);
  if (over == 0) return;
  // Drops dead groups at the front without moving data. Whatever remains in over lies behind a
  // group that is still alive.
  for (; first_ < n && lives_[first_] <= kDead; ++first_, --over) count_ -= counts_[first_];
  // Mixed lifetimes can kill a later group first: lives 3, 0.5, 2 aged by 0.5 leave 2.5, 0, 1.5.
  // Survivors are packed to the start in order; kept never passes i, so nothing unread is
  // overwritten.
  if (over > 0) {
    std::size_t kept = 0;
    for (std::size_t i = first_; i < n; ++i) {
      if (lives_[i] <= kDead) {
        count_ -= counts_[i];
        continue;
      }
      lives_[kept] = lives_[i];
      counts_[kept++] = counts_[i];
    }
    lives_.resize(kept);
    counts_.resize(kept);
    first_ = 0;
  } else if (first_ == n) {
    lives_.clear();
    counts_.clear();
    // Erasing only once the dead prefix is at least 64 groups and half the array keeps the cost of
    // shifting small per dropped group.
    first_ = 0;
  } else if (first_ >= 64 && first_ * 2 >= n) {
    lives_.erase(lives_.begin(), lives_.begin() + static_cast<std::ptrdiff_t>(first_));
    counts_.erase(counts_.begin(), counts_.begin() + static_cast<std::ptrdiff_t>(first_));
    first_ = 0;
  }
}

int ParticleCounter::Emit(int n, double lifetime, int max_particles) {
  if (n <= 0 || lifetime <= 0) return 0;
  // The cap may have been lowered below the live count, hence the floor at zero.
  const int room = std::max(0, max_particles - count());
  const int born = std::min(n, room);
  if (born <= 0) return 0;
  // Equal remaining lives stay equal as they age: the newcomers join the last group then.
  if (lives_.size() > first_ && lives_.back() == lifetime) {
    counts_.back() += born;
  } else {
    lives_.push_back(lifetime);
    counts_.push_back(born);
  }
  count_ += born;
  return born;
}

// At rate 10 and dt 0.06, carry goes 0.6, then 1.2: one particle is born and 0.2 stays owed.
// Particles refused by the cap are not owed later, since carry drops by the whole number either
// way.
void ParticleCounter::EmitOver(double dt, double rate, double lifetime, int max_particles) {
  if (dt <= 0 || rate <= 0) return;
  carry_ += rate * dt;
  // Frame times come as floats: the allowance keeps ten frames of 0.1 s from landing just under
  // a whole particle.
  const double whole = std::floor(carry_ + 1e-6);
  // The allowance can round up past carry, which would leave a tiny negative remainder.
  carry_ = std::max(0.0, carry_ - whole);
  Emit(static_cast<int>(whole), lifetime, max_particles);
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// ParticleSystem

ParticleSystem::ParticleSystem(const ParticleSystem& o)
    : Component(o),
      duration_(o.duration_),
      loop_(o.loop_),
      start_delay_(o.start_delay_),
      start_lifetime_(o.start_lifetime_),
      start_speed_(o.start_speed_),
      start_size_(o.start_size_),
      start_color_(o.start_color_),
      max_particles_(o.max_particles_),
      simulation_speed_(o.simulation_speed_),
      play_on_awake_(o.play_on_awake_),
      emission_(o.emission_) {}

template <class Fn>
void ParticleSystem::ForEach(bool with_children, Fn&& fn) {
  if (!with_children) {
    fn(*this);
    return;
  }
  for (auto& ps : gameObject().GetComponentsInChildren<ParticleSystem>(true)) fn(*ps);
}

void ParticleSystem::Play(bool with_children) {
  ForEach(with_children, [](ParticleSystem& ps) {
    // A playing system is left alone, and a paused one keeps its time, delay and carry; only a
    // stopped one starts over.
    if (ps.state_ == State::Playing) return;
    if (ps.state_ == State::Stopped) {
      ps.time_ = 0;
      ps.delay_left_ = std::max(0.f, ps.start_delay_);
      ps.counter_.ResetCarry();
    }
    ps.state_ = State::Playing;
  });
}

void ParticleSystem::Stop(bool with_children, ParticleSystemStopBehavior behavior) {
  ForEach(with_children, [behavior](ParticleSystem& ps) {
    ps.state_ = State::Stopped;
    ps.time_ = 0;
    ps.delay_left_ = 0;
    if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) ps.counter_.Clear();
  });
}

void ParticleSystem::Pause(bool with_children) {
  ForEach(with_children, [](ParticleSystem& ps) {
    if (ps.state_ == State::Playing) ps.state_ = State::Paused;
  });
}

void ParticleSystem::Clear(bool with_children) {
  ForEach(with_children, [](ParticleSystem& ps) { ps.counter_.Clear(); });
}

// Works in any state, within the cap.
void ParticleSystem::Emit(int count) { counter_.Emit(count, start_lifetime_, max_particles_); }

bool ParticleSystem::isEmitting() const {
  return state_ == State::Playing && emission_.enabled && (loop_ || time_ < duration_);
}

void ParticleSystem::Advance(float dt) {
  // Written as a negated test so that a NaN dt is rejected too.
  if (state_ == State::Paused || !(dt > 0.f)) return;
  double remaining = static_cast<double>(dt) * std::max(0.f, simulation_speed_);
  // Ageing comes before the state check so that particles left by a stopped system still die out.
  counter_.Age(remaining);
  if (state_ != State::Playing) return;

  // The delay uses up only its share of the step: with 0.05 s left and a 0.1 s step, emission runs
  // over the other 0.05 s.
  const double taken = std::min(delay_left_, remaining);
  delay_left_ -= taken;
  remaining -= taken;
  if (delay_left_ < 1e-6) delay_left_ = 0;  // float frame times leave crumbs
  if (remaining <= 0) return;

  const double dur = duration_;
  // A one-shot system emits only up to its end: at time 4.9 of 5, a 0.2 s step emits over 0.1 s.
  // The inner max covers a time set beyond the duration.
  const double span = loop_ ? remaining : std::min(remaining, std::max(0.0, dur - time_));
  if (emission_.enabled) counter_.EmitOver(span, emission_.rateOverTime, start_lifetime_, max_particles_);
  time_ += span;
  if (loop_) {
    // The duration setter's minimum of 0.05 keeps this divisor above zero.
    time_ = std::fmod(time_, dur);
  } else if (time_ >= dur) {
    time_ = dur;
    // A finished one-shot system stops once its last particle is gone.
    if (counter_.count() == 0) {
      state_ = State::Stopped;
      time_ = 0;
    }
  }
}

void ParticleSystem::Update() {
  // Most systems of a scene wait stopped and empty (or paused): a step changes nothing then.
  if ((state_ == State::Stopped && counter_.count() == 0) || state_ == State::Paused) return;
  Advance(Time::deltaTime());
}

void ParticleSystem::OnEnable() {
  if (play_on_awake_) Play(false);
}

// Clearing to the stopped state makes a later play on enable begin from time zero.
void ParticleSystem::OnDisable() { Stop(false, ParticleSystemStopBehavior::StopEmittingAndClear); }

// ---------------------------------------------------------------------------------------------
// ParticleEmitter

ParticleEmitter::ParticleEmitter(const ParticleEmitter& o)
    : Component(o),
      emit_(o.emit_),
      min_emission_(o.min_emission_),
      max_emission_(o.max_emission_),
      min_energy_(o.min_energy_),
      max_energy_(o.max_energy_),
      min_size_(o.min_size_),
      max_size_(o.max_size_) {}

namespace {
constexpr int kEmitterCap = 1 << 16;
}

void ParticleEmitter::Emit() {
  // Halves round away from zero: a range of 2 to 3 bursts 3 particles.
  Emit(static_cast<int>(std::lround((static_cast<double>(min_emission_) + max_emission_) * 0.5)));
}

void ParticleEmitter::Emit(int count) { counter_.Emit(count, Energy(), kEmitterCap); }

void ParticleEmitter::Advance(float dt) {
  if (!(dt > 0.f)) return;
  counter_.Age(dt);
  // With emission switched off, existing particles have still aged above.
  if (emit_) counter_.EmitOver(dt, (static_cast<double>(min_emission_) + max_emission_) * 0.5, Energy(), kEmitterCap);
}

void ParticleEmitter::Update() { Advance(Time::deltaTime()); }

}  // namespace engine
