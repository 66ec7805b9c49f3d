#include "assets/scenes/online_scenes.h"

#include <string>
#include <utility>

#include "assets/scenes/battle_scenes.h"
#include "assets/templates/battle_templates.h"
#include "battle/game_controller.h"
#include "battle/playing_button.h"
#include "engine/engine.h"
#include "engine/type_registry.h"
#include "online/client_app.h"
#include "online/world.h"
#include "ui/label.h"
#include "ui/sprite.h"

namespace assets {

using engine::GameObject;
using engine::Ref;

namespace {

// The lobby's components of this scene, when the lobby has registered them.
void AddLobbyComponent(GameObject& go, const char* type) {
  if (engine::TypeRegistry::Find(type)) go.AddComponent(type);
}

template <class W>
Ref<W> Widget(GameObject& parent, const std::string& name) {
  return GameObject::Create(name, &parent.transform())->AddComponent<W>();
}

// A scoreboard row: the widgets its row component finds by name.
void BuildRow(GameObject& row) {
  for (const char* label : {"shipname", "playername", "killcount", "deathcount"}) Widget<ui::Label>(row, label);
  for (const char* sprite : {"flag", "ship_icon", "mvp_icon"}) Widget<ui::Sprite>(row, sprite);
  AddLobbyComponent(row, "NGUIPlayerItem");
}

// The panel shown while the server gathers the match: the selected ship, a tip and a clock.
void BuildMatching(GameObject& panel) {
  Widget<ui::Label>(panel, "ship_name");
  Widget<ui::Label>(panel, "time");
  for (const char* mark : {"ship_type_ca", "ship_type_bb", "ship_type_dd"}) GameObject::Create(mark, &panel.transform());
  for (int i = 1; i <= 6; ++i) GameObject::Create("ship_lv_" + std::to_string(i), &panel.transform());
  auto tips = GameObject::Create("tips", &panel.transform());
  for (int i = 0; i < 3; ++i) Widget<ui::Label>(*tips, "tip" + std::to_string(i));
  AddLobbyComponent(panel, "NGUIMatchingPanel");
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
