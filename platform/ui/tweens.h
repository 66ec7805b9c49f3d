#pragma once
// The stock tweens. Each mixes `from` and `to` as from x (1 - f) + to x f for the factor f and
// writes the result to its target on the same object; `value` reads and writes that target
// directly. Begin(go, seconds, to) gets or adds the tween, starts it from the current value and
// plays it once.
#include "engine/color.h"
#include "engine/math.h"
#include "ui/tween.h"

namespace ui {

// Local position (or world position with worldSpace).
class TweenPosition : public Tweener {
 public:
  engine::Vector3 from{0.f};
  engine::Vector3 to{0.f};
  bool worldSpace = false;

  engine::Vector3 value() const;
  void value(const engine::Vector3& v);
  void SetStartToCurrentValue() { from = value(); }
  void SetEndToCurrentValue() { to = value(); }
  static engine::Ref<TweenPosition> Begin(engine::GameObject& go, float seconds, const engine::Vector3& to);

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};

// Local scale.
class TweenScale : public Tweener {
 public:
  engine::Vector3 from{1.f};
  engine::Vector3 to{1.f};

  engine::Vector3 value() const;
  void value(const engine::Vector3& v);
  void SetStartToCurrentValue() { from = value(); }
  void SetEndToCurrentValue() { to = value(); }
  static engine::Ref<TweenScale> Begin(engine::GameObject& go, float seconds, const engine::Vector3& to);

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};

// Local rotation between two sets of Euler angles: the angles are mixed, or with quaternionLerp
// the two rotations are slerped.
class TweenRotation : public Tweener {
 public:
  engine::Vector3 from{0.f};
  engine::Vector3 to{0.f};
  bool quaternionLerp = false;

  engine::Quaternion value() const;
  void value(const engine::Quaternion& q);
  static engine::Ref<TweenRotation> Begin(engine::GameObject& go, float seconds, const engine::Quaternion& to);

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};

// Alpha of the widget on the object, or of its panel when it has no widget.
class TweenAlpha : public Tweener {
 public:
  float from = 1.f;
  float to = 1.f;

  float value() const;
  void value(float v);
  void SetStartToCurrentValue() { from = value(); }
  void SetEndToCurrentValue() { to = value(); }
  static engine::Ref<TweenAlpha> Begin(engine::GameObject& go, float seconds, float to);

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};

// Colour of the widget on the object.
class TweenColor : public Tweener {
 public:
  engine::Color from = engine::Color::white;
  engine::Color to = engine::Color::white;

  engine::Color value() const;
  void value(const engine::Color& c);
  void SetStartToCurrentValue() { from = value(); }
  void SetEndToCurrentValue() { to = value(); }
  static engine::Ref<TweenColor> Begin(engine::GameObject& go, float seconds, const engine::Color& to);

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};

// Width of the widget on the object, rounded to whole pixels.
class TweenWidth : public Tweener {
 public:
  int from = 100;
  int to = 100;

  int value() const;
  void value(int v);
  void SetStartToCurrentValue() { from = value(); }
  void SetEndToCurrentValue() { to = value(); }
  static engine::Ref<TweenWidth> Begin(engine::GameObject& go, float seconds, int to);

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};

// Height of the widget on the object, rounded to whole pixels.
class TweenHeight : public Tweener {
 public:
  int from = 100;
  int to = 100;

  int value() const;
  void value(int v);
  void SetStartToCurrentValue() { from = value(); }
  void SetEndToCurrentValue() { to = value(); }
  static engine::Ref<TweenHeight> Begin(engine::GameObject& go, float seconds, int to);

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};

// Fill amount of the sprite on the object.
class TweenFill : public Tweener {
 public:
  float from = 1.f;
  float to = 1.f;

  float value() const;
  void value(float v);
  void SetStartToCurrentValue() { from = value(); }
  void SetEndToCurrentValue() { to = value(); }
  static engine::Ref<TweenFill> Begin(engine::GameObject& go, float seconds, float to);

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};

}  // namespace ui
