#include "assets/scenes/online_scenes.h"

#include <string>
#include <utility>

#include "assets/scenes/battle_scenes.h"
#include "assets/templates/battle_templates.h"
#include "battle/game_controller.h"
#include "battle/playing_button.h"
#include "engine/engine.h"
#include "engine/type_registry.h"
#include "lobby/online_battle_hud.h"
#include "online/client_app.h"
#include "online/world.h"
#include "ui/label.h"
#include "ui/sprite.h"

namespace assets {

using engine::GameObject;
using engine::Ref;

namespace {

// The lobby's components of this scene, when the lobby has registered them.

template <class W>
Ref<W> Widget(GameObject& parent, const std::string& name) {
  return GameObject::Create(name, &parent.transform())->AddComponent<W>();
}

// A scoreboard row: the widgets its row component finds by name.
void BuildRow(GameObject& row) {
  for (const char* label : {"shipname", "playername", "killcount", "deathcount"}) Widget<ui::Label>(row, label);
  for (const char* sprite : {"flag", "ship_icon", "mvp_icon"}) Widget<ui::Sprite>(row, sprite);
  row.AddComponent<NGUIPlayerItem>();
}

// The panel shown while the server gathers the match: the selected ship, a tip and a clock.
void BuildMatching(GameObject& panel) {
  auto name = Widget<ui::Label>(panel, "ship_name");
  auto clock = Widget<ui::Label>(panel, "time");
  auto matching = panel.AddComponent<NGUIMatchingPanel>();
  matching->ship_name = name;
  matching->time = clock;
  matching->ship_type_ca = GameObject::Create("ship_type_ca", &panel.transform());
  matching->ship_type_bb = GameObject::Create("ship_type_bb", &panel.transform());
  matching->ship_type_dd = GameObject::Create("ship_type_dd", &panel.transform());
  for (int i = 1; i <= 6; ++i) matching->lvs.push_back(GameObject::Create("ship_lv_" + std::to_string(i), &panel.transform()));
  auto tips = GameObject::Create("tips", &panel.transform());
  const char* lines[] = {"Sink the enemy before the clock runs out.", "Crates heal and arm your ship.",
                         "Torpedoes hit hard at close range."};
  for (int i = 0; i < 3; ++i) Widget<ui::Label>(*tips, "tip_" + std::string(1, static_cast<char>('a' + i)))->text(lines[i]);
  matching->tips = Ref<engine::Transform>(&tips->transform());
}

// The online battle: the HUD with its scoreboard and matching panel, the rig and a controller
// that waits for the server to name the map and the ships.
void BuildOnlineBattle() {
  RegisterBattleTemplates();
  BuildServices();
  auto ui = BuildBattleHud();
  auto ca = BuildCameraRig();
  BuildGameController(false, false, ui, ca);
  if (ui->matching) BuildMatching(*ui->matching);
  for (auto& row : ui->players)
    if (row) BuildRow(*row);
}

}  // namespace

void RegisterOnlineScenes() { engine::Engine::RegisterScene("ri", BuildOnlineBattle); }

Ref<ClientApp> BuildOnlineClient(const net::AppSettings& settings, net::Connector connector) {
  auto client_go = GameObject::Create("ClientApp");
  Ref<ClientApp> client = client_go->AddComponent<ClientApp>();
  if (client) {
    client->settings = settings;
    client->connector = std::move(connector);
  }
  GameObject::Create("World")->AddComponent<World>();
  return client;
}

}  // namespace assets
