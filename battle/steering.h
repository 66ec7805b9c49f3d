#pragma once
// The arithmetic of ship handling shared by the player's control, the ship AI and the low-tier
// step: rudder, gears, speed, turn rate and the AI's course decisions. Headings are degrees
// growing clockwise seen from above; a command of +1 turns right.
#include <array>

namespace battle {

// Speed factor of each gear 0 to 3 (astern half, stop, half ahead, full ahead).
inline constexpr std::array<float, 4> kGearFactors{-0.5f, 0.f, 0.5f, 1.0f};
// Lock after a gear change asked by the HUD; the HUD clears it with its next request.
inline constexpr float kGearChangeLock = 0.2f;
// Share of top speed gained or lost per second under a gear.
inline constexpr float kGearAcceleration = 0.3f;

// a limited to +-b: a when |a| < b, else -b for a negative a and b otherwise.
float Check(float a, float b);
// -1 for a negative a, else +1.
float Fuhao(float a);

// One frame of the player's rudder: toward the command m (-1, 0, 1) at `rate` per frame; back
// to the centre, never past it, when m is 0. The allowance toward a commanded side is
// 1 - |rudder| whichever side the rudder stands on, so a rudder at full deflection does not move
// while the other side is commanded.
float StepRudder(float zuoyou, float m, float rate);

// Gear input of one frame: key W, else key S, else a HUD request t when the lock allows it.
// Keeps the gear within 0..3.
void StepGear(int& dang, float& huandang_time, bool key_w, bool key_s, float t);

// Speed target of a gear (clamped to 0..3) at top speed `max_speed`.
float GearSpeed(int dang, float max_speed);
// One frame of speed under a gear: toward its target at most 0.3 x top speed per second.
float StepGearSpeed(float speed, int dang, float max_speed, float dt);

// Turn rate at a speed: Lerp(0, max_angle_speed, |speed| / max_speed); 0 when max_speed is 0.
float TurnRate(float speed, float max_speed, float max_angle_speed);
// Heading after one frame; going astern turns the other way for the same rudder.
float StepHeading(float heading, float speed, float max_speed, float max_angle_speed, float zuoyou, float dt);

// Angle in degrees between two directions as arccos of the normalised dot product (kept in this
// form: a target exactly astern gives exactly 180). 0 when either direction has no length.
float AngleBetween(float ax, float ay, float az, float bx, float by, float bz);

// The AI's turn command while approaching (target beyond its fighting range): a is the off-bow
// angle, s the height of forward x direction-to-target (+ when the target is to the right).
float ApproachTurn(float a, float s, bool& flow, float zuo);
// The AI's turn command inside its fighting range: turn the target abeam and hold it there.
float BroadsideTurn(float a, bool& flow);

}  // namespace battle
