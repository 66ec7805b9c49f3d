/*
 * Shares a log writer, file URLs, layer masks and a downward ground search. Both masks are fixed
 * at start-up, and calcPositionY picks one by its fly flag. Only urlPort is changed later, so it
 * alone is emptied on a static reset.
 */
#include "core/common.h"

#include "engine/application.h"
#include "engine/layers.h"
#include "engine/physics.h"
#include "engine/log.h"
#include "engine/reset.h"

std::string Common::urlPort;
const int Common::moveIgonreLayerMask = ~engine::LayerMask::GetMask({"kbentity"});
const int Common::flyIgonreLayerMask = ~engine::LayerMask::GetMask({"building", "kbentity"});

namespace {
const engine::StaticResetter kReset("Common.urlPort", [] { Common::urlPort.clear(); });
}  // namespace

std::string Common::safe_url(std::string_view path) {
  return "file://" + engine::Application::persistentDataPath() + std::string(path);
}

void Common::Write(int level, const std::string& text) {
  switch (level) {
    case 0:
      engine::Log::Info("Common", text);
      break;
    case 1:
      engine::Log::Warning("Common", text);
      break;
    default:
      engine::Log::Error("Common", text);
      break;
  }
}

bool Common::calcPositionY(const engine::Vector3& pos, float& outy, bool fly) {
  const int mask = fly ? flyIgonreLayerMask : moveIgonreLayerMask;
  engine::RaycastHit hit;
  // Each ray overlaps the one before it by 1.9, so no gap opens on the way down. Ground 30 below
  // is first reached near offset -28, and the reach ends about 52 below pos.
  for (float offset = 1.0f; offset > -50.f; offset -= 0.1f) {
    const engine::Vector3 start(pos.x, pos.y + offset, pos.z);
    if (engine::Physics::Raycast(start, engine::Vector3(0.f, -1.f, 0.f), hit, 2.0f, mask)) {
      outy = hit.point.y;
      return true;
    }
  }
  outy = pos.y;
  return false;
}
