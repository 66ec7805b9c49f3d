#pragma once
// The online sign-up panel: a name page (name label, keyboard, chosen flag, confirm) and a flag
// page of 64 flag pictures over sub-pages, each picture an NGUIFlagItem. A flag is stored and
// exchanged with the server as its index into flag_names; every panel that shows a flag shows
// the entry of that index.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/ref.h"
#include "ui/keyboard.h"
#include "ui/label.h"
#include "ui/sprite.h"

class NGUIFlagInfoPanel : public engine::Component {
 public:
  static const std::array<std::string, 64> flag_names;
  // The sprite of flag number n; a number outside 0..63 shows "flag0" (logged).
  static const std::string& FlagName(int n);
  static engine::Ref<NGUIFlagInfoPanel> instance;

  std::map<std::string, int> dict;
  engine::Ref<engine::GameObject> flag_page, name_page;  // scene
  engine::Ref<ui::Sprite> choosed_flag;                  // scene
  engine::Ref<ui::Label> name_txt;                       // scene
  std::vector<engine::Ref<engine::GameObject>> flag_pages;  // scene
  int flag_num = 0;
  int flag_page_num = 0;
  std::shared_ptr<ui::Keyboard> nameKey;

  void Awake() override;
  void Update() override;

  static void show(engine::Transform& t);
  static void on(const engine::Ref<engine::GameObject>& g);
  static void off(const engine::Ref<engine::GameObject>& g);
  void InputName();
  // Sends the sign-up ("register" in the game's own words).
  void register_();
  // 2 to 10 characters, and not "PlayerName".
  static bool hefa(const std::string& text);
  void chooseFlag(int num);
  void showFlag();
  void flagLeft();
  void flagRight();
};

// A flag picture: its sprite's name selects its flag number; a click chooses it.
class NGUIFlagItem : public engine::Component {
 public:
  engine::Ref<NGUIFlagInfoPanel> panel;
  engine::Ref<ui::Sprite> pic;
  int num = -1;

  void OnEnable() override;
  bool OnMessage(std::string_view method, const engine::Value& arg) override;

 private:
  bool enabled_once_ = false;
};
