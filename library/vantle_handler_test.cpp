/*
 * Checks the mapping from text to message directly, then delivery through a handler on a game
 * object. Listen is separate from SetUp so that a test can also run without subscribers; the ones
 * it adds append what they receive to messages_ and ids_.
 */
#include "library/vantle_handler.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "tests/support/engine_fixture.h"

namespace {

using M = VantleHandler::Message;

class VantleHandlerTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    go_ = engine::GameObject::Create("VantleHandler");
    handler_ = go_->AddComponent<VantleHandler>();
  }
  void Listen() {
    handler_->onHandle += [this](M m) { messages_.push_back(m); };
    handler_->onPurchaseSuccess += [this](int id) { ids_.push_back(id); };
  }

  engine::Ref<engine::GameObject> go_;
  engine::Ref<VantleHandler> handler_;
  std::vector<M> messages_;
  std::vector<int> ids_;
};

TEST(VantleHandlerMessageTest, NamesAndNumbersGiveTheMessage) {
  struct Case {
    const char* text;
    M expected;
  };
  // Covers both spellings of a value, with 0 and 6 as the ends of the numeric range.
  for (const Case& c : {Case{"onCreate", M::onCreate}, Case{"onPause", M::onPause}, Case{"3", M::onPause},
                        Case{"onFullScreenClosed", M::onFullScreenClosed}, Case{"6", M::onFullScreenClosed},
                        Case{"0", M::onCreate}})
    EXPECT_EQ(VantleHandler::GetMessage(c.text), c.expected) << c.text;
  // 7 and -1 lie just outside the range; the others show that wrong case, spaces, trailing
  // characters and joined names are refused.
  for (const char* bad : {"onpause", "OnPause", "", "7", "-1", "3x", " onPause", "onPause,onStop"})
    EXPECT_THROW(VantleHandler::GetMessage(bad), std::invalid_argument) << bad;
}

TEST_F(VantleHandlerTest, HostMessagesReachTheSubscribersByMethodName) {
  Listen();
  // Goes through OnMessage, so the dispatch by method name and the unpacking of the string are
  // covered too.
  go_->SendMessage("Handle", engine::Value(std::string("onPause")));
  go_->SendMessage("Handle", engine::Value(std::string("3")));
  go_->SendMessage("PurchaseSuccess", engine::Value(std::string("12")));
  EXPECT_EQ(messages_, (std::vector<M>{M::onPause, M::onPause}));
  EXPECT_EQ(ids_, std::vector<int>{12});
  EXPECT_TRUE(log_.Contains("VantleHandler PurchaseSuccess.........................................:12"));
}

TEST_F(VantleHandlerTest, TextsThatDoNotParseFailAndNotifyNobody) {
  Listen();
  EXPECT_THROW(handler_->Handle("ONPAUSE"), std::invalid_argument);
  EXPECT_THROW(handler_->PurchaseSuccess("12a"), std::invalid_argument);
  // Digits only, but above 2147483647, the largest 32-bit int, so parsing reports it out of range.
  EXPECT_THROW(handler_->PurchaseSuccess("99999999999"), std::invalid_argument);
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(ids_.empty());
}

TEST_F(VantleHandlerTest, WithoutSubscribersNothingIsParsedOrLogged) {
  // Would throw if it were parsed, so a quiet return shows that the subscriber check comes first.
  handler_->Handle("not a message");
  handler_->PurchaseSuccess("x");
  EXPECT_FALSE(log_.Contains("PurchaseSuccess"));
  Listen();
  handler_->Clear();
  // A valid id, so only the removed subscriber explains that nothing is logged or delivered.
  handler_->PurchaseSuccess("12");
  handler_->Handle("onStop");
  EXPECT_TRUE(ids_.empty());
  EXPECT_TRUE(messages_.empty());
  EXPECT_FALSE(log_.Contains("PurchaseSuccess"));
}

}  // namespace
