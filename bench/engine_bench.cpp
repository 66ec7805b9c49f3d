#include <benchmark/benchmark.h>

#include "engine/engine.h"
#include "tests/support/engine_fixture.h"

namespace {

struct Counter : engine::Component {
  int n = 0;
  void Update() override { ++n; }
};

// One frame with 10,000 components that each have an Update step; reported per call.
void BM_FrameDispatch(benchmark::State& state) {
  naval::testing::EngineHarness h;
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) engine::GameObject::Create("o")->AddComponent<Counter>();
  h.Step();
  for (auto _ : state) h.engine().Step(1.f / 60.f);
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["ns_per_update"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameDispatch)->Arg(10000);

struct Link : engine::Component {
  engine::Ref<engine::GameObject> target;
};

// Instantiate of a 50-object template (a root, 49 children, each with a component linking inside).
void BM_Instantiate50(benchmark::State& state) {
  naval::testing::EngineHarness h;
  engine::Engine::RegisterTemplate("Bench/Fifty", [] {
    auto root = engine::GameObject::Create("root");
    for (int i = 0; i < 49; ++i) {
      auto child = engine::GameObject::Create("c" + std::to_string(i), &root->transform());
      child->AddComponent<Link>()->target = root;
    }
    return root;
  });
  auto t = engine::Resources::Load("Bench/Fifty");
  for (auto _ : state) {
    auto copy = engine::Instantiate(t);
    benchmark::DoNotOptimize(copy);
    state.PauseTiming();
    engine::Destroy(copy);
    h.engine().Step(0.f);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Instantiate50);

}  // namespace
