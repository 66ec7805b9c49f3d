/*
 * Drives the HUD widgets, the ship's health bar, the kill feed and the notices in a scene built by
 * the fixtures, then reads back their labels, alphas and fills. Time moves only when a test steps
 * it, and the spans are chosen to land clearly on one side of a deadline, so that a missed restart
 * shows up as a wrong value. Where the running game would overwrite an input, the test sets it and
 * calls the widget's update by hand. The text helpers are compared with printf and with the markup
 * stripper without any widget.
 */
#include "battle/hud_widgets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/game_controller.h"
#include "battle/hp.h"
#include "battle/hud_test_fixture.h"
#include "battle/hud_text.h"
#include "battle/kill_info_list.h"
#include "battle/ngui_helpers.h"
#include "battle/ngui_notices.h"
#include "battle/ngui_xuetiao_item.h"
#include "battle/paota.h"
#include "battle/ship_controller.h"
#include "engine/engine.h"
#include "engine/time.h"
#include "net/app.h"
#include "net/entity.h"
#include "net/event.h"
#include "ui/label.h"
#include "ui/sprite.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;

class HudWidgetTest : public battle::testing::BattleTest {
 protected:
  // Loads the HUD scene with both mode flags off, which makes it an online battle. The clock is
  // set to 600 before GameStart, so the HUD starts with the battle already under way instead of in
  // the countdown before zero.
  GameController& Online() {
    battle::testing::RegisterHudScene("hud_widgets", {});
    LoadScene("hud_widgets");
    Step();
    game().time = 600.f;
    hud().GameStart();
    return game();
  }
  // The sprite and label go on before W, because the widgets look them up in Awake; a part added
  // later stays unknown to the widget until Awake runs again.
  template <class W>
  Ref<W> On(const std::string& name, bool sprite = true, bool label = false) {
    auto go = GameObject::Create(name);
    if (sprite) go->AddComponent<ui::Sprite>();
    if (label) go->AddComponent<ui::Label>();
    return go->AddComponent<W>();
  }
};

// --- Buff, notice, destroyed icon, countdowns ---

TEST_F(HudWidgetTest, BuffCountsDownAndARepeatRestartsWithoutHiding) {
  auto buff = On<Buff>("gongji");
  auto child = GameObject::Create("ring", &buff->transform());
  // Hiding the tree first makes on() prove that it wakes the children as well as the object
  // itself.
  buff->die();
  EXPECT_FALSE(child->activeSelf());
  buff->on(30);
  EXPECT_TRUE(buff->gameObject().activeSelf());
  EXPECT_TRUE(child->activeSelf());
  // Half of the 30 seconds leaves t / time at 0.5; the tolerance covers the length of a frame.
  StepSeconds(15.f);
  EXPECT_NEAR(buff->pic->fillAmount(), 0.5f, 0.02f);
  buff->on(30);
  EXPECT_FLOAT_EQ(buff->t, 30.f);
  EXPECT_TRUE(buff->gameObject().activeSelf());
  // The second on() set the full 30 seconds again, so the icon has to outlast the first run's
  // remaining 15 and is gone just after 30.
  StepSeconds(30.2f);
  EXPECT_FALSE(buff->gameObject().activeSelf());
}

TEST_F(HudWidgetTest, TimedNoticeShowsForASecondAndRestarts) {
  auto notice = On<TimeToClose>("border_alarm");
  auto label = GameObject::Create("txt", &notice->transform())->AddComponent<ui::Label>();
  notice->Awake();  // the label came after the component
  notice->On("Border");
  EXPECT_EQ(label->text(), "Border");
  EXPECT_FLOAT_EQ(notice->ui->alpha(), 1.f);
  StepSeconds(0.7f);
  notice->On("Collision");
  // The two waits add up to 1.4 s, past the one-second limit, so the notice is still visible only
  // if the second On() restarted the timer.
  StepSeconds(0.7f);
  EXPECT_FLOAT_EQ(notice->ui->alpha(), 1.f);
  EXPECT_EQ(label->text(), "Collision");
  // Now 1.1 s have passed since the restart. The hidden state is an alpha of 0.01, not 0, and the
  // component switches itself off with it.
  StepSeconds(0.4f);
  EXPECT_FLOAT_EQ(notice->ui->alpha(), 0.01f);
  EXPECT_FALSE(notice->enabled());
}

