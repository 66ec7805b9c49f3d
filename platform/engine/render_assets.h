#pragma once
// Assets that are not scene objects (textures, materials, meshes, audio clips, light probes):
// registered process-wide by resource path with a builder, built once per engine on first load and
// shared from then on. Paths stay within the registry; nothing is read from disk.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>

#include "engine/texture.h"

namespace engine {

class Assets {
 public:
  // Registering a path again replaces its builder (engines that built it keep their copy).
  template <class T>
  static void Register(std::string path, std::function<std::shared_ptr<T>()> builder) {
    RegisterAny(std::move(path), typeid(T), [builder = std::move(builder)] { return std::shared_ptr<void>(builder()); },
                &Convert<T>);
  }

  // The asset at `path` as a T (a Texture2D also loads as a Texture); none when the path is unknown
  // or holds another type.
  template <class T>
  static std::shared_ptr<T> Load(std::string_view path) {
    return std::static_pointer_cast<T>(LoadAny(path, typeid(T)));
  }
  // A copy of the asset that the caller owns alone; none as Load.
  template <class T>
    requires std::is_copy_constructible_v<T>
  static std::shared_ptr<T> Instantiate(std::string_view path) {
    auto a = Load<T>(path);
    return a ? std::make_shared<T>(*a) : nullptr;
  }
  static bool Has(std::string_view path);

 private:
  using Builder = std::function<std::shared_ptr<void>()>;
  using Converter = std::shared_ptr<void> (*)(const std::shared_ptr<void>&, std::type_index);

  template <class T>
  static std::shared_ptr<void> Convert(const std::shared_ptr<void>& p, std::type_index want) {
    if (want == typeid(T)) return p;
    if constexpr (std::is_base_of_v<Texture, T> && !std::is_same_v<Texture, T>)
      if (want == typeid(Texture)) return std::static_pointer_cast<Texture>(std::static_pointer_cast<T>(p));
    return nullptr;
  }

  static void RegisterAny(std::string path, std::type_index type, Builder builder, Converter convert);
  static std::shared_ptr<void> LoadAny(std::string_view path, std::type_index want);
};

}  // namespace engine
