/*
 * Runs the shop packs and the video reward widgets. A purchase item looks up its pack by the
 * number in its object's name and passes the product on when bought. The reward panel is told its
 * type through On and shows the matching icon when enabled. The video button checks the lobby
 * account on every Update and touches its widgets only when something has changed.
 */
#include "lobby/offers.h"

#include "content/buck.h"
#include "content/coin.h"
#include "content/my_environment.h"
#include "content/my_util.h"
#include "content/test_android.h"
#include "core/dev.h"
#include "core/ui_button_listenner.h"
#include "lobby/lobby_link.h"
#include "lobby/main_button.h"
#include "lobby/name_walk.h"
#include "net/event.h"

using lobby::Has;

void NGUIPurchaseItem::OnEnable() {
  // The pack is looked up once, at the first show, so type must be set by then.
  if (enabled_once_) return;
  enabled_once_ = true;
  num = Korvel::Constant::MyUtil::getNum(gameObject().name());
  en = &Korvel::Constant::MyEnvironment::GetInstance();
  lobby::Walk(gameObject(), lobby::Order::PreOrder, [this](engine::GameObject& go) {
    if (Has(go.name(), "dollor_count_txt")) dollor_count_txt = go.GetComponent<ui::Label>();
    if (Has(go.name(), "num_count_txt")) num_count_txt = go.GetComponent<ui::Label>();
  });
  std::string dollar;
  int amount = 0;
  // At most one of buck and coin is set, and purchase() needs one of them; an unknown number
  // leaves both null.
  if (type == RechargeType::money_2) {
    buck = en->getBuck(num);
    if (buck) dollar = buck->dollar, amount = buck->buck;
  } else {
    coin = en->getCoin(num);
    if (coin) dollar = coin->dollar, amount = coin->coin;
  }
  if (!buck && !coin) {
    Dev::Log::E("NGUIPurchaseItem " + gameObject().name() + ": there is no pack " + std::to_string(num));
    return;
  }
  if (dollor_count_txt) dollor_count_txt->text(dollar);
  if (num_count_txt) num_count_txt->text(" X " + std::to_string(amount));
}

void NGUIPurchaseItem::purchase() {
  // Does nothing while the lobby is not connected or when the item found no pack.
  if (!lobby::Connected() || (!buck && !coin)) return;
  net::Event::fireOut("juhua", {engine::Value(true)});
  testAndroid::purchase(ProductId());
}

void NGUIVideoReward::Bind() {
  is_init = true;
  lobby::Walk(gameObject(), lobby::Order::ChildrenFirst, [this](engine::GameObject& go) {
    const std::string& n = go.name();
    if (Has(n, "info_txt")) info_txt = go.GetComponent<ui::Label>();
    if (Has(n, "cash_txt")) cash_txt = go.GetComponent<ui::Label>();
    if (Has(n, "cash_icon")) cash_icon = go.GetComponent<ui::Sprite>();
    if (Has(n, "ranyou_icon")) ranyou_icon = lobby::Self(go);
  });
}

// On may be called before the object wakes and binds by itself in that case, so the work is not
// repeated here.
void NGUIVideoReward::Awake() {
  if (!is_init) Bind();
}

// Call it before the panel is enabled, because OnEnable picks the icon by type. Type 2 changes
// only the amount, as its picture is ranyou_icon; a type other than 0, 1 or 2 is stored but leaves
// the texts alone.
void NGUIVideoReward::On(int t) {
  if (!is_init) Bind();
  type = t;
  if (t == 2) {
    if (cash_txt) cash_txt->text("X1");
  } else if (t == 1) {
    if (cash_icon) cash_icon->spriteName("jinbi01");
    if (cash_txt) cash_txt->text("X1");
  } else if (t == 0) {
    if (cash_icon) cash_icon->spriteName("yinbi01");
    if (cash_txt) cash_txt->text("X100");
  }
}

void NGUIVideoReward::OnEnable() {
  if (type > 1)
    UIButtonListenner::on(ranyou_icon);
  else if (cash_icon)
    UIButtonListenner::on(engine::Ref<engine::GameObject>(&cash_icon->gameObject()));
}

// --- NGUIVideoButton ---

void NGUIVideoButton::Awake() {
  b = gameObject().GetComponent<ui::Button>();
  // An object without a Button gets one, so the later code can rely on b.
  if (!b) b = gameObject().AddComponent<ui::Button>();
  en = &Korvel::Constant::MyEnvironment::GetInstance();
  lobby::Walk(gameObject(), lobby::Order::PreOrder, [this](engine::GameObject& go) {
    const std::string& n = go.name();
    if (n == "diamond") diamond = go.GetComponent<ui::Sprite>();
    if (n == "cash") cash = go.GetComponent<ui::Sprite>();
    if (n == "you") you = go.GetComponent<ui::Sprite>();
  });
}

void NGUIVideoButton::OnEnable() { ui = MainButton::instance; }

// Both sprites must exist; the callers check that. Testing the active flags first keeps the
// repeated calls from Update from switching anything that is already right.
void NGUIVideoButton::ShowOnly(const engine::Ref<ui::Sprite>& shown, const engine::Ref<ui::Sprite>& hidden) {
  if (!shown->gameObject().activeSelf()) UIButtonListenner::on(engine::Ref<engine::GameObject>(&shown->gameObject()));
  if (hidden->gameObject().activeSelf()) UIButtonListenner::off(engine::Ref<engine::GameObject>(&hidden->gameObject()));
}

void NGUIVideoButton::Update() {
  // Holds everything back until the menu's start_time has reached 1.
  if (!MainButton::instance || MainButton::instance->start_time < 1.f) return;
  net::Entity* account = lobby::LobbyAccount();
  if (!account) {
    if (tt == VideoType::qian && diamond && cash) ShowOnly(diamond, cash);
    return;
  }
  if (!b) return;
  // An absent property and a value of 0 are different cases: absent disables the button, while 0
  // is a valid value handled below.
  if (!account->getProperty("last_video_time")) {
    const engine::Color off = b->disabledColor.value_or(color);
    // Makes this a one-time step: with no disabled colour yet, a transparent one is set, and on
    // the next frame its alpha of 0 skips the block.
    if (!b->disabledColor || off.a != 0.f) {
      b->disabledColor = off.WithAlpha(0.f);
      b->isEnabled(false);
    }
    return;
  }
  const bool ready = en && en->videoInit;
  if (b->isEnabled() != ready) b->isEnabled(ready);
  const engine::Color tint = ready ? engine::Color::white : color;
  if (tt == VideoType::qian && diamond && cash) {
    // c remembers the last tint applied, so the sprites are recoloured only when readiness changes
    // it.
    if (tint != c) {
      diamond->color(tint);
      cash->color(tint);
      c = tint;
    }
    if (lobby::PropertyInt(*account, "last_video_time") == 0)
      ShowOnly(diamond, cash);
    else
      ShowOnly(cash, diamond);
  } else if (tt == VideoType::you && you && tint != c) {
    you->color(tint);
    c = tint;
  }
}
