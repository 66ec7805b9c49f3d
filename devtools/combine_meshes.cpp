/*
 * Merges meshes and packs textures so that several objects can share one mesh or one material.
 * Combine first makes a pass that only reads the scene and collects an Item for each object; then
 * come the atlas and its material, the new texture coordinates, and last the merge of the static
 * objects. Refusals belong in that first pass, before anything changes, and the later steps rely
 * on the non-null parts, single block size and sufficient grid it established.
 */
#include "devtools/combine_meshes.h"

#include <algorithm>
#include <map>
#include <string>

#include "core/dev.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/render.h"

void CombineMeshes::Start() {
  const auto filters = gameObject().GetComponentsInChildren<engine::MeshFilter>(false);
  std::vector<engine::CombineInstance> entries;
  for (const auto& filter : filters) {
    // Vertices go to world space here, not to this object's space, so its own transform acts on
    // the merged mesh once more when it is drawn.
    entries.push_back({filter->sharedMesh(), 0, filter->transform().localToWorldMatrix()});
    filter->gameObject().SetActive(false);
  }
  auto own = GetComponent<engine::MeshFilter>();
  if (!own) own = AddComponent<engine::MeshFilter>();
  auto mesh = std::make_shared<engine::Mesh>();
  mesh->CombineMeshes(entries, true, true);
  own->sharedMesh(std::move(mesh));
  // The search covers this object too, so the loop has switched it off if it carries a mesh filter
  // of its own.
  gameObject().SetActive(true);
}

namespace {

std::shared_ptr<engine::Texture2D> MainTexture(const engine::Renderer& r) {
  auto m = r.sharedMaterial();
  return m ? std::dynamic_pointer_cast<engine::Texture2D>(m->mainTexture()) : nullptr;
}

// Lives for one Combine call. The texture is held by shared_ptr because its address is the key of
// the cell table and must stay valid after the object's old material is replaced.
struct Item {
  engine::GameObject* object;
  engine::MeshFilter* filter;
  engine::Renderer* renderer;
  std::shared_ptr<engine::Texture2D> texture;
};

}  // namespace

// Side of the smallest power-of-two grid that holds m cells: 5 textures need 4, as 2 x 2 has only
// four cells. Zero gives 1.
int CombineMeshesAndTextures::GridFor(int m) {
  if (m <= 1) return 1;
  if (m <= 4) return 2;
  if (m <= 16) return 4;
  if (m <= kMaxTextures) return 8;
  return 0;
}

// Counts textures by address and skips objects that Combine would refuse, so a non-zero result
// does not promise that Combine accepts the list.
int CombineMeshesAndTextures::GetTextureSize(const std::vector<engine::Ref<engine::GameObject>>& objects) {
  std::vector<const engine::Texture2D*> seen;
  for (const auto& o : objects) {
    if (!o) continue;
    auto r = o->GetComponent<engine::Renderer>();
    auto t = r ? MainTexture(*r) : nullptr;
    if (t && std::find(seen.begin(), seen.end(), t.get()) == seen.end()) seen.push_back(t.get());
  }
  return GridFor(static_cast<int>(seen.size()));
}

