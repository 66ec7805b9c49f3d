#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/transform.h"
#include "tests/support/engine_fixture.h"

namespace {

struct Counter : engine::Component {
  int n = 0;
  void Update() override { ++n; }
};

// The limit of frame dispatch: one virtual call per heap object, nothing else. The objects have
// the components' size with their counter last, as a component has it.
struct Bare {
  virtual ~Bare() = default;
  virtual void Update() = 0;
};
struct BareCounter final : Bare {
  char body[sizeof(Counter) - sizeof(void*) - sizeof(int)] = {};
  int n = 0;
  void Update() override { ++n; }
};
static_assert(sizeof(BareCounter) == sizeof(Counter));

void PerCall(benchmark::State& state, std::int64_t count) {
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["ns_per_update"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(count),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One frame with 10,000 components that each have an Update step; reported per call. Each object
// is made as a scene makes its objects: the game object, then its component.
void BM_FrameDispatch(benchmark::State& state) {
  naval::testing::EngineHarness h;
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) engine::GameObject::Create("o")->AddComponent<Counter>();
  h.Step();
  for (auto _ : state) h.engine().Step(1.f / 60.f);
  PerCall(state, count);
}
BENCHMARK(BM_FrameDispatch)->Arg(10000)->Arg(1000)->Arg(100);

// The same number of heap objects, each allocated after a block the size of what a scene makes
// with a component (its game object and transform), so that they lie as far apart.
void BM_FrameDispatchBareLoop(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<char[]>> owners;
  std::vector<std::unique_ptr<Bare>> objects;
  std::vector<Bare*> list;
  for (int i = 0; i < count; ++i) {
    owners.push_back(std::make_unique<char[]>(sizeof(engine::GameObject) + sizeof(engine::Transform)));
    objects.push_back(std::make_unique<BareCounter>());
    list.push_back(objects.back().get());
  }
  for (auto _ : state) {
    for (Bare* b : list) b->Update();
    benchmark::ClobberMemory();
  }
  PerCall(state, count);
}
BENCHMARK(BM_FrameDispatchBareLoop)->Arg(10000)->Arg(1000)->Arg(100);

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