TEST_F(HudWidgetTest, DestroyedIconStaysTwoSecondsAndFadesInTheThird) {
  auto icon = On<DestroyIcon>("destroy_icon");
  EXPECT_FLOAT_EQ(icon->icon->alpha(), 0.f);
  icon->go();
  StepSeconds(1.5f);
  icon->go();  // restarts the three seconds
  // Without the restart 3.4 s would have gone by and the icon would be hidden. With it 1.1 s
  // remain, still above the last second in which alpha follows the time left.
  StepSeconds(1.9f);
  EXPECT_FLOAT_EQ(icon->icon->alpha(), 1.f);
  // About 0.5 s remain here, so alpha lies near one half; the next wait brings the total to 3.1 s
  // and ends the icon.
  StepSeconds(0.6f);
  EXPECT_GT(icon->icon->alpha(), 0.f);
  EXPECT_LT(icon->icon->alpha(), 1.f);
  StepSeconds(0.6f);
  EXPECT_FLOAT_EQ(icon->icon->alpha(), 0.f);
  EXPECT_FALSE(icon->enabled());
}

TEST_F(HudWidgetTest, FiveSecondCountdownRestartsWhenEnabled) {
  auto count = On<daojishi2>("daojishi2", false, true);
  EXPECT_EQ(count->text->text(), "5");
  // This leaves 3.98 s, and floor(3.98 + 0.99) is 4.
  StepSeconds(1.02f);
  EXPECT_EQ(count->text->text(), "4");
  // Turning the object off and on runs OnEnable again, which resets both the time and the text
  // without waiting for an update.
  count->gameObject().SetActive(false);
  count->gameObject().SetActive(true);
  EXPECT_EQ(count->text->text(), "5");
}

TEST_F(HudWidgetTest, OnlineStartCountdown) {
  GameController& g = Online();
  auto count = On<daojishi>("daojishi", false, true);
  Step();
  struct Case {
    float time;
    const char* text;
  };
  // At -10 the floor is 10 and the label is blank; from -9.5 it shows one digit. Update is called
  // directly so that the clock keeps the value just set. The zero case comes last because it
  // switches the component off, which the check after the loop reads.
  for (const Case& c : std::vector<Case>{{-10.f, ""}, {-9.5f, "9"}, {-0.5f, "0"}, {0.f, "GO"}}) {
    g.time = c.time;
    count->Update();
    EXPECT_EQ(count->txt->text(), c.text) << c.time;
  }
  EXPECT_FALSE(count->enabled());
}

TEST_F(HudWidgetTest, CountdownHidesInSinglePlayer) {
  GameController& g = Online();
  // The flag has to be set before the step, since the widget reads it once in Start and hides its
  // object there.
  g.ai = true;
  auto count = On<daojishi>("daojishi", false, true);
  Step();
  EXPECT_FALSE(count->gameObject().activeSelf());
}

// --- Reload gauge ---

TEST_F(HudWidgetTest, ReloadGaugeHidesWithoutATargetAndShowsTheTurretsReload) {
  auto gauge = GameObject::Create("condition");
  // The fill exists before Condition is added, because Awake takes the sprite of the first child.
  auto fill = GameObject::Create("fill", &gauge->transform())->AddComponent<ui::Sprite>();
  auto c = gauge->AddComponent<Condition>();
  // With neither a turret nor a launcher linked, the first update hides the gauge. A hidden object
  // gets no updates, so the test has to activate it again after this.
  Step();
  EXPECT_FALSE(gauge->activeSelf());
  auto turret = GameObject::Create("paota1")->AddComponent<paota>();
  gauge->SetActive(true);
  c->p = turret;
  // With 0.5 s of a 2 s reload left, the fill is 1 - 0.5 / 2 = 0.75.
  turret->reload_time = 2.f;
  turret->time = 0.5f;
  turret->f = 0.f;
  c->Update();
  EXPECT_FLOAT_EQ(fill->fillAmount(), 0.75f);
  EXPECT_EQ(fill->color(), c->e);
  turret->time = 0.f;
  c->Update();
  EXPECT_FLOAT_EQ(fill->fillAmount(), 1.f);
  EXPECT_EQ(fill->color(), c->d);
  turret->f = 3.f;  // loaded but not bearing
  c->Update();
  EXPECT_EQ(fill->color(), c->e);
}

// --- Damage number ---

