/*
 * Packs the textures of several objects into one atlas, writes pixel blocks into existing
 * textures, and sets textures on materials by resource path. TextureCombiner::Start collects the
 * textures, packs them and points the materials at the atlas, then CheckSize may replace shrunk
 * sources by smaller copies and pack again. That chain rests on textures, rectangles and materials
 * being walked in one common order. The combiner also remembers which atlas blocks hold resampled
 * sources, so that CheckSize can copy them instead of scaling again.
 */
#include "devtools/texture_tools.h"

#include <charconv>
#include <cmath>
#include <set>

#include "core/dev.h"
#include "core/sys_info_manager.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/render.h"
#include "engine/reset.h"
#include "library/res_manager.h"

namespace {

// std::to_string gives six decimals, so a point is there to stop the trimming: 2.5 goes from
// 2.500000 to 2.5, and 100 from 100.000000 through "100." to 100.
std::string Num(float v) {
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

// ---- TextureCombiner

void TextureCombiner::Start() {
  if (textureSize < 1) {
    Dev::Log::E("TextureCombiner on \"" + gameObject().name() + "\": textureSize " + std::to_string(textureSize) + " is below 1; nothing packed");
    return;
  }
  const auto textures = GetTextures(gameObjects);
  const auto rects = PackAndSetTextures(gameObjects, textures);
  CheckSize(combined2Texture, gameObjects, rects, textures);
}

// Gives one entry per material, with null where there is no 2D main texture. PackAndSetTextures
// walks the same objects in the same order, so dropping the nulls would hand later materials the
// wrong rectangle.
std::vector<std::shared_ptr<engine::Texture2D>> TextureCombiner::GetTextures(const std::vector<engine::Ref<engine::GameObject>>& objects) {
  std::vector<std::shared_ptr<engine::Texture2D>> out;
  for (const auto& o : objects) {
    if (!o) continue;
    auto r = o->GetComponent<engine::Renderer>();
    if (!r) continue;
    for (const auto& m : r->sharedMaterials()) out.push_back(m ? std::dynamic_pointer_cast<engine::Texture2D>(m->mainTexture()) : nullptr);
  }
  return out;
}

std::vector<engine::Rect> TextureCombiner::PackAndSetTextures(const std::vector<engine::Ref<engine::GameObject>>& objects,
                                                              const std::vector<std::shared_ptr<engine::Texture2D>>& textures) {
  if (textureSize < 1) {
    Dev::Log::E("TextureCombiner: textureSize " + std::to_string(textureSize) + " is below 1; nothing packed");
    return {};
  }
  // A new atlas, made empty: PackTextures gives it its size and clears it once. When nothing but
  // this combiner and the materials about to be pointed at the new one holds the previous atlas,
  // that object is emptied and used again instead, which keeps its memory.
  std::set<const engine::Material*> users;
  // Collected in a set, because a material met through several renderers still holds only one
  // reference to the atlas.
  if (combined2Texture)
    for (const auto& o : objects) {
      auto r = o ? o->GetComponent<engine::Renderer>() : nullptr;
      if (!r) continue;
      for (const auto& m : r->sharedMaterials())
        if (m && m->mainTexture() == combined2Texture) users.insert(m.get());
    }
  // One reference belongs to this combiner and one to each material: with two materials the count
  // must be 3. A textures list that holds the atlas itself raises the count, so an atlas that is
  // also a source is not emptied.
  if (combined2Texture && combined2Texture.use_count() == static_cast<long>(1 + users.size()))
    *combined2Texture = engine::Texture2D(0, 0);
  else
    combined2Texture = std::make_shared<engine::Texture2D>(0, 0);
  combined2Texture->name(gameObject().name() + " atlas");
  // Old records go first: they are keyed by address and describe blocks of the previous atlas.
  shrunk_.clear();
  packedAtlas_ = nullptr;
  const auto rects = combined2Texture->PackTextures(textures, 0, textureSize);
  // The atlas is RGBA32, so each shrunk block holds the source's resampled pixels as they are.
  const auto side = static_cast<float>(combined2Texture->width());
  for (std::size_t i = 0; i < rects.size() && i < textures.size(); ++i) {
    const auto& t = textures[i];
    // Cut to whole pixels just as in CheckSize, which compares these sizes with its own.
    const int w = static_cast<int>(side * rects[i].width), h = static_cast<int>(side * rects[i].height);
    if (t && t != combined2Texture && (w < t->width() || h < t->height()))
      shrunk_[t.get()] = {t->contentVersion(), static_cast<int>(side * rects[i].x), static_cast<int>(side * rects[i].y), w, h};
  }
  // Noted after packing, so that the version covers the packed pixels.
  packedAtlas_ = combined2Texture.get();
  packedVersion_ = combined2Texture->contentVersion();
  std::size_t k = 0;
  for (const auto& o : objects) {
    if (!o) continue;
    auto r = o->GetComponent<engine::Renderer>();
    if (!r) continue;
    for (const auto& m : r->sharedMaterials()) {
      if (k >= rects.size()) break;
      // The rectangle is taken before the null check because a null material has an entry in
      // textures too.
      const engine::Rect& rect = rects[k++];
      if (!m) continue;
      m->mainTexture(combined2Texture);
      // Maps the material's 0 to 1 range onto its block: with x 0.5 and width 0.25, u runs from
      // 0.5 to 0.75.
      m->mainTextureScale(engine::Vector2(rect.width, rect.height));
      m->mainTextureOffset(engine::Vector2(rect.x, rect.y));
    }
  }
  return rects;
}

// Compares each source with the block it got. One that is larger in either direction is replaced
// by a copy of the block's size, and a single such case has everything packed again. A source 512
// wide with a rectangle of width 0.25 in an atlas 1024 wide gets a copy 256 wide.
void TextureCombiner::CheckSize(const std::shared_ptr<engine::Texture2D>& atlas,
                                const std::vector<engine::Ref<engine::GameObject>>& objects,
                                const std::vector<engine::Rect>& rectangles,
                                const std::vector<std::shared_ptr<engine::Texture2D>>& textures) {
  if (!atlas) return;
  // Stays parallel to textures, with null where there was none, so the second packing still
  // matches the materials.
  std::vector<std::shared_ptr<engine::Texture2D>> result(textures.size());
  textureMap.clear();
  bool resize = false;
  for (std::size_t i = 0; i < rectangles.size() && i < textures.size(); ++i) {
    const auto& t = textures[i];
    if (!t) continue;
    const float w = static_cast<float>(atlas->width()) * rectangles[i].width;
    const float h = static_cast<float>(atlas->height()) * rectangles[i].height;
    if (static_cast<float>(t->width()) > w || static_cast<float>(t->height()) > h) {
      // A source listed more than once shares one copy, sized by the first rectangle that was too
      // small for it.
      if (auto it = textureMap.find(t.get()); it != textureMap.end()) {
        result[i] = it->second;
      } else {
        // A copy: every other user of the source keeps it at its own size.
        const int cw = static_cast<int>(w), ch = static_cast<int>(h);
        std::shared_ptr<engine::Texture2D> copy;
        const auto s = shrunk_.find(t.get());
        // The atlas block can stand in for resampling only while nothing has changed since
        // packing: same atlas and version, same source version, same whole-pixel size. Otherwise
        // the source is resampled.
        if (atlas.get() == packedAtlas_ && atlas->contentVersion() == packedVersion_ && s != shrunk_.end() &&
            s->second.version == t->contentVersion() && s->second.w == cw && s->second.h == ch) {
          // Packing resampled this source to this size already: its block is the copy's pixels.
          copy = std::make_shared<engine::Texture2D>(t->ScaledBilinear(0, 0));
          copy->Resize(cw, ch);
          copy->CopyPixels32(*atlas, s->second.x, s->second.y, cw, ch, 0, 0);
        } else {
          copy = std::make_shared<engine::Texture2D>(t->ScaledBilinear(cw, ch));
        }
        textureMap[t.get()] = copy;
        result[i] = copy;
        Dev::Log::D("!textureMap.Contains");
      }
      Dev::Log::D("newWith:" + Num(w));
      Dev::Log::D("newHeight:" + Num(h));
      Dev::Log::D("texture.width:" + std::to_string(result[i]->width()));
      Dev::Log::D("texture.height:" + std::to_string(result[i]->height()));
      resize = true;
    } else {
      result[i] = t;
    }
  }
  if (resize) {
    Dev::Log::D("needResize");
    // From Start, atlas refers to combined2Texture itself, which this call changes or replaces, so
    // atlas must not be read after it.
    PackAndSetTextures(objects, result);
  }
}

std::shared_ptr<engine::Texture2D> TextureCombiner::ScaleTexture(const engine::Texture2D& texture, float factor) {
  // Written as a negation so that NaN is refused too. The upper limit keeps w * h within the
  // source's pixel count, which the span below relies on.
  if (!(factor > 0.f && factor <= 1.f)) {
    Dev::Log::E("TextureCombiner.ScaleTexture: factor " + Num(factor) + " is outside (0, 1]; no texture made");
    return nullptr;
  }
  // Rounding up keeps at least one pixel of a texture that has some: 3 * 0.5 gives 2, and 1 * 0.1
  // gives 1.
  const int w = static_cast<int>(std::ceil(static_cast<float>(texture.width()) * factor));
  const int h = static_cast<int>(std::ceil(static_cast<float>(texture.height()) * factor));
  auto out = std::make_shared<engine::Texture2D>(w, h);
  const auto source = texture.GetPixels32();
  out->SetPixels32(std::span<const engine::Color32>(source.data(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h)));
  return out;
}

// ---- Texture2DHelper

std::string Texture2DHelper::TextureInfo::ToString() const {
  return path + "," + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(blockWidth) + "," + std::to_string(blockHeight);
}

// Reads the form ToString writes. Anything but five parts is left unread without a message, so a
// path with a comma in it does not read back. The numbers go into locals first, so a bad one
// leaves the whole record as it was.
void Texture2DHelper::TextureInfo::FromString(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1) parts.push_back(text.substr(start, comma - start));
  parts.push_back(text.substr(start));
  if (parts.size() != 5) return;
  int numbers[4];
  for (int i = 0; i < 4; ++i) {
    const std::string& p = parts[static_cast<std::size_t>(i) + 1];
    const char* end = p.data() + p.size();
    auto [stop, err] = std::from_chars(p.data(), end, numbers[i]);
    // The stop test refuses trailing text such as 12px; from_chars itself refuses a leading space
    // or plus sign and reports values too large for int.
    if (p.empty() || err != std::errc() || stop != end) {
      Dev::Log::E("TextureInfo: \"" + text + "\": \"" + p + "\" is no whole decimal number; nothing read");
      return;
    }
  }
  path = parts[0];
  x = numbers[0];
  y = numbers[1];
  blockWidth = numbers[2];
  blockHeight = numbers[3];
}

void Texture2DHelper::replaceTexture2D(engine::Texture2D& target, const std::string& path, int x, int y) {
  auto source = Zb::Res::ResManager::Load<engine::Texture2D>(path);
  if (!source) {
    Dev::Log::E("Texture2DHelper: no texture at \"" + path + "\"");
    return;
  }
  replaceTexture2D(target, *source, x, y);
}

void Texture2DHelper::replaceTexture2D(engine::Texture2D& target, const engine::Texture2D& source, int x, int y) {
  const auto pixels = source.GetPixels32();
  // The vector converts to a span, which selects the overload that does the writing.
  replaceTexture2D(target, pixels, x, y, source.width(), source.height());
}

void Texture2DHelper::replaceTexture2D(engine::Texture2D& target, const engine::Texture2D& source, int x, int y, int sourceX,
                                       int sourceY, int width, int height) {
  const auto pixels = source.GetPixels32(sourceX, sourceY, width, height);
  replaceTexture2D(target, pixels, x, y, width, height);
}

void Texture2DHelper::replaceTexture2D(engine::Texture2D& target, std::span<const engine::Color32> pixels, int x, int y,
                                       int width, int height) {
  target.SetPixels32(x, y, width, height, pixels);
  target.Apply(true);
}

void Texture2DHelper::replaceTexture2D(engine::Texture2D&, const TextureInfo&) {}

// ---- TextureManager

TextureManager::TextureManager()
    : textureState_(SysInfoManager::SysLevelHigh() ? TextureState::Normal : TextureState::Half) {}

// Made on first use. After a reset the next call makes a new instance, which picks its texture
// state from the system level again.
TextureManager& TextureManager::sTextureManager() {
  static std::unique_ptr<TextureManager> instance;
  static const engine::StaticResetter reset("TextureManager.sTextureManager", [] { instance.reset(); });
  if (!instance) instance.reset(new TextureManager());
  return *instance;
}

std::shared_ptr<engine::Texture2D> TextureManager::Load(const std::string& path) const {
  return Zb::Res::ResManager::Load<engine::Texture2D>(path);
}

void TextureManager::Set(const engine::GameObject& target, const Texture2DHelper::TextureInfo& info) const {
  // Declared outside the try so that the Unload at the end can reach it; it is still null if a
  // step before Instantiate failed.
  std::shared_ptr<engine::Texture2D> patch;
  try {
    auto renderer = target.GetComponent<engine::SkinnedMeshRenderer>();
    if (!renderer) throw std::runtime_error("\"" + target.name() + "\" has no skinned renderer");
    auto material = renderer->material();
    auto main = std::dynamic_pointer_cast<engine::Texture2D>(material->mainTexture());
    if (!main) throw std::runtime_error("the material of \"" + target.name() + "\" has no 2D main texture");
    patch = Zb::Res::ResManager::Instantiate<engine::Texture2D>(info.path);
    if (!patch) throw std::runtime_error("no patch texture at \"" + info.path + "\"");
    const auto pixels = patch->GetPixels32();
    // The block's size comes from the patch itself; the record's blockWidth and blockHeight are
    // not read here.
    main->SetPixels32(info.x, info.y, patch->width(), patch->height(), pixels);
    main->Apply(true);
    material->mainTexture(main);
  } catch (const std::exception& e) {
    Dev::Log::E(std::string("TextureManager.Set: ") + e.what());
  }
  // The copy goes on every path.
  Zb::Res::ResManager::Unload(patch);
}

// ---- TextureBinder

void TextureBinder::Start() {
  auto renderer = GetComponent<engine::MeshRenderer>();
  if (!renderer) {
    Dev::Log::E("TextureBinder on \"" + gameObject().name() + "\" has no mesh renderer");
    return;
  }
  auto material = renderer->material();
  material->shader(engine::Shader::Find(shader));
  bindTex(*material, "_MainTex", _MainTex);
}

void TextureBinder::bindTex(engine::Material& material, const std::string& property, const std::optional<std::string>& name) const {
  // An unset name leaves the material's property as it is.
  if (!name) return;
  // Joined without a separator, so Location has to bring its own: Tex/ and wood load Tex/wood.
  material.SetTexture(property, Zb::Res::ResManager::Load<engine::Texture2D>(Location + *name));
}
