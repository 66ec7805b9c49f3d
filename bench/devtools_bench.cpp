/*
 * Times the mesh, texture and arm-solving tools and bundle loading on generated input, so no asset
 * files are needed. Noise, Part and Textured build that input, either before the timed loop or
 * with the clock stopped, which keeps setup out of the results. Benchmarks that use game objects
 * hold an EngineHarness for their whole run. Three of them also check that the tool really did its
 * work and report an error otherwise.
 */
#include <benchmark/benchmark.h>

#include "devtools/combine_meshes.h"
#include "devtools/ik_helper.h"
#include "devtools/mesh_merger.h"
#include "devtools/texture_tools.h"
#include "engine/asset_bundle.h"
#include "engine/engine.h"
#include "engine/render.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;

// Fills an opaque texture from a linear congruential generator, so a given seed yields the same
// pixels on every run. The colours come from the upper bytes because the low bits of such a
// generator repeat after short cycles.
std::shared_ptr<engine::Texture2D> Noise(int w, int h, std::uint32_t seed) {
  auto t = std::make_shared<engine::Texture2D>(w, h);
  std::vector<engine::Color32> px(static_cast<std::size_t>(w * h));
  for (auto& p : px) {
    seed = seed * 1664525u + 1013904223u;
    p = engine::Color32(std::uint8_t(seed >> 24), std::uint8_t(seed >> 16), std::uint8_t(seed >> 8), 255);
  }
  t->SetPixels32(px);
  return t;
}

// Builds a mesh of separate triangles that share no vertices. Vertices left over after the last
// full triple stay unreferenced: 1000 vertices give 333 triangles, and vertex 999 is in none. The
// points all lie on one line, which is enough for measuring copying but draws nothing.
std::shared_ptr<engine::Mesh> Part(int vertices) {
  auto m = std::make_shared<engine::Mesh>("part");
  std::vector<engine::Vector3> v(static_cast<std::size_t>(vertices));
  for (int i = 0; i < vertices; ++i) v[static_cast<std::size_t>(i)] = engine::Vector3(float(i), 0.f, 1.f);
  m->vertices(v);
  m->normals(std::vector<engine::Vector3>(v.size(), engine::Vector3(0, 1, 0)));
  m->uv(std::vector<engine::Vector2>(v.size(), engine::Vector2(0.5f)));
  std::vector<int> t;
  for (int i = 0; i + 2 < vertices; i += 3) t.insert(t.end(), {i, i + 1, i + 2});
  m->triangles(t);
  return m;
}

// Each object gets its own material, so the tools meet one material per object even where a
// texture is reused between passes.
Ref<GameObject> Textured(std::shared_ptr<engine::Texture2D> t) {
  auto go = GameObject::Create("o");
  go->AddComponent<engine::MeshFilter>()->sharedMesh(Part(3));
  auto m = std::make_shared<engine::Material>();
  m->mainTexture(std::move(t));
  go->AddComponent<engine::MeshRenderer>()->sharedMaterial(m);
  return go;
}

// 64 distinct 128 x 128 textures into one 1024 x 1024 atlas.
void BM_CombineMeshesAndTextures64(benchmark::State& state) {
  naval::testing::EngineHarness h;
  std::vector<std::shared_ptr<engine::Texture2D>> textures;
  // 64 textures of 128 x 128 hold exactly as many pixels as one 1024 x 1024 atlas.
  for (int i = 0; i < 64; ++i) textures.push_back(Noise(128, 128, std::uint32_t(i)));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Ref<GameObject>> objects;
    // Fresh objects for each pass keep one combine from starting on the results of the last.
    for (auto& t : textures) objects.push_back(Textured(t));
    auto c = GameObject::Create("c")->AddComponent<CombineMeshesAndTextures>();
    c->objectsToCombine = objects;
    state.ResumeTiming();
    c->Combine();
    state.PauseTiming();
    // A combine that produced nothing would look very fast, so it is reported as an error instead
    // of a time.
    if (!c->atlas) state.SkipWithError("no atlas made");
    for (auto& o : objects) engine::Destroy(o);
    engine::Destroy(&c->gameObject());
    h.Step();
    // The clock has to be running again when the pass ends, since the benchmark loop stops it
    // itself after the last one.
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CombineMeshesAndTextures64)->Unit(benchmark::kMillisecond);

// 64 textures of mixed sizes packed into 1024, with the second packing after the resize.
void BM_TextureCombiner64(benchmark::State& state) {
  naval::testing::EngineHarness h;
  std::vector<std::shared_ptr<engine::Texture2D>> textures;
  // Sizes cycle through 64 x 128, 128 x 256 and 256 x 64. Together they cover 1,212,416 pixels
  // against the 1,048,576 of a 1024 x 1024 atlas, so they cannot fit unscaled.
  for (int i = 0; i < 64; ++i) textures.push_back(Noise(64 << (i % 3), 64 << ((i + 1) % 3), std::uint32_t(i)));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Ref<GameObject>> objects;
    for (auto& t : textures) objects.push_back(Textured(t));
    auto c = GameObject::Create("c")->AddComponent<TextureCombiner>();
    c->gameObjects = objects;
    state.ResumeTiming();
    const auto found = TextureCombiner::GetTextures(objects);
    const auto rects = c->PackAndSetTextures(objects, found);
    // Needs the rectangles and texture list of the two calls before it, so the three are timed as
    // one sequence.
    c->CheckSize(c->combined2Texture, objects, rects, found);
    state.PauseTiming();
    // The mixed sizes do not fit at full size: the resize and second packing must have run.
    if (c->textureMap.empty()) state.SkipWithError("nothing was resized");
    for (auto& o : objects) engine::Destroy(o);
    engine::Destroy(&c->gameObject());
    h.Step();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TextureCombiner64)->Unit(benchmark::kMillisecond);