TEST_F(HudWidgetTest, DamageNumberRisesFadesAndGoes) {
  auto ship = GameObject::Create("ship");
  auto number = GameObject::Create("number");
  auto label = number->AddComponent<ui::Label>();
  number->AddComponent<ui::Anchor>();
  auto h = number->AddComponent<hp>();
  h->go(ship->transform());
  StepSeconds(0.75f);
  EXPECT_TRUE(number);
  // At 0.75 s a quarter of the duration is left, and the label's formula halves it: 0.25 * 0.5 =
  // 0.125.
  EXPECT_NEAR(label->alpha(), 0.125f, 0.03f);
  // The total of 1.05 s passes the duration of one second, so the number has destroyed its own
  // object.
  StepSeconds(0.3f);
  EXPECT_FALSE(number);

  auto other = GameObject::Create("number2");
  other->AddComponent<ui::Label>();
  other->AddComponent<hp>()->go(ship->transform());
  // This number has no anchor and has hardly used its time: it must end through the branch for a
  // lost target, not through its timer.
  engine::Destroy(ship);
  Step();
  Step();
  EXPECT_FALSE(other);
}

// --- Health bar over a ship ---

class HealthBarTest : public HudWidgetTest {
 protected:
  // Builds a ship of team 2 and a bar whose name label and fill sprite are in place before the bar
  // component joins them. Health is set to 1000 of 1000 and the last step lets the bar take it
  // over, so each test starts from a full bar.
  void SetUp() override {
    HudWidgetTest::SetUp();
    Online();
    enemy_ = &MakeShip("alone_ship_01", Vector3(50, 0, 50), 0.f, 2);
    Step();
    auto bar_go = GameObject::Create("bar");
    bar_go->AddComponent<ui::Widget>();
    engine::GameObject::Create("name", &bar_go->transform())->AddComponent<ui::Label>();
    fill_ = engine::GameObject::Create("xuetiao", &bar_go->transform())->AddComponent<ui::Sprite>();
    bar_ = bar_go->AddComponent<NGUIXuetiaoItem>();
    bar_->setShip(*enemy_, "enemy");
    enemy_->detected = true;
    enemy_->max_hp = 1000.f;
    enemy_->hp = 1000.f;
    Step();
  }
  float Fill() { return fill_->fillAmount(); }
  ShipController* enemy_ = nullptr;
  Ref<NGUIXuetiaoItem> bar_;
  Ref<ui::Sprite> fill_;
};

TEST_F(HealthBarTest, NameAndRollOverOneSecondRestartingFromTheShownFill) {
  EXPECT_EQ(bar_->id->text(), "enemy");
  enemy_->hp = 400.f;
  // The fill rolls from 1.0 to 0.4 within one second, so half-way it stands at 0.7.
  StepSeconds(0.5f);
  const float half = Fill();
  EXPECT_NEAR(half, 0.7f, 0.03f);
  enemy_->hp = 200.f;  // a second hit half-way
  Step();
  // The new roll starts at the fill on screen. A restart from the old target 0.4 or from the full
  // bar would jump away from 0.7 here.
  EXPECT_NEAR(Fill(), half, 0.03f);
  // The second hit gets a full second of its own, and after 1.05 s the fill rests exactly on 200 /
  // 1000.
  StepSeconds(1.05f);
  EXPECT_FLOAT_EQ(Fill(), 0.2f);
}

TEST_F(HealthBarTest, TypeSpriteAndTargetMark) {
  struct Case {
    const char* type;
    const char* sprite;
    bool shown;
  };
  for (const Case& c : std::vector<Case>{{"dd", "tubiao_quzhu", true},
                                         {"turrets", "tubiao_paota", false},
                                         {"ca", "tubiao_xunyang", true},
                                         {"bb", "tubiao_zhanlie", true}}) {
    // Each round needs a new mark, because the bar destroys the mark of a ship that is not a
    // target. The second case checks this: its type sprite is only hidden, while its mark is gone.
    auto kind = GameObject::Create("type", &bar_->transform())->AddComponent<ui::Sprite>();
    auto mark = GameObject::Create("target", &bar_->transform());
    bar_->type = kind;
    bar_->target = mark;
    enemy_->type = c.type;
    enemy_->is_target = c.shown;  // any value: only a non-target loses its mark
    bar_->setShip(*enemy_, "enemy");
    Step();
    EXPECT_EQ(kind->spriteName(), c.sprite) << c.type;
    EXPECT_EQ(kind->gameObject().activeSelf(), c.shown) << c.type;
    EXPECT_EQ(static_cast<bool>(mark), c.shown) << c.type;
  }
}

