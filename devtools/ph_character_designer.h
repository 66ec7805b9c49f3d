#pragma once
// PHCharacterDesigner builds a skinned character from interchangeable parts: a copy of the base
// character `root` gets, for each of seven slots, the variant a 7-byte configuration picks, merged
// into its one skinned mesh on the base's skeleton. A portrait builds the head only (a bald head
// for slot 0, no clothes or pants) and plays no animation.
//
// A configuration is checked before anything is copied: a byte at or past its slot's variants,
// more than seven bytes, a slot without variants, a build before the first frame, or a part whose
// bone weights miss its vertices or name bones the base lacks: nothing is built, none returned.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/render.h"

namespace engine {
class GameObject;
}

class PHCharacterDesigner : public engine::Component {
 public:
  using Parts = std::vector<engine::Ref<engine::SkinnedMeshRenderer>>;
  using Config = std::vector<std::uint8_t>;
  static constexpr int kSlots = 7;

  Parts skins, hairs, eyebrows, eyes, mouths, clothes, pants;
  std::vector<Parts> elements;
  Parts skinheads;
  Config config;
  engine::Ref<engine::GameObject> root;
  bool near = false;
  std::vector<std::shared_ptr<engine::Material>> nearMatList;
  std::vector<std::shared_ptr<engine::Material>> materialList;
  std::vector<engine::BoneWeight> boneWeightsList;
  float deltaTime = 0.f;

  // Seven zero bytes, the slots, then one character.
  void Start() override;

  engine::Ref<engine::GameObject> Generate();
  engine::Ref<engine::GameObject> GenerateWithRandomConfig();
  Config GenerateConfig();
  engine::Ref<engine::GameObject> GenerateWithConfig(const Config& c);
  engine::Ref<engine::GameObject> GenerateWithConfig(const engine::Ref<engine::GameObject>& target, const Config& c);
  engine::Ref<engine::GameObject> GenerateProtraitWithConfig(const Config& c);
  engine::Ref<engine::GameObject> GenerateProtraitWithConfig(const engine::Ref<engine::GameObject>& target, const Config& c);
  const Config& GetCurrentConfig() const { return config; }
  std::uint8_t GetElementLength(int slot) const;

 private:
  // The variant of each slot the configuration uses, or the reason it cannot be built.
  std::optional<std::string> Check(const Config& c, bool portrait, const engine::GameObject* base,
                                   std::vector<engine::SkinnedMeshRenderer*>& parts) const;
  engine::Ref<engine::GameObject> Copy(const Config& c, bool portrait);
  engine::Ref<engine::GameObject> Build(const engine::Ref<engine::GameObject>& target, const Config& c, bool portrait);
  void Assemble(engine::GameObject& target, const std::vector<engine::SkinnedMeshRenderer*>& parts, bool portrait);
  bool started_ = false;
};
