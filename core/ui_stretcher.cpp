/*
 * Turns a widget's design-time pixel size into a share of the current screen and passes it to the
 * stretch component on the same object. Awake and Scale both go through Set, which rewrites the
 * stretch settings from this component's fields, so a field changed later has no effect until Set
 * runs again.
 */
#include "core/ui_stretcher.h"

#include <string>

#include "engine/application.h"
#include "engine/log.h"

void UIStretcher::Awake() {
  Set();
  if (runOnlyOnce) enabled(false);
}

void UIStretcher::Scale(bool value) {
  scale = value;
  Set();
}

void UIStretcher::Set() {
  uiStretch = GetComponent<ui::Stretch>();
  if (!uiStretch) uiStretch = AddComponent<ui::Stretch>();
  uiStretch->uiCamera = uiCamera;
  uiStretch->style = ui::StretchStyle::Both;
  uiStretch->runOnlyOnce = runOnlyOnce;
  if (scale) {
    uiStretch->relativeSize = GetRelativeSize();
    uiStretch->container = nullptr;
  } else {
    uiStretch->relativeSize = relativeSize;
    uiStretch->container = container;
  }
}

engine::Vector2 UIStretcher::GetRelativeSize() {
  const float sw = static_cast<float>(engine::Screen::width());
  const float sh = static_cast<float>(engine::Screen::height());
  const float ow = static_cast<float>(origScreenWidth);
  const float oh = static_cast<float>(origScreenHeight);
  // All four sizes are divisors below. Leaving here also keeps Min undecided until a usable size
  // is seen.
  if (!(sw > 0.f && sh > 0.f && ow > 0.f && oh > 0.f)) {
    engine::Log::Error("UIStretcher", "'" + gameObject().name() + "': screen " +
                                          std::to_string(engine::Screen::width()) + "x" +
                                          std::to_string(engine::Screen::height()) + " or design size " +
                                          std::to_string(origScreenWidth) + "x" + std::to_string(origScreenHeight) +
                                          " is not positive; relative size (1, 1)");
    return engine::Vector2(1.f);
  }
  const float wr = sw / ow;
  const float hr = sh / oh;
  // On a 1600x1200 screen with an 800x480 design, wr is 2 and hr is 2.5, so Min becomes Width.
  // Equal growth takes Height.
  if (scaleType == ScaleType::Min) scaleType = wr < hr ? ScaleType::Width : ScaleType::Height;
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  switch (scaleType) {
    // A 400x240 widget on that screen gets (400/800, 2*240/1200) = (0.5, 0.4), which is 800x480
    // pixels and keeps its proportions.
    case ScaleType::Width: return engine::Vector2(w / ow, wr * h / sh);
    case ScaleType::Height: return engine::Vector2(hr * w / sw, h / oh);
    default: return engine::Vector2(w / ow, h / oh);
  }
}