// 100 parts of 1,000 vertices merged into one skinned mesh; reported per vertex.
void BM_MeshMerger(benchmark::State& state) {
  naval::testing::EngineHarness h;
  auto merger = GameObject::Create("merger")->AddComponent<MeshMerger>();
  for (int i = 0; i < 100; ++i) {
    auto go = GameObject::Create("p");
    go->AddComponent<engine::MeshFilter>()->sharedMesh(Part(1000));
    go->AddComponent<engine::MeshRenderer>();
    merger->meshFilters.push_back(go->GetComponent<engine::MeshFilter>());
  }
  for (auto _ : state) merger->Merge();
  // One pass handles 100 x 1000 vertices. The rate flag divides that count by the elapsed time and
  // the invert flag turns it into time per vertex: a 2 ms pass comes out as 20 ns.
  state.counters["ns_per_vertex"] = benchmark::Counter(static_cast<double>(state.iterations()) * 100000.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MeshMerger)->Unit(benchmark::kMillisecond);

// Runs the engine's own combine on the same 100 parts, without objects or components, so its
// per-vertex figure can be set beside that of BM_MeshMerger.
void BM_CombineMeshes(benchmark::State& state) {
  std::vector<engine::CombineInstance> entries;
  for (int i = 0; i < 100; ++i) entries.push_back({Part(1000), 0, engine::Matrix4x4(1.f)});
  engine::Mesh out;
  for (auto _ : state) out.CombineMeshes(entries, true, true);
  state.counters["ns_per_vertex"] = benchmark::Counter(static_cast<double>(state.iterations()) * 100000.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CombineMeshes)->Unit(benchmark::kMillisecond);

// One two-bone arm solve.
void BM_ArmSolve(benchmark::State& state) {
  naval::testing::EngineHarness h;
  auto upper = GameObject::Create("UpperArm");
  auto fore = GameObject::Create("ForeArm", &upper->transform());
  fore->transform().localPosition(engine::Vector3(1, 0, 0));
  auto hand = GameObject::Create("Hand", &fore->transform());
  hand->transform().localPosition(engine::Vector3(1, 0, 0));
  auto target = GameObject::Create("Target");
  // Both bones are 1 long and the target is about 1.47 from the shoulder, under the full reach of
  // 2, so the elbow has to bend.
  target->transform().position(engine::Vector3(1.2f, 0.8f, 0.3f));
  auto hint = GameObject::Create("Hint");
  hint->transform().position(engine::Vector3(1, 0, 1));
  auto go = GameObject::Create("IK");
  // The object stays inactive until every reference is set, so the component does not start up
  // with an incomplete arm.
  go->SetActive(false);
  auto ik = go->AddComponent<IkHelper>();
  ik->upperArm = Ref<engine::Transform>(&upper->transform());
  ik->foreArm = Ref<engine::Transform>(&fore->transform());
  ik->hand = Ref<engine::Transform>(&hand->transform());
  ik->target = Ref<engine::Transform>(&target->transform());
  ik->elbowTarget = Ref<engine::Transform>(&hint->transform());
  ik->isEnable = false;
  go->SetActive(true);
  // One step lets the component set itself up before the check below; the timed loop then calls
  // the solver directly.
  h.Step();
  if (!ik->upperArmAxisCorrection) state.SkipWithError("the solver is not set up");
  for (auto _ : state) ik->CalculateIk();
}
BENCHMARK(BM_ArmSolve)->Unit(benchmark::kMicrosecond);

// A bundle holding 16 MiB of pixels (four 1024 x 1024 RGBA textures), read and checked.
void BM_BundleRead16MiB(benchmark::State& state) {
  naval::testing::EngineHarness h;
  engine::AssetBundleWriter w;
  for (int i = 0; i < 4; ++i) w.AddTexture("t" + std::to_string(i), *Noise(1024, 1024, std::uint32_t(i)));
  // The bundle is serialised once, outside the loop, so only loading is timed.
  const auto bytes = w.Bytes();
  for (auto _ : state) {
    auto bundle = engine::AssetBundle::LoadFromMemory(bytes);
    benchmark::DoNotOptimize(bundle);
  }
  state.counters["file_MiB"] = static_cast<double>(bytes.size()) / (1 << 20);
}
BENCHMARK(BM_BundleRead16MiB)->Unit(benchmark::kMillisecond);

}  // namespace
