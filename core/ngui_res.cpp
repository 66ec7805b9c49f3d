/*
 * Splits a sprite path into a template path and a sprite name, loads the atlas and hands both to a
 * sprite. GetAtlas and GetSpriteName each check the path on their own, so SetIcon logs a path
 * without a point twice.
 */
#include "core/ngui_res.h"

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"

namespace {

// Callers test for an empty path first, which keeps an empty path out of the error log.
bool HasPoint(std::string_view path) {
  if (path.find('.') != std::string_view::npos) return true;
  engine::Log::Error("NGUIRes", "sprite path \"" + std::string(path) +
                                    "\" has no point; write it as <atlas path>.<sprite name>");
  return false;
}

}  // namespace

std::optional<std::string> NGUIRes::GetSpriteName(std::string_view path) {
  if (path.empty() || !HasPoint(path)) return std::nullopt;
  const std::size_t first = path.find('.');
  const std::size_t second = path.find('.', first + 1);
  // In "Atlas/Battle.icon_fire.x" the points are at 12 and 22, so the length is 22 - 12 - 1 = 9,
  // giving "icon_fire". Without a second point the rest of the path is taken.
  const std::size_t length = second == std::string_view::npos ? std::string_view::npos : second - first - 1;
  return std::string(path.substr(first + 1, length));
}

engine::Ref<ui::Atlas> NGUIRes::GetAtlas(std::string_view path) {
  if (path.empty() || !HasPoint(path)) return {};
  const std::string_view resource = path.substr(0, path.find('.'));
  auto go = engine::Resources::Load(resource);
  auto atlas = go ? go->GetComponent<ui::Atlas>() : engine::Ref<ui::Atlas>{};
  if (!atlas)
    engine::Log::Error("NGUIRes", "\"" + std::string(resource) + "\" of sprite path \"" + std::string(path) +
                                      "\" is " + (go ? "a template without an atlas" : "no template"));
  return atlas;
}

void NGUIRes::SetIcon(engine::Ref<ui::Sprite> us, std::string_view path) {
  if (!us) return;
  // Both setters run even when the path gives nothing, then with an empty reference and an empty
  // name.
  us->atlas(GetAtlas(path));
  us->spriteName(GetSpriteName(path).value_or(std::string()));
}

void NGUIRes::SetIcon(std::string_view goName, std::string_view path) {
  auto go = engine::GameObject::Find(goName);
  auto sprite = go ? go->GetComponent<ui::Sprite>() : engine::Ref<ui::Sprite>{};
  if (!sprite) {
    engine::Log::Error("NGUIRes", "SetIcon: no sprite on a scene object named \"" + std::string(goName) + "\"");
    return;
  }
  SetIcon(sprite, path);
}