TEST_F(HealthBarTest, ARevivedShipShowsAFullBarAtOnce) {
  enemy_->hp = 0.f;
  // Waiting longer than the one-second roll makes sure the bar has settled at zero before the
  // revival.
  StepSeconds(1.2f);
  EXPECT_FLOAT_EQ(Fill(), 0.f);
  enemy_->hp = 1000.f;
  // One step is enough here: rising from zero skips the roll, which would still be near empty
  // after a single frame.
  Step();
  EXPECT_FLOAT_EQ(Fill(), 1.f);
}

TEST_F(HealthBarTest, HiddenWhenUndetectedSunkOrGoneAllyNeverForDetection) {
  // The spotting code rewrites `detected` each frame, so the bar's step runs by hand here.
  auto alpha = [this] { return bar_->GetComponent<ui::Widget>()->alpha(); };
  struct Case {
    bool detected, friend_;
    float hp;
    float alpha;
  };
  // The second and third rows differ only in friend_, which shows that detection counts for
  // enemies alone. The last row shows that zero health hides even a detected ship. As with the
  // timed notice, hidden means 0.01.
  for (const Case& c : std::vector<Case>{{true, false, 1000.f, 1.f},
                                         {false, false, 1000.f, 0.01f},
                                         {false, true, 1000.f, 1.f},
                                         {true, false, 0.f, 0.01f}}) {
    enemy_->detected = c.detected;
    enemy_->friend_ = c.friend_;
    enemy_->hp = c.hp;
    bar_->LateUpdate();
    EXPECT_FLOAT_EQ(alpha(), c.alpha) << c.detected << c.friend_ << c.hp;
  }
  // The bar is a separate object and outlives its ship, so its update has to cope with the lost
  // link and hide.
  engine::Destroy(&enemy_->gameObject());
  Step();
  bar_->LateUpdate();
  EXPECT_FLOAT_EQ(alpha(), 0.01f);
}

// --- Kill feed ---

TEST_F(HudWidgetTest, KillLinePadsNamesToElevenAndEscapesThem) {
  // Both names fill eleven columns around the verb: "Bob" gets eight blanks behind it and "Ann"
  // eight in front. The flag after each name picks its colour.
  EXPECT_EQ(KillInfoList::LineText("Bob", true, "Ann", false),
            "[00F5FF]Bob        [-]killed[D2691E]        Ann[-]");
  // This name has twelve characters, one more than the column, and is neither padded nor cut.
  EXPECT_EQ(KillInfoList::LineText("TwelveLetter", false, "TwelveLetter", true),
            "[D2691E]TwelveLetter[-]killed[00F5FF]TwelveLetter[-]");
  // A name that still worked as a tag would lose its bracketed part when the markup is stripped;
  // finding that part in the result proves it stayed plain text.
  const std::string line = KillInfoList::LineText("[ff0000]x", true, "y", true);
  EXPECT_NE(ui::StripMarkup(line).find("ff0000]x"), std::string::npos);
}

TEST_F(HudWidgetTest, EscapedTextNeverOpensMarkup) {
  for (const char* name : {"[ff0000]", "[-]", "[b]bold", "a[[00ff00]]b", "plain"}) {
    const std::string escaped = battle::EscapeMarkup(name);
    std::string visible = ui::StripMarkup(escaped);
    // These three bytes form the zero-width space that escaping puts after each '['. The names are
    // plain ASCII, so removing the bytes one by one cannot touch a character of theirs.
    std::erase(visible, '\xE2');
    std::erase(visible, '\x80');
    std::erase(visible, '\x8B');
    EXPECT_EQ(visible, name);
  }
}

