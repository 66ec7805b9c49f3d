/*
 * Supplies the developer tools with a loader object and a small set of sample goods. Registration
 * stores two builders: one makes the loader's object, the other wraps the JSON text below in a
 * text asset. The loader's path and object name come from its own class, so both sides use the
 * same strings.
 */
#include "assets/templates/devtools_templates.h"

#include <memory>
#include <string>

#include "devtools/asset_bundle_loader.h"
#include "engine/engine.h"
#include "engine/render_assets.h"
#include "engine/text_asset.h"

namespace assets {
namespace {

constexpr const char* kProps = R"([
  {"UID": "prop_001", "ObjectType": "Glove", "No": 1, "PropType": "Equip", "SubPropType": "Hand", "PropID": "G1",
   "orderCol": 1, "Name": "Iron Glove", "Description": "A heavy glove.", "Icon": "icon_glove_1",
   "Power": 12.5, "Resistance": 3, "Speed": 1.5, "Stamina": 2, "Health": 10,
   "AttackCoef_Jab": 1.1, "AttackCoef_Hook": 1.2, "AttackCoef_Uppercut": 1.3, "AttackCoef_PowerPunch": 1.5,
   "HealthCoef": 1, "PunchStaminaCoef": 0.9, "StaminaCoef": 1, "RageCoef": 0.5,
   "Num": 1, "Currency": "gold", "NumCurrency": 120, "Own": false},
  {"UID": "prop_002", "ObjectType": "Boot", "No": 2, "PropType": "Equip", "SubPropType": "Foot", "PropID": "B1",
   "orderCol": 2, "Name": "Swift Boot", "Description": "Light and quick.", "Icon": "icon_boot_1",
   "Power": 2, "Resistance": 1, "Speed": 4.5, "Stamina": 3, "Health": 5,
   "AttackCoef_Jab": 1, "AttackCoef_Hook": 1, "AttackCoef_Uppercut": 1, "AttackCoef_PowerPunch": 1,
   "HealthCoef": 1, "PunchStaminaCoef": 1, "StaminaCoef": 1.2, "RageCoef": 0.2,
   "Num": 1, "Currency": "silver", "NumCurrency": 800, "Own": true}
])";

}  // namespace

void RegisterDevtoolsTemplates() {
  engine::Engine::RegisterTemplate(AssetBundleLoader::kTemplatePath, [] {
    auto go = engine::GameObject::Create(AssetBundleLoader::kObjectName);
    // Fills the field with a default-constructed value, so the list is present but empty.
    go->AddComponent<AssetBundleLoader>()->assetBundleDatas.emplace();
    return go;
  });
  engine::Assets::Register<engine::TextAsset>("Jsons/Props", [] {
    return std::make_shared<engine::TextAsset>(engine::TextAsset{"Props", kProps});
  });
}

}  // namespace assets
