#pragma once
// Packs and rewarded videos of the main menu: the pack items of the two pack pages (silver coin
// packs and gold packs), whose purchase goes to the host's store, and the video reward popup.
// The host's confirmation is queued by the player state for the server; nothing is credited here.
#include "engine/color.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/ref.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/sprite.h"

namespace Korvel::Constant {
class MyEnvironment;
}
namespace Korvel::Info {
class Buck;
class Coin;
}  // namespace Korvel::Info

class MainButton;

enum class RechargeType : int { money_1 = 0, money_2 = 1 };
enum class VideoType : int { qian = 0, you = 1 };

class NGUIPurchaseItem : public engine::Component {
 public:
  int num = 0;                              // pack 1..6, the digits of the object's name
  RechargeType type = RechargeType::money_1;  // scene
  engine::Ref<ui::Label> dollor_count_txt, num_count_txt;
  Korvel::Constant::MyEnvironment* en = nullptr;
  Korvel::Info::Buck* buck = nullptr;
  Korvel::Info::Coin* coin = nullptr;

  void OnEnable() override;
  // The store's product: silver pack n is n - 1, gold pack n is n + 5.
  int ProductId() const { return type == RechargeType::money_2 ? num + 5 : num - 1; }
  // With a connected player entity: the spinner, then the host's store; else nothing.
  void purchase();

 private:
  bool enabled_once_ = false;
};

class NGUIVideoReward : public engine::Component {
 public:
  engine::Ref<ui::Sprite> cash_icon;
  engine::Ref<ui::Label> info_txt, cash_txt;
  bool is_init = false;
  int type = 0;
  engine::Ref<engine::GameObject> ranyou_icon;

  void Awake() override;
  void OnEnable() override;
  // Prepares the popup for reward type 0 (silver), 1 (gold) or 2 (fuel).
  void On(int t);

 private:
  void Bind();
};

// The rewarded-video button: enabled and white while the host has a video loaded, disabled and
// greyed otherwise; the money kind shows the gold icon for the day's first video and the silver
// one after it, the fuel kind only tints its icon. An account that knows nothing of videos hides it.
class NGUIVideoButton : public engine::Component {
 public:
  engine::Ref<ui::Button> b;
  Korvel::Constant::MyEnvironment* en = nullptr;
  VideoType tt = VideoType::qian;  // scene
  engine::Ref<ui::Sprite> diamond, cash, you;
  engine::Ref<MainButton> ui;
  engine::Color color{0.77254903f, 0.77254903f, 0.77254903f, 1.f};
  engine::Color c = engine::Color::white;

  void Awake() override;
  void OnEnable() override;
  void Update() override;

 private:
  // Shows the first sprite and hides the second (each with its descendants) unless already so.
  static void ShowOnly(const engine::Ref<ui::Sprite>& shown, const engine::Ref<ui::Sprite>& hidden);
};
