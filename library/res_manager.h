#pragma once
// Zb.Res.ResManager: built-in resources by path. Templates (scene objects with their components)
// and assets (textures, materials, meshes, clips) come from the engine's registries; nothing is
// read from disk. A path that names nothing gives none without a log line: callers say what the
// resource was for.
#include <memory>
#include <string_view>
#include <type_traits>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/ref.h"
#include "engine/render_assets.h"

namespace Zb::Res {

class ResManager {
 public:
  // The template at the path, or none.
  static engine::Ref<engine::GameObject> Load(std::string_view path);

  // The resource when it is a T, else none: the template itself for T = GameObject, the template's
  // T component for a component type, the shared asset for any other type.
  template <class T>
  static auto Load(std::string_view path) {
    if constexpr (std::is_same_v<T, engine::GameObject>) {
      return Load(path);
    } else if constexpr (std::is_base_of_v<engine::Component, T>) {
      auto go = Load(path);
      return go ? go->GetComponent<T>() : engine::Ref<T>{};
    } else {
      return engine::Assets::Load<T>(path);
    }
  }

  // A new copy of the template at the path in the current scene (under `parent` when given), or
  // none when the path names no template. The copy is named "<name>(Clone)".
  static engine::Ref<engine::GameObject> Instantiate(std::string_view path, engine::Transform* parent = nullptr);

  // That copy as a T: a scene object for T = GameObject, an asset copy that the caller owns alone
  // for asset types. A copy of a template is never a component: use InstantiateComponent.
  template <class T>
  static auto Instantiate(std::string_view path) {
    static_assert(!std::is_base_of_v<engine::Component, T>, "a template copies as a scene object: use InstantiateComponent<T>");
    if constexpr (std::is_same_v<T, engine::GameObject>) {
      return Instantiate(path);
    } else {
      return engine::Assets::Instantiate<T>(path);
    }
  }

  // Copies the template at the path into the scene and gives the copy's T component. When the
  // template has no T nothing is copied (logged) and the result is none.
  template <class T>
  static engine::Ref<T> InstantiateComponent(std::string_view path, engine::Transform* parent = nullptr) {
    static_assert(std::is_base_of_v<engine::Component, T>);
    auto original = Load(path);
    if (!original) return {};
    if (!original->GetComponent<T>()) {
      LogNoComponent(path, engine::TypeRegistry::Get<T>().short_name);
      return {};
    }
    auto copy = engine::Instantiate(*original, parent);
    return copy ? copy->GetComponent<T>() : engine::Ref<T>{};
  }

  // Lets go of the caller's hold on an asset: the memory goes once nothing else holds it.
  template <class T>
  static void Unload(std::shared_ptr<T>& asset) {
    asset.reset();
  }

  // Releases every resource that no scene object uses.
  static void UnloadUnusedAssets();

 private:
  static void LogNoComponent(std::string_view path, std::string_view type);
};

}  // namespace Zb::Res
