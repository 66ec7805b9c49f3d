// Collision layer: the ship AI's sphere-cast probe among 100 mixed colliders, a long camera ray,
// and a physics step with 30 moving ships among 100 static colliders.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/engine.h"
#include "engine/physics.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::Physics;
using engine::Vector2;
using engine::Vector3;

// 100 static colliders over a 200 x 200 sea: boxes (walls, yawed), spheres, capsules and
// prisms (cylinders and concave islands), on the wall, island and hull layers.
void BuildStatics(std::mt19937& rng) {
  // Every draw in the scene comes from the one generator passed in, so an added or reordered draw
  // shifts all colliders and probes after it and makes timings incomparable with earlier ones.
  std::uniform_real_distribution<float> pos(-100.f, 100.f), yaw(0.f, 360.f), size(2.f, 12.f);
  for (int i = 0; i < 100; ++i) {
    auto go = engine::GameObject::Create("static" + std::to_string(i));
    go->transform().position({pos(rng), 0.f, pos(rng)});
    go->transform().eulerAngles({0.f, yaw(rng), 0.f});
    // The index deals the shapes out evenly, 25 of each. Prisms are split again by i % 8: 3, 11,
    // ... 99 become 13 cylinders and 7, 15, ... 95 become 12 concave outlines.
    switch (i % 4) {
      case 0:
        go->layer(engine::Layers::qiang);
        go->AddComponent<engine::BoxCollider>()->size({size(rng), 4.f, size(rng)});
        break;
      case 1:
        go->layer(engine::Layers::chuanti);
        go->AddComponent<engine::SphereCollider>()->radius(size(rng) / 2);
        break;
      case 2: {
        go->layer(engine::Layers::chuanti);
        auto c = go->AddComponent<engine::CapsuleCollider>();
        c->radius(1.f);
        c->height(size(rng));
        // The drawn height is at least 2, so it never falls below twice the radius of 1.
        c->direction(2);
        break;
      }
      default: {
        go->layer(engine::Layers::shan);
        auto c = go->AddComponent<engine::PrismCollider>();
        if (i % 8 == 3) {
          c->MakeCylinder(size(rng) / 2, 6.f, 24);
        } else {
          // The six points form an L with arms 4s long and s thick. A drawn size of 8 gives s = 2:
          // arms of 8 by 2, with the inner corner at (2, 2).
          const float s = size(rng) / 4;
          c->points({{0, 0}, {4 * s, 0}, {4 * s, s}, {s, s}, {s, 4 * s}, {0, 4 * s}});
        }
        // Both prism shapes get the same extent, from -3 up to 3, so they cross the height of 0.1
        // at which the sphere probes travel.
        c->bottom(-3.f);
        c->height(6.f);
      }
    }
  }
}

void BM_SphereCastProbe(benchmark::State& state) {
  naval::testing::EngineHarness harness;
  std::mt19937 rng(7);
  BuildStatics(rng);
  std::uniform_real_distribution<float> pos(-100.f, 100.f), angle(0.f, 6.2831853f);
  std::vector<std::pair<Vector3, Vector3>> probes;
  // Probes are drawn before the loop, so random numbers and trigonometry stay out of the measured
  // time. Sine and cosine of one angle already give a direction of length 1.
  for (int i = 0; i < 256; ++i) {
    const float a = angle(rng);
    probes.push_back({{pos(rng), 0.1f, pos(rng)}, {std::sin(a), 0.f, std::cos(a)}});
  }
  const int mask = engine::LayerMask::GetMask({"qiang", "shan", "team1", "team2", "chuanti"});
  std::size_t i = 0, hits = 0;
  for (auto _ : state) {
    // The mask wraps the index from 255 back to 0. It works only while the probe count is a power
    // of two; another count needs a modulo.
    const auto& [o, d] = probes[i++ & 255];
    engine::RaycastHit hit;
    hits += Physics::SphereCast(o, 5.5f, d, hit, 30.f, mask);
    benchmark::DoNotOptimize(hit);
  }
  // Share of casts that struck something: 64 hits in 256 iterations give 0.25. A changed rate
  // means the casts do different work, so their times no longer compare.
  state.counters["hit_rate"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_SphereCastProbe);

void BM_CameraRay(benchmark::State& state) {
  naval::testing::EngineHarness harness;
  std::mt19937 rng(11);
  BuildStatics(rng);
  std::uniform_real_distribution<float> angle(0.f, 6.2831853f);
  std::vector<Vector3> dirs;
  for (int i = 0; i < 256; ++i) {
    const float a = angle(rng);
    // The slope drops 0.05 per unit of horizontal travel, so a ray from height 8 reaches y = 0
    // after 160 units. The added slope makes the vector slightly longer than 1, hence the
    // normalizing.
    dirs.push_back(engine::Normalized(Vector3(std::sin(a), -0.05f, std::cos(a))));
  }
  // The box walls sit on the layer left out here, so 75 of the 100 colliders can be hit.
  const int mask = engine::LayerMask::GetMask({"chuanti", "shan"});
  std::size_t i = 0;
  for (auto _ : state) {
    engine::RaycastHit hit;
    benchmark::DoNotOptimize(Physics::Raycast({0.f, 8.f, 0.f}, dirs[i++ & 255], hit, 1000.f, mask));
  }
}
BENCHMARK(BM_CameraRay);

void BM_PhysicsStep(benchmark::State& state) {
  naval::testing::EngineHarness harness;
  std::mt19937 rng(3);
  BuildStatics(rng);
  std::uniform_real_distribution<float> pos(-90.f, 90.f), speed(-8.f, 8.f);
  std::vector<engine::Ref<engine::Rigidbody>> ships;
  for (int i = 0; i < 30; ++i) {
    auto go = engine::GameObject::Create("ship" + std::to_string(i));
    go->layer(i % 2 ? engine::Layers::team1 : engine::Layers::team2);
    go->transform().position({pos(rng), 0.f, pos(rng)});
    go->AddComponent<engine::BoxCollider>()->size({2.f, 1.5f, 8.f});
    auto body = go->AddComponent<engine::Rigidbody>();
    body->useGravity(false);
    body->drag(0.f);
    // With height, pitch and roll frozen, a ship can only slide over the sea and turn about the
    // vertical axis.
    body->constraints(engine::RigidbodyConstraints::FreezePositionY | engine::RigidbodyConstraints::FreezeRotationX |
                      engine::RigidbodyConstraints::FreezeRotationZ);
    body->velocity({speed(rng), 0.f, speed(rng)});
    ships.push_back(body);
  }
  int step = 0;
  for (auto _ : state) {
    // Ships turn back every 4 s so that they stay among the islands.
    if (++step % 200 == 0)
      for (auto& s : ships) s->velocity(-s->velocity());
    // The turn above counts steps of this length: 200 * 0.02 s = 4 s. Changing the step alone also
    // changes how far ships travel between turns.
    Physics::Simulate(0.02f);
  }
  // Read once after the loop, so it describes the world after the last step and is no average over
  // the run.
  state.counters["contact_pairs"] = double(Physics::world().contactPairCount());
}
BENCHMARK(BM_PhysicsStep);

}  // namespace