void CombineMeshesAndTextures::Combine() {
  if (objectsToCombine.size() < 2) return;
  const auto refuse = [&](const std::string& why) {
    Dev::Log::E("CombineMeshesAndTextures on \"" + gameObject().name() + "\": " + why + "; nothing combined");
  };

  // Check everything first.
  std::vector<Item> items;
  int block = -1;
  std::vector<const engine::Texture2D*> distinct;
  for (const auto& ref : objectsToCombine) {
    if (!ref) return refuse("an object of the list is missing");
    engine::GameObject& o = *ref;
    auto filter = o.GetComponent<engine::MeshFilter>();
    if (!filter || !filter->sharedMesh()) return refuse("\"" + o.name() + "\" has no mesh");
    auto renderer = o.GetComponent<engine::Renderer>();
    if (!renderer) return refuse("\"" + o.name() + "\" has no renderer");
    auto texture = MainTexture(*renderer);
    if (!texture) return refuse("the material of \"" + o.name() + "\" has no 2D main texture");
    if (!texture->isReadable()) return refuse("the main texture of \"" + o.name() + "\" is not readable");
    // The first texture fixes the block by its width and its height is then held to the same
    // value, so a 4x2 first texture is refused too.
    if (block < 0) block = texture->width();
    if (texture->width() != block || texture->height() != block)
      return refuse("the main texture of \"" + o.name() + "\" is " + std::to_string(texture->width()) + "x" +
                    std::to_string(texture->height()) + ", not " + std::to_string(block) + "x" + std::to_string(block));
    if (std::find(distinct.begin(), distinct.end(), texture.get()) == distinct.end()) distinct.push_back(texture.get());
    items.push_back({&o, filter.get(), renderer.get(), texture});
  }
  const int n = GridFor(static_cast<int>(distinct.size()));
  if (n == 0) return refuse(std::to_string(distinct.size()) + " distinct textures are more than " + std::to_string(kMaxTextures));

  atlas = std::make_shared<engine::Texture2D>(n * block, n * block, textureFormat, useMipMaps);
  atlas->name(gameObject().name() + " atlas");
  std::map<const engine::Texture2D*, std::pair<int, int>> cells;
  for (const Item& item : items) {
    if (cells.count(item.texture.get())) continue;
    // The number of cells handed out so far is the next free index. With n = 2 the third distinct
    // texture gets k = 2, so column 0 and row 1.
    const int k = static_cast<int>(cells.size());
    const int column = k % n, row = k / n;
    atlas->CopyPixels32(*item.texture, 0, 0, block, block, column * block, row * block);
    cells[item.texture.get()] = {column, row};
  }
  atlas->Apply(true);

  // A copy, so the first object's material asset stays as it was; its other settings now apply to
  // all the objects.
  atlasMaterial = std::make_shared<engine::Material>(*items.front().renderer->sharedMaterial());
  atlasMaterial->mainTexture(atlas);

  const float fn = static_cast<float>(n);
  for (const Item& item : items) {
    const auto [column, row] = cells[item.texture.get()];
    // The object's own copy of its mesh: a mesh shared with others keeps its coordinates.
    auto mesh = item.filter->mesh();
    std::vector<engine::Vector2> uv = mesh->uv();
    // Maps the range 0 to 1 onto the cell: with n = 2 and column 1, x = 0.5 becomes 0.25 + 0.5 =
    // 0.75.
    for (auto& c : uv) c = engine::Vector2(c.x / fn + static_cast<float>(column) / fn, c.y / fn + static_cast<float>(row) / fn);
    mesh->uv(std::move(uv));
    item.renderer->sharedMaterial(atlasMaterial);
  }

  // Collected after the coordinates were rewritten, so that the merged mesh carries atlas
  // coordinates.
  std::vector<engine::CombineInstance> entries;
  std::vector<const Item*> statics;
  for (const Item& item : items)
    if (item.object->isStatic()) {
      entries.push_back({item.filter->sharedMesh(), 0, item.object->transform().localToWorldMatrix()});
      statics.push_back(&item);
    }
  // A single static object gains nothing from a merge and keeps its own mesh and renderer, already
  // on the atlas material.
  if (statics.size() > 1) {
    auto filter = GetComponent<engine::MeshFilter>();
    if (!filter) filter = AddComponent<engine::MeshFilter>();
    auto renderer = GetComponent<engine::MeshRenderer>();
    if (!renderer) renderer = AddComponent<engine::MeshRenderer>();
    auto merged = std::make_shared<engine::Mesh>(gameObject().name());
    merged->CombineMeshes(entries, true, true);
    filter->sharedMesh(std::move(merged));
    renderer->sharedMaterial(atlasMaterial);
    for (const Item* item : statics) {
      item->filter->sharedMesh(nullptr);
      item->renderer->sharedMaterial(nullptr);
      item->renderer->enabled(false);
    }
  }
  engine::Resources::UnloadUnusedAssets();
}
