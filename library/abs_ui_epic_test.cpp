/*
 * Checks who is told what, and in which order, when power or ministers move within an epic. The
 * test roles write each callback to a shared log as role, action, other role and optional info, so
 * a whole exchange compares as a list of lines. The fixture builds a screen of four pages and two
 * panels and steps a frame, which starts it and puts home in power. Tests then clear the log, make
 * their calls and compare the log and the links between roles.
 */
#include "library/abs_ui_epic.h"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "tests/support/engine_fixture.h"

namespace {

using Lines = std::vector<std::string>;
Lines gLog;

std::string NameOf(const AbsUICharacter* c) { return c ? c->Name() : "none"; }
// The info must hold a std::string; std::any_cast throws for another type, such as a const char*.
// This is why the tests wrap their literals.
std::string InfoOf(const std::any& info) {
  return info.has_value() ? " [" + std::any_cast<std::string>(info) + "]" : "";
}

// Logs each callback and changes nothing, so the links and the potentate the tests read come from
// the epic alone. A line reads like cart.Usurp(shop) [from shop].
class Page : public AbsUIDominator {
 public:
  explicit Page(std::string key) : key_(std::move(key)) {}
  std::string KeyName() const override { return key_; }
  void Usurp(AbsUIEpic&, AbsUIDominator* d, const std::any& i) override { Say("Usurp", NameOf(d), i); }
  void Usurped(AbsUIEpic&, AbsUIDominator* d, const std::any& i) override { Say("Usurped", NameOf(d), i); }
  void Suppress(AbsUIEpic&, AbsUIDominator* d, const std::any& i) override { Say("Suppress", NameOf(d), i); }
  void Suppressed(AbsUIEpic&, AbsUIDominator* d, const std::any& i) override { Say("Suppressed", NameOf(d), i); }
  void Assist(AbsUIEpic&, AbsUIMinister* m, const std::any& i) override { Say("Assist", NameOf(m), i); }
  void Retire(AbsUIEpic&, AbsUIMinister* m, const std::any& i) override { Say("Retire", NameOf(m), i); }

 private:
  void Say(const char* what, const std::string& other, const std::any& info) {
    gLog.push_back(Name() + "." + what + "(" + other + ")" + InfoOf(info));
  }
  std::string key_;
};

class Panel : public AbsUIMinister {
 public:
  explicit Panel(std::string key) : key_(std::move(key)) {}
  std::string KeyName() const override { return key_; }
  void Assist(AbsUIEpic&, AbsUIDominator* d, const std::any& i) override {
    gLog.push_back(Name() + ".Assist(" + NameOf(d) + ")" + InfoOf(i));
  }
  void Retire(AbsUIEpic&, AbsUIDominator* d, const std::any& i) override {
    gLog.push_back(Name() + ".Retire(" + NameOf(d) + ")" + InfoOf(i));
  }

 private:
  std::string key_;
};

// Map keys equal each role's KeyName, so a lookup by Name finds the same role.
class Screen : public AbsUIEpic {
 public:
  // Relies on Start having stored oppositions already; at() would throw on an empty map.
  AbsUIDominator* GenOriginator() override { return oppositions.at("home").get(); }
  Dominators GenOppositions() override {
    Dominators d;
    for (const char* key : {"home", "shop", "cart", "pay"}) d[key] = std::make_shared<Page>(key);
    return d;
  }
  Ministers GenMinisters() override {
    Ministers m;
    for (const char* key : {"help", "chat"}) m[key] = std::make_shared<Panel>(key);
    return m;
  }
};

class EpicTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    gLog.clear();
    epic_ = engine::GameObject::Create("screen")->AddComponent<Screen>();
    // The frame runs Start, which fills the maps; before it D would find nothing. It also leaves
    // one line in the log, home.Usurp(none).
    Step();
  }
  AbsUIDominator* D(const std::string& n) { return epic_->FindDominator(n); }
  std::string Potentate() { return NameOf(epic_->potentate); }
  engine::Ref<Screen> epic_;
};

TEST_F(EpicTest, TheOriginatorTakesPowerFromNobodyAtTheStart) {
  // With nobody to take power from, there is one line and no Usurped callback.
  EXPECT_EQ(gLog, (Lines{"home.Usurp(none)"}));
  EXPECT_EQ(Potentate(), "home");
  EXPECT_EQ(D("home")->Predecessor(), nullptr);
  EXPECT_EQ(epic_->oppositions.size(), 4u);
  EXPECT_EQ(epic_->ministers.size(), 2u);
  EXPECT_EQ(epic_->FindDominator("nobody"), nullptr);
  EXPECT_EQ(epic_->FindMinister("nobody"), nullptr);
  EXPECT_EQ(epic_->FindMinister("help")->Name(), "help");
}

