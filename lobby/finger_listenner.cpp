/*
 * Turns finger gestures into menu camera motion and plays a short sequence of views where the
 * player taps. FingerListenner subscribes to the recognizer once, adds drags to the menu's
 * velocity and passes pinches to the hangar camera. Taps go to TapView, which enables itself for
 * the length of the sequence and then switches itself off.
 */
#include "lobby/finger_listenner.h"

#include "content/my_environment.h"
#include "core/game_object_extension.h"
#include "engine/application.h"
#include "engine/input.h"
#include "engine/time.h"
#include "lobby/hangar_camera.h"
#include "lobby/main_button.h"
#include "ui/event_system.h"

namespace {

bool Turning(const MainButton& menu) {
  return menu.now == MainUIStatus::MainPage || menu.now == MainUIStatus::Shop_2;
}

}  // namespace

void FingerListenner::OnEnable() {
  // The subscription survives disabling, so enabling again must not add a second one. The callback
  // checks that the component is alive and active before using it, and OnDestroy removes it.
  if (listener_.value) return;
  ui = GetComponent<MainButton>();
  en = &Korvel::Constant::MyEnvironment::GetInstance();
  engine::Ref<FingerListenner> self(this);
  listener_.value = gestures::Recognizer::Get().Add(self, [self](const gestures::Gesture& g) {
    if (self && self->isActiveAndEnabled()) self->OnGesture(g);
  });
}

void FingerListenner::OnDestroy() {
  if (listener_.value) gestures::Recognizer::Get().Remove(listener_.value);
}

void FingerListenner::OnGesture(const gestures::Gesture& g) {
  switch (g.kind) {
    case gestures::Kind::FingerDown: OnFingerDown(g.finger, g.position); break;
    case gestures::Kind::FingerUp: OnFingerUp(); break;
    case gestures::Kind::FingerMotion: OnFingerMotion(g.finger, g.delta); break;
    case gestures::Kind::DragMove: OnFingerDragMove(); break;
    case gestures::Kind::Pinch: OnPinch(g.pinchDelta); break;
    case gestures::Kind::Tap: OnTap(g.position); break;
  }
}

void FingerListenner::OnFingerDown(int finger, const engine::Vector2& position) {
  // The toolkit's touch routing plays the UI camera's ray against the UI layer.
  const engine::Ref<engine::GameObject> hit = ui::EventSystem::Get().Raycast(position);
  // count is the finger allowed to turn the view. A press on active UI does not claim it, except
  // on Shop_2, where any press does.
  if (!hit || (ui && ui->now == MainUIStatus::Shop_2) || !hit->activeInHierarchy()) count = finger;
}

// Matches no finger, so motion is ignored until the next accepted press.
void FingerListenner::OnFingerUp() { count = -10; }

void FingerListenner::OnFingerMotion(int finger, const engine::Vector2& delta) {
  // A second touch stops turning, so a pinch does not also spin the view.
  if (!ui || !en || !Turning(*ui) || engine::Input::touchCount() > 1 || finger != count) return;
  // Dividing by the screen size makes a swipe count the same at any resolution. Moving 108 pixels
  // up a 1080 pixel screen adds 0.1 * 50 = 5 to velocity.x at sensitivity 1; the same share of the
  // width adds 10 to velocity.y.
  ui->velocity.x += delta.y / static_cast<float>(engine::Screen::height()) * 50.f * en->Sensitivity();
  ui->velocity.y += delta.x / static_cast<float>(engine::Screen::width()) * 100.f * en->Sensitivity();
}

void FingerListenner::OnPinch(float delta) {
  if (!ui || !en || !Turning(*ui) || !cc) return;
  cc->Change(delta * en->Sensitivity());
}

void FingerListenner::OnTap(const engine::Vector2& position) {
  if (tap_view) tap_view->move(position);
}

// --- TapView ---

void TapView::Awake() { count = static_cast<int>(views.size()); }

// Takes a screen point; without a UI root or camera the point is returned as it came, with z set
// to 0.
engine::Vector3 TapView::WorldToUI(const engine::Vector3& p) const {
  engine::Vector3 world = p;
  if (auto root = gameObject().GetComponentInParent<ui::Root>(); root && root->uiCamera())
    world = root->uiCamera()->ScreenToWorldPoint(p);
  world.z = 0.f;
  return world;
}

// Restarts from the first view even if an earlier sequence is still running, hence the hiding of
// the others.
void TapView::move(const engine::Vector2& p) {
  transform().position(WorldToUI(engine::Vector3(p.x, p.y, 0.f)));
  time = 0.f;
  for (std::size_t i = 1; i < views.size(); ++i) GameObjectExtension::SetActiveRecursive(views[i], false);
  count = 0;
  enabled(true);
  if (!views.empty()) GameObjectExtension::SetActiveRecursive(views[0], true);
}

void TapView::Update() {
  const int n = static_cast<int>(views.size());
  if (count >= n) {
    enabled(false);
    for (auto& v : views) GameObjectExtension::SetActiveRecursive(v, false);
    return;
  }
  time += engine::Time::deltaTime();
  const int before = count;
  // At most one view is passed per frame, however long the frame was, because the time is reset
  // rather than reduced.
  if (time > jiange) {
    time = 0.f;
    ++count;
  }
  if (count != before) {
    GameObjectExtension::SetActiveRecursive(views[static_cast<std::size_t>(before)], false);
    // After the last view count equals n: nothing more is shown, and the next Update disables the
    // component.
    if (count < n) GameObjectExtension::SetActiveRecursive(views[static_cast<std::size_t>(count)], true);
  }
}
