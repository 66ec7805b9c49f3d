#include <benchmark/benchmark.h>

#include <time.h>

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
// the components' size with their counter last, as a component has it. This file is built without
// devirtualisation (bench/CMakeLists.txt): the compiler would otherwise see the one class here,
// inline its Update and leave no call to measure.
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
struct BareObjects {
  explicit BareObjects(int count) {
    for (int i = 0; i < count; ++i) {
      owners.push_back(std::make_unique<char[]>(sizeof(engine::GameObject) + sizeof(engine::Transform)));
      objects.push_back(std::make_unique<BareCounter>());
      list.push_back(objects.back().get());
    }
  }
  std::vector<std::unique_ptr<char[]>> owners;
  std::vector<std::unique_ptr<Bare>> objects;
  std::vector<Bare*> list;
};

void BM_FrameDispatchBareLoop(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const BareObjects bare(count);
  for (auto _ : state) {
    for (Bare* b : bare.list) b->Update();
    benchmark::ClobberMemory();
  }
  PerCall(state, count);
}
BENCHMARK(BM_FrameDispatchBareLoop)->Arg(10000)->Arg(1000)->Arg(100);

// CPU time of this thread: what another job on the machine takes is not counted.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Both of the above in one loop, a frame of each in turn, so that both see the same machine at the
// same moment: "ratio" is the engine's time per Update over the bare loop's, which means the same
// on a quiet or a busy machine.
void BM_FrameDispatchOverBareLoop(benchmark::State& state) {
  naval::testing::EngineHarness h;
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) engine::GameObject::Create("o")->AddComponent<Counter>();
  h.Step();
  const BareObjects bare(count);
  double engine_s = 0, bare_s = 0;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    h.engine().Step(1.f / 60.f);
    const double t1 = ThreadSeconds();
    for (Bare* b : bare.list) b->Update();
    benchmark::ClobberMemory();
    const double t2 = ThreadSeconds();
    engine_s += t1 - t0;
    bare_s += t2 - t1;
    state.SetIterationTime(t1 - t0);
  }
  const double calls = static_cast<double>(state.iterations()) * count;
  state.counters["ns_per_update"] = engine_s * 1e9 / calls;
  state.counters["bare_ns"] = bare_s * 1e9 / calls;
  state.counters["ratio"] = bare_s > 0 ? engine_s / bare_s : 0;
}
BENCHMARK(BM_FrameDispatchOverBareLoop)->Arg(10000)->Arg(1000)->UseManualTime();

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
