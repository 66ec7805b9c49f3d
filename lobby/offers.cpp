#include "lobby/offers.h"

#include "content/buck.h"
#include "content/coin.h"
#include "content/my_environment.h"
#include "content/my_util.h"
#include "content/test_android.h"
#include "core/dev.h"
#include "core/ui_button_listenner.h"
#include "lobby/lobby_link.h"
#include "lobby/name_walk.h"
#include "net/event.h"

using lobby::Has;

void NGUIPurchaseItem::OnEnable() {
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

void NGUIVideoReward::Awake() {
  if (!is_init) Bind();
}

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
