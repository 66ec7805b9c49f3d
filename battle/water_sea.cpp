#include "battle/water_sea.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/render.h"

void WaterSea::Start() {
  if (auto r = GetComponent<engine::MeshRenderer>()) {
    waterMat = r->material();
  } else {
    engine::Log::Error("battle", "WaterSea on \"" + gameObject().name() + "\": no mesh renderer; the water stays still.");
  }
}

void WaterSea::Update() {
  if (!waterMat) return;
  // Drawn one by one: the order of the draws is part of the random sequence.
  const float r1 = engine::Random::Range(0.f, kMaxAmplitude);
  const float r2 = engine::Random::Range(0.f, kMaxAmplitude);
  const float r3 = engine::Random::Range(0.f, kMaxAmplitude);
  const float r4 = engine::Random::Range(0.f, kMaxAmplitudeW);
  waterMat->SetVector("_GAmplitude", engine::Vector4(r1, r2, r3, r4));
}
