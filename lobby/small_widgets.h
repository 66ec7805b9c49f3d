#pragma once
// Small independent widgets: a button that stretches while pressed, the settings switches (sound,
// notifications) with their group, and Launcher, a base for components that attach behaviour to
// the objects of a tree by their names.
#include <string>
#include <vector>

#include "core/tween_stretch_relative.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "ui/callback.h"

namespace Korvel::Constant {
class MyEnvironment;
}

class ButtonTweenStretchRelative : public engine::Component {
 public:
  engine::Ref<TweenStretchRelative> tween;
  engine::Vector2 from{1.f}, to{1.f};

  void Awake() override;
  bool OnMessage(std::string_view method, const engine::Value& arg) override;
};

enum class ToggleType { Sound = 0, Notification = 1 };

class NGUIToggleGroup;

// A settings switch of two widgets: the visible one is the one clicked, so clicking "on" switches
// the setting off and clicking "off" switches it on. A name containing both texts acts as "on".
class NGUIToggle : public engine::Component {
 public:
  engine::Ref<engine::GameObject> on, off;
  bool isShow = false;                    // clicks are ignored while set; scene
  engine::Ref<engine::GameObject> page;   // optional; scene
  engine::Ref<NGUIToggleGroup> group;
  ToggleType type = ToggleType::Sound;    // scene
  Korvel::Constant::MyEnvironment* en = nullptr;

  void Awake() override;
  void OnEnable() override;
  void Choose();
  void UnChoose();
  void SetGroup(engine::Ref<NGUIToggleGroup> g) { group = std::move(g); }
  // A click on one of its collider objects.
  void Click(engine::GameObject& clicked);
};

class NGUIToggleGroup : public engine::Component {
 public:
  bool isMultipleChoose = false;  // scene
  std::vector<engine::Ref<NGUIToggle>> toggles;
  engine::Ref<NGUIToggle> current;

  void OnEnable() override;
  void Choose(const engine::Ref<NGUIToggle>& t);
  void UnChoose(const engine::Ref<NGUIToggle>&) {}

 private:
  bool enabled_once_ = false;
};

// Walks its tree once when first enabled: an object named "<anything>_<id>(<a>,<b>,...)" gets
// attachScripteById(object, id, {a, b, ...}).
class Launcher : public engine::Component {
 public:
  void OnEnable() override;
  void setupForNodes();
  virtual void attachScripteById(engine::GameObject& gameObj, int program, const std::vector<std::string>& textures) = 0;

  // The id and arguments of a name, or false when the name carries none. A text id that is not
  // a number throws std::invalid_argument.
  static bool Parse(const std::string& name, int& id, std::vector<std::string>& args);

 private:
  bool enabled_once_ = false;
};
