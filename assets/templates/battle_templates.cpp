/*
 * Gathers the ship, effect and map registrations into one call, so battle scenes need no other.
 */
#include "assets/templates/battle_templates.h"

#include "assets/templates/effect_templates.h"
#include "assets/templates/map_templates.h"
#include "assets/templates/ship_templates.h"

namespace assets {

void RegisterBattleTemplates() {
  RegisterShipTemplates();
  RegisterEffectTemplates();
  RegisterMapTemplates();
}

}  // namespace assets