TEST_F(EpicTest, AChainOfUsurpsIsWalkedBackBySuppressesLeavingTheLinksInPlace) {
  gLog.clear();
  epic_->Usurp("shop");
  epic_->Usurp("cart", std::any(std::string("from shop")));
  epic_->Usurp("pay");
  // The taker is told before the loser, and both get the same info.
  EXPECT_EQ(gLog, (Lines{"shop.Usurp(home)", "home.Usurped(shop)", "cart.Usurp(shop) [from shop]",
                         "shop.Usurped(cart) [from shop]", "pay.Usurp(cart)", "cart.Usurped(pay)"}));
  EXPECT_EQ(Potentate(), "pay");
  EXPECT_EQ(D("shop")->Usuper(), D("cart"));
  EXPECT_EQ(D("home")->Usuper(), D("shop"));

  gLog.clear();
  epic_->Suppress();
  epic_->Suppress(std::any(std::string("back")));
  epic_->Suppress();
  EXPECT_EQ(gLog, (Lines{"cart.Suppress(pay)", "pay.Suppressed(cart)", "shop.Suppress(cart) [back]",
                         "cart.Suppressed(shop) [back]", "home.Suppress(shop)", "shop.Suppressed(home)"}));
  EXPECT_EQ(Potentate(), "home");
  // Going back doesn't cut the links: pay still names cart as its predecessor after home is back
  // in power.
  EXPECT_EQ(D("pay")->Predecessor(), D("cart"));
  EXPECT_EQ(D("cart")->Predecessor(), D("shop"));

  // The originator has no predecessor: nothing more to walk back.
  gLog.clear();
  epic_->Suppress();
  EXPECT_TRUE(gLog.empty());
  EXPECT_EQ(Potentate(), "home");
}

TEST_F(EpicTest, NamedFormsPickTheirRolesAndAnEmptySecondNameMeansThePredecessor) {
  epic_->Usurp("shop");
  epic_->Usurp("cart");
  gLog.clear();
  // Cart is in power here, but home is named, so home is told of the loss and cart hears nothing.
  epic_->Usurp("pay", "home", {});
  EXPECT_EQ(gLog, (Lines{"pay.Usurp(home)", "home.Usurped(pay)"}));
  EXPECT_EQ(D("pay")->Predecessor(), D("home"));
  gLog.clear();
  epic_->Usurp("cart", "", {});  // from its own predecessor, shop
  EXPECT_EQ(gLog, (Lines{"cart.Usurp(shop)", "shop.Usurped(cart)"}));
  gLog.clear();
  epic_->Suppress("home", {});  // against the potentate
  epic_->Suppress("shop", "", {});  // shop's predecessor is home
  // Neither role is in power at this point, as shop is; the named form doesn't check that, and pay
  // becomes the potentate.
  epic_->Suppress("pay", "cart", {});
  EXPECT_EQ(gLog, (Lines{"home.Suppress(cart)", "cart.Suppressed(home)", "shop.Suppress(home)", "home.Suppressed(shop)",
                         "pay.Suppress(cart)", "cart.Suppressed(pay)"}));
  EXPECT_EQ(Potentate(), "pay");
}

TEST_F(EpicTest, NoChangeOfPowerHappensForTheDominatorInPowerOrAnUnknownName) {
  gLog.clear();
  // The start has already logged usurper.Name:home, which would spoil the counts below.
  log_.Clear();
  epic_->Usurp("home");
  EXPECT_EQ(log_.Count(".Name:"), 0u);
  epic_->Usurp("nobody");
  // The unknown usurper is null but the potentate isn't, so the pair differs and the loser's name
  // is logged before the call gives up.
  EXPECT_EQ(log_.Count("usurped.Name:home"), 1u);
  EXPECT_EQ(log_.Count("usurper.Name:"), 0u);
  epic_->Suppress("nobody", {});
  // The unknown suppresser has no predecessor to stand in for the empty name, so both sides are
  // null and the call ends at once.
  epic_->Suppress("nobody", "", {});
  epic_->Usurp("nobody", "", {});
  EXPECT_TRUE(gLog.empty());
  EXPECT_EQ(Potentate(), "home");
}

TEST_F(EpicTest, AssistAndRetireMoveAMinisterOnAndOffADominator) {
  gLog.clear();
  epic_->Assist("help");
  // The dominator is told before the minister, and Retire keeps the same order.
  EXPECT_EQ(gLog, (Lines{"home.Assist(help)", "help.Assist(home)"}));
  EXPECT_EQ(NameOf(epic_->minister), "help");
  EXPECT_EQ(NameOf(D("home")->minister), "help");
  gLog.clear();
  epic_->Retire("help");
  EXPECT_EQ(gLog, (Lines{"home.Retire(help)", "help.Retire(home)"}));
  EXPECT_EQ(NameOf(epic_->lastMinister), "help");
  EXPECT_EQ(epic_->minister, nullptr);
  EXPECT_EQ(D("home")->minister, nullptr);

  gLog.clear();
  epic_->Assist("shop", "chat", std::any(std::string("i")));
  // Shop keeps chat in its own field, which the retirement below relies on.
  epic_->Assist("nobody");  // clears the epic's minister only: the potentate hears of none
  EXPECT_EQ(gLog, (Lines{"shop.Assist(chat) [i]", "chat.Assist(shop) [i]", "home.Assist(none)"}));
  EXPECT_EQ(epic_->minister, nullptr);
  gLog.clear();
  epic_->Retire("shop", "chat", {});
  // No dominator is found, so help is told none and lastMinister stays chat from the call before.
  epic_->Retire("nobody", "help", {});
  EXPECT_EQ(gLog, (Lines{"shop.Retire(chat)", "chat.Retire(shop)", "help.Retire(none)"}));
  EXPECT_EQ(NameOf(epic_->lastMinister), "chat");
}

// Renaming changes Name alone and leaves KeyName as it was. It doesn't touch an epic's map either,
// as the page here belongs to none.
TEST_F(EpicTest, ARoleKeepsItsKeyAsNameUntilRenamed) {
  Page p("map");
  EXPECT_EQ(p.Name(), "map");
  p.Name("atlas");
  EXPECT_EQ(p.Name(), "atlas");
  EXPECT_EQ(p.KeyName(), "map");
}

}  // namespace
