/*
 * Looks up the current engine's lighting state on each call, so changing engines changes the
 * settings.
 */
#include "engine/render_lighting.h"

#include "engine/engine.h"

namespace engine {

RenderSettingsState& RenderSettings::state() { return Engine::Current().Extension<RenderSettingsState>(); }
LightmapSettingsState& LightmapSettings::state() { return Engine::Current().Extension<LightmapSettingsState>(); }

}  // namespace engine
