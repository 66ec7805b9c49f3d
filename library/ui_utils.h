#pragma once
// Zb.UI.UIUtils: names of the library's well-known scene objects.
#include <string_view>

namespace Zb::UI {

class UIUtils {
 public:
  // Carries the library's action handler and switcher.
  static constexpr std::string_view UI = "_UI";
  static constexpr std::string_view GAMEOBJECTPOOL = "_GameObjectPool";
};

}  // namespace Zb::UI