// The read-out formatter stands in for printf's "%.1f": it must agree on every float, ties and
// signed zeros included.
TEST(TenthsText, MatchesPrintfOnEdgesAndASweepOfFloats) {
  auto printf_text = [](float v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(v));
    return std::string(text);
  };
  auto tenths_text = [](float v) {
    std::string out = "x";  // appends, keeping what was there
    battle::AppendTenths(out, v);
    return out.substr(1);
  };
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> edges = {0.f,      -0.f,     0.05f,       0.25f,     0.35f,    0.45f,   -0.04f,
                                    -0.05f,   -0.25f,   0.95f,       9.95f,     99.95f,   1.f,     15.f,
                                    12.34f,   -12.35f,  1e-40f,      -1e-40f,   123456.75f, 1e14f, 9.99999e14f,
                                    1e15f,    -1e15f,   3e38f,       inf,       -inf,     std::nanf(""),
                                    std::numeric_limits<float>::max(), std::numeric_limits<float>::min()};
  for (float v : edges) EXPECT_EQ(tenths_text(v), printf_text(v)) << v;
  // Every 16411th bit pattern: all exponents and signs, halves and near-halves among them.
  for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFull; bits += 16411) {
    float v;
    const auto b = static_cast<std::uint32_t>(bits);
    // Copying the bytes gives the float with exactly this bit pattern; a cast would convert the
    // number's value instead.
    std::memcpy(&v, &b, sizeof v);
    // An assertion stops the sweep at the first mismatch instead of reporting it for thousands of
    // values.
    ASSERT_EQ(tenths_text(v), printf_text(v)) << std::hexfloat << v;
  }
  // Exact ties of tenths (x.x5 that a float holds exactly) round to the even tenth.
  for (int hundredths = -1000; hundredths <= 1000; hundredths += 25) {
    const float v = static_cast<float>(hundredths) / 100.f;
    EXPECT_EQ(tenths_text(v), printf_text(v)) << v;
  }
}

class KillFeedTest : public HudWidgetTest {
 protected:
  // Sets up four avatars p1 to p4, whose team is the id modulo 2: p1 and p3 share the player's
  // team 1, p2 and p4 are in team 0. The feed's line template is assigned before the step, because
  // the feed makes its pool of twelve lines from it.
  void SetUp() override {
    HudWidgetTest::SetUp();
    Online();
    game().team = 1;
    net::App::Create();
    for (int id : {1, 2, 3, 4}) {
      auto e = std::make_unique<net::Entity>(id, "Avatar");
      e->setProperty("name", engine::Value("p" + std::to_string(id)), false);
      e->setProperty("team", engine::Value(id % 2), false);
      net::App::addEntity(std::move(e));
    }
    auto parent = GameObject::Create("feed");
    auto line = GameObject::Create("line", &parent->transform());
    line->AddComponent<ui::Label>();
    line->AddComponent<ui::Anchor>();
    feed_ = parent->AddComponent<KillInfoList>();
    feed_->item = line;
    Step();
  }
  // The network app goes first and the scene after it, the reverse of the order in SetUp.
  void TearDown() override {
    net::App::Destroy();
    HudWidgetTest::TearDown();
  }
  Ref<KillInfoList> feed_;
};

TEST_F(KillFeedTest, LinesStackAndTheOldestLeavesAfterThreeSeconds) {
  EXPECT_EQ(feed_->items.size(), 12u);
  for (int i = 0; i < 3; ++i) {
    // The event is queued and reaches the feed when the out events are processed. The killer comes
    // first: p1 is a friend and p2 is not, which gives the two flags in the text expected below.
    net::Event::fireOut("onKilled", {engine::Value(1), engine::Value(2)});
    net::Event::ProcessOutEvents();
    StepSeconds(0.3f);
  }
  ASSERT_EQ(feed_->list.size(), 3u);
  std::vector<float> ys;
  for (auto& l : feed_->list) ys.push_back(l.a->relativeOffset.y);
  // The oldest line is at the top, and each newer one sits 0.2 of the relative offset below the
  // line before it.
  EXPECT_NEAR(ys[0], 0.f, 1e-5f);
  EXPECT_NEAR(ys[1], -0.2f, 1e-5f);
  EXPECT_NEAR(ys[2], -0.4f, 1e-5f);
  EXPECT_EQ(feed_->list.front().g->GetComponent<ui::Label>()->text(),
            KillInfoList::LineText("p1", true, "p2", false));
  // The first line is now 3.1 s old and has left, while the second is 2.8 s old and has moved up
  // from -0.2 to 0. The freed line is back in the pool: ten waiting and two shown make twelve
  // again.
  StepSeconds(2.2f);
  ASSERT_EQ(feed_->list.size(), 2u);
  EXPECT_NEAR(feed_->list.front().a->relativeOffset.y, 0.f, 1e-5f);
  EXPECT_EQ(feed_->items.size(), 10u);
}

