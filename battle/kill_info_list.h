#pragma once
// KillInfoList: the online kill feed. Each "onKilled" adds a line "<killer>killed<victim>" with
// both names coloured by side; a line leaves after three seconds and the rest move up.
#include <list>
#include <string>
#include <utility>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/ref.h"
#include "ui/anchor.h"

class kill_info_item {
 public:
  kill_info_item(engine::Ref<engine::GameObject> g_, float t_, engine::Ref<ui::Anchor> a_)
      : g(std::move(g_)), t(t_), a(std::move(a_)) {}
  engine::Ref<engine::GameObject> g;
  float t = 0.f;
  engine::Ref<ui::Anchor> a;
};

class KillInfoList : public engine::Component {
 public:
  static constexpr const char* enemy_color = "[D2691E]";
  static constexpr const char* friend_color = "[00F5FF]";
  static constexpr const char* end = "[-]";
  static constexpr float show_time = 3.f;
  static constexpr int kLines = 12;

  engine::Ref<engine::GameObject> item;  // scene: the line template
  std::list<kill_info_item> list;
  std::list<engine::Ref<engine::GameObject>> items;

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void onKilled(int id, int tar_id);

  // The coloured line text; names are shown as typed.
  static std::string LineText(const std::string& killer, bool killer_friend, const std::string& victim,
                              bool victim_friend);
};
