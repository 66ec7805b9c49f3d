#pragma once
// NGUIRes: sprite paths "<atlas resource path>.<sprite name>", e.g. "Atlas/Battle.icon_fire".
// The atlas path names a template that carries a ui::Atlas; the sprite name has no point.
#include <optional>
#include <string>
#include <string_view>

#include "engine/ref.h"
#include "ui/sprite.h"

class NGUIRes {
 public:
  // None for an empty path; else the text between the first and the second point. A path
  // without a point is logged and gives none.
  static std::optional<std::string> GetSpriteName(std::string_view path);
  // None for an empty path; else the atlas of the template named by the text before the first
  // point (none, logged, when there is no such template or it carries no atlas).
  static engine::Ref<ui::Atlas> GetAtlas(std::string_view path);
  // The sprite's atlas and sprite name from the path; nothing for no sprite.
  static void SetIcon(engine::Ref<ui::Sprite> us, std::string_view path);
  // The same on the sprite of the scene object named goName (logged when there is none).
  static void SetIcon(std::string_view goName, std::string_view path);
};
