/*
 * Runs small scene widgets that take their setup from component fields and object names. A press
 * message replays a stretch tween in one direction or the other; a settings switch shows one of
 * two child objects and writes a click through to the player settings; a launcher turns object
 * names into an id and arguments for a derived class. The switch caches the settings object in
 * Awake and reads it in OnEnable, so Awake has to come first. The group and the launcher do their
 * setup on the first enable only.
 */
#include "lobby/small_widgets.h"

#include <charconv>
#include <stdexcept>

#include "content/my_environment.h"
#include "content/test_android.h"
#include "core/game_object_extension.h"
#include "engine/physics.h"
#include "lobby/name_walk.h"
#include "ui/event_listener.h"

using Korvel::Constant::MyEnvironment;

// --- ButtonTweenStretchRelative ---

void ButtonTweenStretchRelative::Awake() {
  tween = GetComponent<TweenStretchRelative>();
  if (!tween) return;
  from = tween->from;
  to = tween->to;
}

// Both ends are rewritten from the pair saved in Awake on each press and release, so repeated
// messages cannot leave the direction swapped. OnPress returns true even when it is ignored.
bool ButtonTweenStretchRelative::OnMessage(std::string_view method, const engine::Value& arg) {
  if (method != "OnPress") return false;
  if (!enabled() || !tween || !arg.Is<bool>()) return true;
  const bool pressed = arg.AsBool();
  tween->from = pressed ? from : to;
  tween->to = pressed ? to : from;
  tween->ResetToBeginning();
  tween->enabled(true);
  return true;
}

// --- NGUIToggle ---

void NGUIToggle::Awake() {
  engine::Ref<NGUIToggle> self(this);
  for (auto& box : GetComponentsInChildren<engine::BoxCollider>()) {
    if (!box->enabled()) continue;
    engine::GameObject& go = box->gameObject();
    ui::EventListener::Get(go)->onClick += [self](engine::GameObject& clicked) {
      if (self) self->Click(clicked);
    };
    // The two tests are independent: a name with both texts fills both fields, and a later match
    // replaces an earlier one.
    if (lobby::Has(go.name(), "on")) on = lobby::Self(go);
    if (lobby::Has(go.name(), "off")) off = lobby::Self(go);
  }
  en = &MyEnvironment::GetInstance();
}

void NGUIToggle::OnEnable() {
  if (!en) return;
  const bool value = type == ToggleType::Sound ? en->Voice() : en->Notifacation();
  value ? Choose() : UnChoose();
}

// Changes only what is visible; Click is what writes the setting.
void NGUIToggle::Choose() {
  GameObjectExtension::SetActiveRecursive(page, true);
  GameObjectExtension::SetActiveRecursive(on, true);
  GameObjectExtension::SetActiveRecursive(off, false);
}

void NGUIToggle::UnChoose() {
  GameObjectExtension::SetActiveRecursive(page, false);
  GameObjectExtension::SetActiveRecursive(on, false);
  GameObjectExtension::SetActiveRecursive(off, true);
}

void NGUIToggle::Click(engine::GameObject& clicked) {
  if (isShow || !en) return;
  const std::string& name = clicked.name();
  engine::Ref<NGUIToggle> self(this);
  if (lobby::Has(name, "on")) {
    UnChoose();
    if (group) group->UnChoose(self);
    if (type == ToggleType::Sound) {
      en->Voice(false);
    } else {
      en->Notifacation(false);
      testAndroid::Notification(false);
    }
  } else if (lobby::Has(name, "off")) {
    Choose();
    if (group) group->Choose(self);
    if (type == ToggleType::Sound) {
      en->Voice(true);
    } else {
      en->Notifacation(true);
      testAndroid::Notification(true);
    }
  }
}

// --- NGUIToggleGroup ---

void NGUIToggleGroup::OnEnable() {
  if (enabled_once_) return;
  enabled_once_ = true;
  toggles = GetComponentsInChildren<NGUIToggle>();
  engine::Ref<NGUIToggleGroup> self(this);
  for (auto& t : toggles) t->SetGroup(self);
  if (!toggles.empty()) Choose(toggles.front());
}

// With single choice a null t switches every toggle off and leaves no current one.
void NGUIToggleGroup::Choose(const engine::Ref<NGUIToggle>& t) {
  if (!isMultipleChoose)
    for (auto& other : toggles)
      if (other && other != t) other->UnChoose();
  current = t;
  if (t) t->Choose();
}

// --- Launcher ---

void Launcher::OnEnable() {
  if (enabled_once_) return;
  enabled_once_ = true;
  setupForNodes();
}

// Takes the id between the last underscore and the first bracket: "gun_12(a,b)" gives 12 and {"a",
// "b"}. The name carries none when nothing stands between them or the underscore comes after the
// bracket.
bool Launcher::Parse(const std::string& n, int& id, std::vector<std::string>& args) {
  const std::size_t a = n.find('(');
  const std::size_t u = n.rfind('_');
  if (a == std::string::npos || u == std::string::npos || !(u + 1 < a)) return false;
  const std::string text = n.substr(u + 1, a - u - 1);
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  // The whole text must be consumed, so "12x" throws, as does a number too large for int.
  if (ec != std::errc() || p != text.data() + text.size())
    throw std::invalid_argument("Launcher: \"" + text + "\" in \"" + n + "\" is not a number");
  args.clear();
  // The last character is dropped as the closing bracket without being looked at. "x_3()" gives no
  // arguments, "a,,b" keeps an empty one in the middle, and a trailing comma adds none.
  if (a + 1 < n.size() - 1) {
    const std::string inner = n.substr(a + 1, n.size() - 1 - (a + 1));
    std::size_t start = 0;
    while (start < inner.size()) {
      const std::size_t comma = inner.find(',', start);
      if (comma == std::string::npos) {
        args.push_back(inner.substr(start));
        break;
      }
      args.push_back(inner.substr(start, comma - start));
      start = comma + 1;
    }
  }
  return true;
}

void Launcher::setupForNodes() {
  lobby::Walk(gameObject(), lobby::Order::PreOrder, [this](engine::GameObject& go) {
    // The launcher's own object is exempt from the active test. As the enable walk runs once, an
    // object inactive at that moment is not picked up when it is activated later.
    if (&go != &gameObject() && !go.activeInHierarchy()) return;
    int id = 0;
    std::vector<std::string> args;
    if (Parse(go.name(), id, args)) attachScripteById(go, id, args);
  });
}
