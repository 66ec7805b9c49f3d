/*
 * Applies a battle map's lightmap, light probes, fog and ambient light to the global render
 * settings in Awake; the first Update sets the two colours again if needed and switches the
 * component off.
 */
#include "battle/changjing.h"

#include <string>

#include "battle/game_controller.h"
#include "battle/playing_button.h"
#include "content/my_environment.h"
#include "engine/render_assets.h"
#include "engine/render_lighting.h"

void Changjing::Awake() {
  if (!Korvel::Constant::MyEnvironment::GetInstance().getHigh()) {
    // Disabling here also keeps Update from running, so the global lighting stays untouched.
    enabled(false);
    return;
  }
  const std::string folder = "LightMapping/" + std::to_string(num);
  auto far = engine::Assets::Load<engine::Texture2D>(folder + "/LightmapFar-0");
  auto probes = engine::Assets::Load<engine::LightProbes>(folder + "/LightProbes");
  if (num > 0) {
    engine::Ref<GameController> game = GameController::instance;
    // Map 3 gets the sprite ditu03; zero or below, or a null link on the way, leaves the picture
    // alone.
    if (game && game->ui && game->ui->ditu) game->ui->ditu->spriteName("ditu0" + std::to_string(num));
  }
  engine::LightmapSettings::lightmaps({engine::LightmapData{far, far}, engine::LightmapData{}});
  engine::LightmapSettings::lightProbes(probes);
  engine::RenderSettings::fogColor(fogColor);
  engine::RenderSettings::ambientLight(ambientLight);
  engine::RenderSettings::fogMode(engine::FogMode::Linear);
  engine::RenderSettings::fogStartDistance(fog_start);
  engine::RenderSettings::fogEndDistance(fog_end);
}

void Changjing::Update() {
  // Writes a colour only if it was replaced since Awake.
  if (engine::RenderSettings::fogColor() != fogColor) engine::RenderSettings::fogColor(fogColor);
  if (engine::RenderSettings::ambientLight() != ambientLight) engine::RenderSettings::ambientLight(ambientLight);
  enabled(false);
}