TEST_F(KillFeedTest, AnUnknownAvatarAddsNoLine) {
  // No entity has the id 99. The pool must still hold all twelve lines, so a refused kill does not
  // use one up.
  feed_->onKilled(1, 99);
  EXPECT_TRUE(feed_->list.empty());
  EXPECT_EQ(feed_->items.size(), 12u);
}

// --- Notices ---

TEST_F(HudWidgetTest, FireRefusalNotices) {
  Online();
  auto notice = On<NGUIReload>("reload", false, true);
  notice->gameObject().AddComponent<ui::TweenAlpha>();
  // The step lets the notice start up before the first event is fired.
  Step();
  net::Event::fireOut("Reload");
  net::Event::ProcessOutEvents();
  EXPECT_EQ(notice->ul->text(), "Reloading...");
  net::Event::fireOut("Steering");
  net::Event::ProcessOutEvents();
  EXPECT_EQ(notice->ul->text(), "Turret steering");
}

TEST_F(HudWidgetTest, CratePickUpShowsItsIconOnlyForRepairs) {
  GameController& g = Online();
  g.ai = true;
  auto notice = On<NGUIDaoju>("daoju", false, true);
  auto icon = GameObject::Create("icon", &notice->transform());
  icon->AddComponent<ui::Sprite>();
  Step();
  // The repair type 4 stands in the middle, so the icon has to come on and then go off again for
  // the next crate.
  for (int type : {1, 4, 3}) {
    notice->onBoxEat(type, 0);
    EXPECT_EQ(icon->activeSelf(), type == 4) << type;
    EXPECT_EQ(notice->ul->text(), env().getItem(type)->item_info);
  }
}

}  // namespace

namespace {

// --- Show and hide helpers ---

TEST_F(HudWidgetTest, EnableStopRunsItsParticlesWhileShown) {
  auto go = GameObject::Create("fx");
  auto p = GameObject::Create("spark", &go->transform())->AddComponent<engine::ParticleSystem>();
  // The object is inactive while the component is added, so the activation below is the first time
  // it is enabled.
  go->SetActive(false);
  go->AddComponent<EnableStop>();
  go->SetActive(true);
  EXPECT_TRUE(p->isPlaying());
  go->SetActive(false);
  EXPECT_FALSE(p->isPlaying());
}

TEST_F(HudWidgetTest, EnableMoveReplaysItsTweenAfterBeingHidden) {
  auto go = GameObject::Create("panel");
  go->AddComponent<ui::Anchor>();
  auto tw = go->AddComponent<TweenAnchor>();
  tw->from = engine::Vector2(0, -1);
  tw->to = engine::Vector2(0, 0);
  auto move = go->AddComponent<EnableMove>();
  move->Awake();  // keeps the end points set above
  StepSeconds(2.f);
  // Spoiling both end points shows that hiding the object restores the ones kept by Awake. The
  // tween must also be enabled again, ready to play at the next showing.
  tw->from = tw->to = engine::Vector2(5, 5);
  go->SetActive(false);
  EXPECT_EQ(tw->from, engine::Vector2(0, -1));
  EXPECT_EQ(tw->to, engine::Vector2(0, 0));
  EXPECT_TRUE(tw->enabled());
}

TEST_F(HudWidgetTest, PopTextSetsTheTextAndTheFadeDelay) {
  auto go = GameObject::Create("pop");
  go->AddComponent<ui::Label>();
  go->AddComponent<ui::TweenScale>();
  go->AddComponent<ui::TweenAlpha>();
  auto pop = go->AddComponent<PopText>();
  pop->Awake();
  // The second argument is a delay before the fade, not its length; it ends up in the alpha tween.
  pop->show("Saved", 2.5f);
  EXPECT_EQ(pop->label->text(), "Saved");
  EXPECT_FLOAT_EQ(pop->ta->delay, 2.5f);
}

TEST_F(HudWidgetTest, LocationPlacesAtAScreenFraction) {
  auto go = GameObject::Create("where");
  go->SetActive(false);
  // The offset is set while the object is still inactive, so it is in place when the component is
  // first enabled.
  go->AddComponent<Location>()->offset = engine::Vector2(0.5f, 0.25f);
  go->SetActive(true);
  Step();
  // The expected point is half of a width of 1280 and a quarter of a height of 720.
  EXPECT_NEAR(go->transform().position().x, 640.f, 1e-3f);
  EXPECT_NEAR(go->transform().position().y, 180.f, 1e-3f);
}

}  // namespace
