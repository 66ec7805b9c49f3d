/*
 * Copies the templates a scene lists and gathers their meshes on merger objects. A scene name
 * leads to its parameter object, which counts only when it also implements the list interface; its
 * entries then go through parent lookup, copying, naming, attaching and their merge choice. Both
 * forms of MergeObject end in one local function that collects mesh filters and hands them to a
 * MeshMerger.
 */
#include "library/prefab_helper.h"

#include "core/dev.h"
#include "devtools/mesh_merger.h"
#include "engine/render.h"
#include "library/res_manager.h"

namespace Zb::Res {
namespace {

engine::Ref<engine::GameObject> Merge(const std::vector<engine::Ref<engine::GameObject>>& sources) {
  auto go = engine::GameObject::Create("Mesh Merger");
  auto merger = go->AddComponent<MeshMerger>();
  std::vector<engine::Ref<engine::MeshFilter>> filters;
  for (const auto& source : sources)
    if (source)
      for (auto& f : source->GetComponentsInChildren<engine::MeshFilter>(false)) filters.push_back(f);
  // Empty sources are passed over above; with no filter left, Merge is not run and the new object
  // is returned with an idle merger.
  if (!filters.empty()) {
    merger->meshFilters = std::move(filters);
    merger->Merge();
  }
  return go;
}

}  // namespace

void PrefabHelper::LoadPrefab(Scenes::SceneManager& sceneManager, const std::string& sceneName) {
  auto param = sceneManager.GetSceneParams(sceneName);
  // A missing entry and a parameter that is no list both give null here. `param` keeps the object
  // alive while the list is read.
  if (auto* list = dynamic_cast<const Scenes::LoadPrefab*>(param.get())) LoadPrefab(list);
}

void PrefabHelper::LoadPrefab(const Scenes::LoadPrefab* loadPrefab) {
  if (!loadPrefab) return;
  std::vector<engine::Ref<engine::GameObject>> together;
  for (const Scenes::PrefabInfo& info : loadPrefab->GetPrefabsToLoad()) {
    // Looked up before the copy is made, so that an entry without a parent leaves no stray object
    // in the scene.
    auto parent = engine::GameObject::Find(info.parentName);
    if (!parent) {
      Dev::Log::E("PrefabHelper: no parent \"" + info.parentName + "\" for \"" + info.path + "\"; entry skipped");
      continue;
    }
    auto copy = ResManager::Instantiate(info.path);
    if (!copy) {
      Dev::Log::E("PrefabHelper: no template at \"" + info.path + "\"; entry skipped");
      continue;
    }
    copy->name(info.name);
    copy->transform().SetParent(&parent->transform(), true);
    switch (info.mergeType) {
      // Merged at once, so this merger object comes before the shared one even when an All entry
      // stands earlier in the list.
      case Scenes::PrefabInfo::MergeType::Alone: MergeObject(copy); break;
      case Scenes::PrefabInfo::MergeType::All: together.push_back(copy); break;
      case Scenes::PrefabInfo::MergeType::None: break;
    }
  }
  if (!together.empty()) MergeObject(together);
}

engine::Ref<engine::GameObject> PrefabHelper::MergeObject(engine::Ref<engine::GameObject> gameObject) {
  Dev::Log::D("MergeObject");
  return Merge({gameObject});
}

engine::Ref<engine::GameObject> PrefabHelper::MergeObject(const std::vector<engine::Ref<engine::GameObject>>& gameObjects) {
  Dev::Log::D("MergeObject list");
  return Merge(gameObjects);
}

}  // namespace Zb::Res
