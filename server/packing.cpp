/*
 * Packs battle positions and directions into decimal digit groups of 32-bit integers and unpacks
 * the client's reports. Outgoing values are clamped to their digit groups, so one can't spill into
 * its neighbour; incoming integers outside the format give no result.
 */
#include "server/packing.h"

#include <algorithm>
#include <cmath>

namespace server::packing {
namespace {

// Tenths of a scene unit (hundredths of a server unit), within the four-digit field.
std::int32_t Field(float server_units) {
  const float tenths = std::round(server_units * 100.f);
  // The offset makes the field 0..9999: 12.34 units become 1234, then 4234.
  return static_cast<std::int32_t>(std::clamp(tenths, -3000.f, 6999.f)) + 3000;
}

}  // namespace

std::pair<std::int32_t, std::int32_t> Shell(const engine::Vector3& target, std::int32_t height_tenths,
                                            std::int32_t turret, std::int32_t team, float flight) {
  const std::int32_t a = Field(target.x) * 10000 + Field(target.z);
  // Rounds tenths to whole units: 25 becomes 3. The cap of 2000 keeps b at most 2000099999, within
  // int32.
  const std::int32_t y = std::clamp((std::max(height_tenths, 0) + 5) / 10, 0, 2000);
  const std::int32_t t = std::clamp(static_cast<std::int32_t>(std::lround(flight * 100.f)), 0, 999);
  // With y 3, turret 2, team 1 and 1.25 s, b is 3011125.
  const std::int32_t b = y * 1000000 + std::clamp(turret - 1, 0, 9) * 10000 + std::clamp(team, 0, 9) * 1000 + t;
  return {a, b};
}

std::pair<std::int32_t, std::int32_t> Torpedo(const engine::Vector3& start, const engine::Vector3& heading) {
  const std::int32_t a = Field(start.x) * 10000 + Field(start.z);
  const float len = std::hypot(heading.x, heading.z);
  // A heading without length becomes +z, avoiding a division by zero.
  const float x = len > 0.f ? heading.x / len : 0.f, z = len > 0.f ? heading.z / len : 1.f;
  const std::int32_t flags = (x >= 0.f ? 1 : 0) + (z >= 0.f ? 2 : 0);
  const auto digits = [](float v) { return std::clamp(static_cast<std::int32_t>(std::lround(std::fabs(v) * 999.f)), 0, 999); };
  // Signs travel in flags: heading (3, -4) gives flags 1, digits 599 and 799, so 1599799.
  return {a, flags * 1000000 + digits(x) * 1000 + digits(z)};
}

std::optional<engine::Vector3> AimPoint(std::int32_t packed) {
  if (packed < 0) return std::nullopt;
  const std::int32_t x = packed % 10000 - 3000, z = packed / 10000 - 3000;
  // The remainder keeps x in range; z needs this check, from 100000000 up.
  if (z > 6999) return std::nullopt;
  return engine::Vector3(static_cast<float>(x) / 100.f, 0.f, static_cast<float>(z) / 100.f);
}

std::optional<engine::Vector3> LaunchDirection(std::int32_t packed) {
  if (packed < 0 || packed >= 4000000) return std::nullopt;
  const std::int32_t flags = packed / 1000000;
  float z = static_cast<float>((packed / 1000) % 1000), x = static_cast<float>(packed % 1000);
  if ((flags & 1) == 0) x = -x;
  if ((flags & 2) == 0) z = -z;
  const float len = std::hypot(x, z);
  if (len <= 0.f) return std::nullopt;
  // Renormalized because the three-digit components were rounded.
  return engine::Vector3(x / len, 0.f, z / len);
}

}  // namespace server::packing
