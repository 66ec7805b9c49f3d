#pragma once
// Zb.Inputs.Gestures.Gesture: a reserved name, empty.
namespace Zb::Inputs::Gestures {
class Gesture {};
}  // namespace Zb::Inputs::Gestures
