#include "library/net/download_delivery.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using zB::Net::DownloadDelivery;

std::vector<std::string> gSeen;

// Records what reaches it; `onDelivered` may act on other targets from inside a delivery.
class Recorder : public DownloadDelivery::Target {
 public:
  explicit Recorder(std::string name) : name_(std::move(name)) {}
  ~Recorder() override { DownloadDelivery::Forget(this); }
  void OnDelivered(bool finish, std::uint64_t run) override {
    gSeen.push_back(name_ + (finish ? " finish " : " progress ") + std::to_string(run));
    if (onDelivered) onDelivered();
  }
  std::function<void()> onDelivered;

 private:
  std::string name_;
};

class DownloadDeliveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DownloadDelivery::Clear();
    gSeen.clear();
  }
  void TearDown() override { DownloadDelivery::Clear(); }
};

// Workers report after every read: only one progress per download waits, and its finish follows it.
TEST_F(DownloadDeliveryTest, ProgressIsKeptToOneWaitingReportAndTheFinishComesAfterIt) {
  Recorder a("a"), b("b");
  std::thread worker([&] {
    for (int i = 0; i < 1000; ++i) DownloadDelivery::Post(&a, false, 1);
    DownloadDelivery::Post(&a, true, 1);
    for (int i = 0; i < 10; ++i) DownloadDelivery::Post(&b, false, 2);
  });
  worker.join();
  EXPECT_EQ(DownloadDelivery::Pending(), 3u);
  DownloadDelivery::DeliverPending();
  EXPECT_EQ(gSeen, (std::vector<std::string>{"a progress 1", "a finish 1", "b progress 2"}));
  // Once taken, a newer progress waits for the next frame.
  DownloadDelivery::Post(&b, false, 2);
  EXPECT_EQ(DownloadDelivery::Pending(), 1u);
  DownloadDelivery::DeliverPending();
  EXPECT_EQ(gSeen.back(), "b progress 2");
  EXPECT_EQ(gSeen.size(), 4u);
}

// A handler that ends another download's life drops that download's reports of the same frame;
// a report posted by a handler waits for the next frame.
TEST_F(DownloadDeliveryTest, ReportsOfATargetGoneMidFrameAreDroppedAndNewOnesWait) {
  Recorder a("a"), c("c");
  auto b = std::make_unique<Recorder>("b");
  a.onDelivered = [&] {
    b.reset();
    DownloadDelivery::Post(&c, true, 9);
  };
  DownloadDelivery::Post(&a, true, 1);
  DownloadDelivery::Post(b.get(), false, 1);
  DownloadDelivery::Post(b.get(), true, 1);
  DownloadDelivery::DeliverPending();
  EXPECT_EQ(gSeen, std::vector<std::string>{"a finish 1"});
  EXPECT_EQ(DownloadDelivery::Pending(), 1u);
  DownloadDelivery::DeliverPending();
  EXPECT_EQ(gSeen, (std::vector<std::string>{"a finish 1", "c finish 9"}));
}

// The reset point drops what waits; the targets report again afterwards.
TEST_F(DownloadDeliveryTest, ClearDropsWaitingReportsAndProgressCanWaitAgain) {
  Recorder a("a");
  DownloadDelivery::Post(&a, false, 1);
  DownloadDelivery::Clear();
  DownloadDelivery::DeliverPending();
  EXPECT_TRUE(gSeen.empty());
  DownloadDelivery::Post(&a, false, 2);
  DownloadDelivery::DeliverPending();
  EXPECT_EQ(gSeen, std::vector<std::string>{"a progress 2"});
}

}  // namespace
