/*
 * Adds speed times the frame time to a stored offset and writes it to the material's _MainTex
 * slot, doing nothing without a material.
 */
#include "battle/uv_move.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/time.h"

void UVmove::Start() {
  if (auto r = GetComponent<engine::MeshRenderer>()) {
    m = r->material();
  } else {
    engine::Log::Error("battle", "UVmove on \"" + gameObject().name() + "\": no mesh renderer; nothing scrolls.");
  }
}

void UVmove::Update() {
  if (!m) return;
  v += speed * engine::Time::deltaTime();
  m->SetTextureOffset("_MainTex", v);
}
