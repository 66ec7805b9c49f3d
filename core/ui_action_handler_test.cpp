/*
 * Exercises the handler list directly with int arguments: call order, removal, owner lifetime,
 * changes made during a call, throwing handlers and copying. Handlers append tagged lines to
 * calls_, so one comparison checks both who ran and in what order. The last test covers the hub
 * that holds such lists.
 */
#include "core/ui_action_handler.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;
using Lines = std::vector<std::string>;
using List = zB::UI::HandlerList<void(int)>;

// Adds nothing to the base; only its identity and lifetime matter to a subscription.
class Owner : public engine::Component {};

class HandlerListTest : public naval::testing::EngineFixture {
 protected:
  Ref<engine::Component> MakeOwner(const std::string& name) { return GameObject::Create(name)->AddComponent<Owner>(); }
  // Subscribes a handler that records "<tag><arg>".
  void Record(const Ref<engine::Component>& owner, const std::string& tag) {
    list_.Add(owner, tag, [this, tag](int v) { calls_.push_back(tag + std::to_string(v)); });
  }

  List list_{"onTest"};
  Lines calls_;
};

TEST_F(HandlerListTest, CallsInSubscriptionOrderAndRemovesTheLastMatch) {
  auto a = MakeOwner("a");
  Record(a, "x");
  Record(MakeOwner("b"), "y");
  Record(a, "x");
  list_.Invoke(1);
  EXPECT_EQ(calls_, (Lines{"x1", "y1", "x1"}));
  EXPECT_TRUE(list_.Remove(a, "x"));
  // "y" exists but belongs to b: owner and method must both match.
  EXPECT_FALSE(list_.Remove(a, "y"));
  calls_.clear();
  list_.Invoke(2);
  EXPECT_EQ(calls_, (Lines{"x2", "y2"}));  // the later of a's two went
}

TEST_F(HandlerListTest, ASubscriptionEndsWithItsOwnerEvenBeforeTheObjectIsFreed) {
  auto a = MakeOwner("a");
  auto b = MakeOwner("b");
  Record(a, "a");
  Record(b, "b");
  Record(nullptr, "free");  // no owner: lasts as long as the list
  engine::Destroy(b);
  ASSERT_TRUE(b);  // still there until the end of the frame
  list_.Invoke(1);
  EXPECT_EQ(calls_, (Lines{"a1", "free1"}));
  // The entry of b is no longer counted although b itself has not been freed yet.
  EXPECT_EQ(list_.size(), 2u);
  engine::Destroy(&a->gameObject());
  Step();
  EXPECT_FALSE(a);
  calls_.clear();
  list_.Invoke(2);
  EXPECT_EQ(calls_, (Lines{"free2"}));
  EXPECT_EQ(list_.size(), 1u);
}

TEST_F(HandlerListTest, ACallRunsOverASnapshot) {
  auto a = MakeOwner("a");
  auto c = MakeOwner("c");
  list_.Add(a, "first", [&](int v) {
    calls_.push_back("first" + std::to_string(v));
    // Only the first call changes the list; otherwise the second would add another "late".
    if (v == 1) {
      list_.Remove(c, "doomed");
      Record(a, "late");
    }
  });
  Record(c, "doomed");
  list_.Invoke(1);
  EXPECT_EQ(calls_, (Lines{"first1"}));  // the removed one is skipped, the added one waits
  calls_.clear();
  list_.Invoke(2);
  // "late" was appended behind "first" and now runs for the first time.
  EXPECT_EQ(calls_, (Lines{"first2", "late2"}));
}

TEST_F(HandlerListTest, AThrowingHandlerIsLoggedAndTheRestRun) {
  auto a = MakeOwner("panel_owner");
  list_.Add(a, "Explode", [](int) { throw std::runtime_error("bad panel"); });
  Record(a, "after");
  list_.Invoke(3);
  EXPECT_EQ(calls_, (Lines{"after3"}));
  // The log line joins the list name, the owner's object and type, the method name and the
  // exception's text.
  EXPECT_TRUE(log_.Contains("onTest: panel_owner:Owner.Explode failed (bad panel)"));
}

TEST_F(HandlerListTest, ACopyStartsWithoutSubscriptions) {
  Record(MakeOwner("a"), "x");
  // The copy keeps the list's name but none of its entries, and the source is left as it was.
  List copy(list_);
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(list_.size(), 1u);
}

TEST_F(HandlerListTest, TheHubIsMadeOnceAsASceneObjectOfTheCurrentScene) {
  Ref<UIActionHandler> hub = UIActionHandler::Instance();
  ASSERT_TRUE(hub);
  EXPECT_EQ(hub->gameObject().name(), "_UIActionHandler");
  EXPECT_EQ(UIActionHandler::Instance(), hub);
  // Asking repeatedly must find the existing hub rather than add a second object.
  EXPECT_EQ(GameObject::FindAll("_UIActionHandler").size(), 1u);
}

}  // namespace
