/*
 * Turns a configuration of one byte per slot into a character with a single skinned mesh. The
 * public build calls go through Copy, which clones the base, or Build, which works on a given
 * object. Both first let Check pick the parts and refuse bad input, then pass them to Assemble,
 * which combines meshes, weights and materials on the target's existing bones. Start has to run
 * first, because it fills the slot table that Check reads.
 */
#include "devtools/ph_character_designer.h"

#include "core/dev.h"
#include "engine/animation.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/random.h"

// Generate comes last: Check refuses to build until the flag is set and needs the slot table
// filled.
void PHCharacterDesigner::Start() {
  config.assign(kSlots, 0);
  // The order fixes what each configuration byte selects. These are copies of the lists, so later
  // changes to a list such as `skins` do not reach the builds. The bald heads stay outside the
  // table and are read directly.
  elements = {skins, hairs, eyebrows, eyes, mouths, clothes, pants};
  started_ = true;
  Generate();
}

std::uint8_t PHCharacterDesigner::GetElementLength(int slot) const {
  if (slot < 0 || slot >= kSlots || static_cast<std::size_t>(slot) >= elements.size()) return 0;
  return static_cast<std::uint8_t>(elements[static_cast<std::size_t>(slot)].size() & 0xFF);
}

// The upper bound is exclusive, so 2 variants give 0 or 1. A slot without variants counts as 1 and
// gets byte 0, which Check then refuses. The result is also stored, so a following Generate
// repeats the same character; the calls that take a configuration leave the stored one alone.
PHCharacterDesigner::Config PHCharacterDesigner::GenerateConfig() {
  Config c(kSlots, 0);
  for (int i = 0; i < kSlots; ++i) c[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(engine::Random::Range(0, std::max<int>(GetElementLength(i), 1)));
  config = c;
  return c;
}

engine::Ref<engine::GameObject> PHCharacterDesigner::Generate() { return Copy(config, false); }
engine::Ref<engine::GameObject> PHCharacterDesigner::GenerateWithRandomConfig() { return Copy(GenerateConfig(), false); }
engine::Ref<engine::GameObject> PHCharacterDesigner::GenerateWithConfig(const Config& c) { return Copy(c, false); }
engine::Ref<engine::GameObject> PHCharacterDesigner::GenerateWithConfig(const engine::Ref<engine::GameObject>& target, const Config& c) {
  return Build(target, c, false);
}
engine::Ref<engine::GameObject> PHCharacterDesigner::GenerateProtraitWithConfig(const Config& c) { return Copy(c, true); }
engine::Ref<engine::GameObject> PHCharacterDesigner::GenerateProtraitWithConfig(const engine::Ref<engine::GameObject>& target,
                                                                               const Config& c) {
  return Build(target, c, true);
}

// Fills `parts` in slot order and returns the first problem found, or nothing when all is well.
// Fewer than seven bytes are fine and build only the slots they cover. After a failure `parts` may
// be partly filled, so callers drop it.
std::optional<std::string> PHCharacterDesigner::Check(const Config& c, bool portrait, const engine::GameObject* base,
                                                      std::vector<engine::SkinnedMeshRenderer*>& parts) const {
  if (!started_) return std::string("a build before the first frame has no slots");
  if (!base) return std::string("no base character");
  if (c.size() > static_cast<std::size_t>(kSlots))
    return std::to_string(c.size()) + " configuration bytes for " + std::to_string(kSlots) + " slots";
  auto renderer = base->GetComponent<engine::SkinnedMeshRenderer>();
  // A base without a skinned renderer counts as having 0 bones, so a part with a nonzero weight is
  // refused.
  const std::size_t bones = renderer ? renderer->bones().size() : 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    // Skipped before their bytes are looked at, so a portrait accepts whatever values clothes and
    // pants have.
    if (portrait && (i == 5 || i == 6)) continue;
    const Parts& slot = portrait && i == 0 ? skinheads : elements[i];
    const std::string where = "slot " + std::to_string(i);
    if (slot.empty()) return where + " has no variants";
    if (c[i] >= slot.size())
      return where + ": byte " + std::to_string(c[i]) + " is past its " + std::to_string(slot.size()) + " variants";
    engine::SkinnedMeshRenderer* part = slot[c[i]].get();
    if (!part || !part->sharedMesh()) return where + ": variant " + std::to_string(c[i]) + " has no skinned mesh";
    const engine::Mesh& mesh = *part->sharedMesh();
    if (mesh.boneWeights().size() != static_cast<std::size_t>(mesh.vertexCount()))
      return where + ": \"" + part->gameObject().name() + "\" has " + std::to_string(mesh.boneWeights().size()) +
             " bone weights for " + std::to_string(mesh.vertexCount()) + " vertices";
    for (const auto& w : mesh.boneWeights()) {
      const std::pair<int, float> influences[] = {{w.boneIndex0, w.weight0}, {w.boneIndex1, w.weight1}, {w.boneIndex2, w.weight2}, {w.boneIndex3, w.weight3}};
      // A bone number past the end matters only when its weight is not zero; a negative one is
      // refused regardless. With 2 bones, a weighted influence may name 0 or 1.
      for (auto [b, weight] : influences)
        if (b < 0 || (weight != 0.f && static_cast<std::size_t>(b) >= bones))
          return where + ": \"" + part->gameObject().name() + "\" names bone " + std::to_string(b) + " of a base with " +
                 std::to_string(bones);
    }
    parts.push_back(part);
  }
  return std::nullopt;
}

