// libFuzzer target: any bytes given to the asset-bundle reader are refused or read, never more.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/asset_bundle.h"
#include "engine/engine.h"
#include "engine/log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static engine::Engine& e = engine::Engine::Reset();
  (void)e;
  std::string why;
  auto bundle = engine::AssetBundle::LoadFromMemory(std::span<const std::uint8_t>(data, size), &why);
  if (bundle) {
    for (const auto& name : bundle->GetAllAssetNames())
      if (auto copy = bundle->Instantiate(name)) engine::Destroy(copy);
    bundle->Unload(true);
    engine::Engine::Current().Step(1.f / 60.f);
  }
  return 0;
}
