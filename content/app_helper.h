#pragma once
// The makers' store-page calls (nothing in the game calls them). A failure is logged and the
// call goes on.
#include <string_view>

class AppHelper {
 public:
  static void Rate(std::string_view packageName);
  static void MoreGames();
};