engine::Ref<engine::GameObject> PHCharacterDesigner::Copy(const Config& c, bool portrait) {
  std::vector<engine::SkinnedMeshRenderer*> parts;
  // Checked against the base before it is cloned, so a refused configuration leaves no stray copy
  // in the scene.
  if (auto why = Check(c, portrait, root.get(), parts)) {
    Dev::Log::E("PHCharacterDesigner: " + *why + "; nothing built");
    return {};
  }
  auto copy = engine::Instantiate(root);
  if (!copy) return {};
  Assemble(*copy, parts, portrait);
  return copy;
}

engine::Ref<engine::GameObject> PHCharacterDesigner::Build(const engine::Ref<engine::GameObject>& target, const Config& c, bool portrait) {
  std::vector<engine::SkinnedMeshRenderer*> parts;
  // Here the bones that count are those of the given object, not of `root`.
  if (auto why = Check(c, portrait, target.get(), parts)) {
    Dev::Log::E("PHCharacterDesigner: " + *why + "; nothing built");
    return {};
  }
  Assemble(*target, parts, portrait);
  return target;
}

// Expects parts that passed Check against this same target, since it uses their meshes and bone
// numbers without testing them.
void PHCharacterDesigner::Assemble(engine::GameObject& target, const std::vector<engine::SkinnedMeshRenderer*>& parts, bool portrait) {
  auto renderer = target.GetComponent<engine::SkinnedMeshRenderer>();
  if (!renderer) renderer = target.AddComponent<engine::SkinnedMeshRenderer>();
  std::vector<engine::CombineInstance> entries;
  // The material and weight lists are members, so they are emptied for each build and afterwards
  // hold the last one's data. The target's own material goes in first and wins over part materials
  // of the same name.
  materialList.clear();
  if (auto m = renderer->sharedMaterial()) materialList.push_back(m);
  boneWeightsList.clear();
  const auto bones = renderer->bones();
  // One material per distinct name, in order of first appearance.
  const auto offer = [&](const std::shared_ptr<engine::Material>& m) {
    if (!m) return;
    for (const auto& have : materialList)
      if (have->name() == m->name()) return;
    materialList.push_back(m);
  };
  for (engine::SkinnedMeshRenderer* part : parts) {
    const auto& mesh = part->sharedMesh();
    // Each entry brings all the part's vertices, so its weights come once per entry too.
    for (int k = 0; k < mesh->subMeshCount(); ++k) {
      entries.push_back({mesh, k, engine::Matrix4x4(1.f)});
      // A part of 4 vertices with two submeshes brings 8 vertices, so it needs 8 weights.
      boneWeightsList.insert(boneWeightsList.end(), mesh->boneWeights().begin(), mesh->boneWeights().end());
    }
    for (const auto& m : part->sharedMaterials()) offer(m);
  }
  auto merged = std::make_shared<engine::Mesh>(target.name());
  merged->CombineMeshes(entries, true, false);
  merged->boneWeights(boneWeightsList);
  std::vector<engine::Matrix4x4> bindposes;
  const engine::Matrix4x4 own = transform().localToWorldMatrix();
  // Treats the vertices as lying in the designer's space. This must happen before the turn below:
  // bind poses taken afterwards would cancel it, and the mesh would not turn with the bones.
  for (const auto& b : bones) bindposes.push_back(b ? b->worldToLocalMatrix() * own : engine::Matrix4x4(1.f));
  merged->bindposes(std::move(bindposes));
  renderer->sharedMesh(merged);
  renderer->bones(bones);
  renderer->sharedMaterials(near && !portrait ? nearMatList : materialList);
  // The turn is relative, so it adds to the rotation the target already has.
  target.transform().Rotate(engine::Vector3(-90.f, 0.f, 0.f), engine::Space::Self);
  if (!portrait)
    if (auto animation = target.GetComponent<engine::Animation>()) animation->Play();
}
