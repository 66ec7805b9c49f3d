/*
 * Recycles a fixed pool of label lines between two queues: items holds the hidden ones and list
 * the visible ones, oldest first. A kill event takes a line from items, fills and places it, and
 * appends it to list with its start time; Update later hands it back. Lines are appended in time
 * order, so checking the front of list is enough to find the next to expire.
 */
#include "battle/kill_info_list.h"

#include "battle/game_controller.h"
#include "battle/hud_text.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/time.h"
#include "net/event.h"
#include "ui/label.h"
#include "online/online_link.h"

namespace {

struct Avatar {
  std::string name;
  int team = 0;
};

std::optional<Avatar> FindAvatar(int id) {
  const net::Entity* en = online::FindEntity(id);
  if (!en) return std::nullopt;
  Avatar a;
  // A property that is absent or of another type leaves the default, so the avatar still counts as
  // found, with an empty name or team 0.
  if (const engine::Value* n = en->getProperty("name"); n && n->Is<std::string>()) a.name = n->AsString();
  if (const engine::Value* t = en->getProperty("team"); t && t->Is<std::int32_t>()) a.team = t->AsInt();
  return a;
}

}  // namespace

std::string KillInfoList::LineText(const std::string& killer, bool killer_friend, const std::string& victim,
                                   bool victim_friend) {
  // Padding comes before escaping, so characters added by the escape do not count towards the
  // width of 11.
  const std::string k = battle::EscapeMarkup(battle::PadTo(killer, 11, false));
  const std::string v = battle::EscapeMarkup(battle::PadTo(victim, 11, true));
  return std::string(killer_friend ? friend_color : enemy_color) + k + end + "killed" +
         (victim_friend ? friend_color : enemy_color) + v + end;
}

void KillInfoList::Start() {
  net::Event::registerOut("onKilled", net::Owner{this, "KillInfoList"}, "onKilled",
                          [this](int id, int tar_id) { onKilled(id, tar_id); });
  if (!item) return;
  engine::Transform* parent = item->transform().parent();
  // Eleven clones plus the template itself make the twelve lines.
  for (int i = 0; i < kLines - 1; ++i) {
    auto copy = engine::Instantiate(*item, parent);
    copy->transform().localScale(engine::Vector3(1.f));
    copy->SetActive(false);
    items.push_back(copy);
  }
  item->SetActive(false);
  items.push_back(item);
}

void KillInfoList::OnDestroy() { net::Event::deregisterOut(this); }

void KillInfoList::onKilled(int id, int tar_id) {
  if (items.empty()) {
    engine::Log::Warning("battle", "kill feed full; kill not shown");
    return;
  }
  const auto killer = FindAvatar(id);
  const auto victim = FindAvatar(tar_id);
  if (!killer || !victim) {
    engine::Log::Warning("battle", "kill feed: unknown avatar " + std::to_string(killer ? tar_id : id));
    return;
  }
  engine::Ref<engine::GameObject> g = items.front();
  items.pop_front();
  if (!g) return;
  const int team = GameController::instance ? GameController::instance->team : 0;
  if (auto label = g->GetComponentInChildren<ui::Label>(true))
    label->text(LineText(killer->name, killer->team == team, victim->name, victim->team == team));
  auto anchor = g->GetComponent<ui::Anchor>();
  // With two lines showing, the new one goes to -0.4, below those at 0 and -0.2.
  if (anchor) anchor->relativeOffset = engine::Vector2(0.f, -0.2f * static_cast<float>(list.size()));
  g->SetActive(true);
  list.emplace_back(g, engine::Time::time(), anchor);
}

void KillInfoList::Update() {
  // One line retires per call, so lines due together leave on successive frames, each shifting the
  // rest by 0.2.
  if (list.empty() || engine::Time::time() - list.front().t < show_time) return;
  kill_info_item oldest = list.front();
  list.pop_front();
  if (oldest.g) {
    oldest.g->SetActive(false);
    items.push_back(oldest.g);
  }
  for (auto& line : list)
    if (line.a) line.a->relativeOffset = engine::Vector2(0.f, line.a->relativeOffset.y + 0.2f);
}
