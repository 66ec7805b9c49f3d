/*
 * Checks an in-process client and server connection from both ends on one thread: what one side
 * sends, the other takes with receive. Beyond ordinary delivery, the cases cover closing,
 * malformed frames, a full queue, waiting in pump and the connections an InProcessNetwork makes.
 * Each fixture test starts with a fresh open pair and a log capture, since refusals are judged by
 * their close reason and log line as well as by the return value.
 */
#include "net/in_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"
#include "net/codec.h"

namespace {

using engine::Bytes;
using namespace net;

class InProcessTest : public ::testing::Test {
 protected:
  // Four frames per direction is small enough for a test to overflow by hand; the 1 MiB byte limit
  // stays out of the way.
  InProcessPair pair_ = MakeInProcessPair(InProcessSettings{4, 1 << 20});
  engine::LogCapture log_;
};

TEST_F(InProcessTest, MessagesCrossBothWaysInOrderAndWakeTheTaker) {
  int server_wakes = 0, client_wakes = 0;
  // The counters are plain ints compared right after the sends, so the wake must run before
  // sendMessage or send returns.
  pair_.server->setWake([&] { ++server_wakes; });
  pair_.client->setWake([&] { ++client_wakes; });
  EXPECT_TRUE(pair_.client->isOpen());
  EXPECT_TRUE(pair_.server->isOpen());
  EXPECT_EQ(pair_.client->peer(), pair_.server->peer());

  ASSERT_TRUE(pair_.client->sendMessage(msg::Login{msg::kProtocolVersion, "ann", "pw", {}}));
  pair_.client->send(RemoteCall{3, CallSide::Cell, "eatBox", {9}});
  EXPECT_EQ(server_wakes, 2);
  const auto in = pair_.server->receive(10);
  ASSERT_EQ(in.size(), 2u);
  EXPECT_EQ(std::get<msg::Login>(in[0]).name, "ann");
  EXPECT_EQ(std::get<msg::EntityCall>(in[1]), (RemoteCall{3, CallSide::Cell, "eatBox", {9}}));

  ASSERT_TRUE(pair_.server->send(msg::TickAck{1}));
  ASSERT_TRUE(pair_.server->send(msg::TickAck{2}));
  ASSERT_TRUE(pair_.server->send(msg::TickAck{3}));
  EXPECT_EQ(client_wakes, 3);
  // Taking two of three must leave the third queued: rest then holds only seq 3.
  auto first = pair_.client->receive(2);
  auto rest = pair_.client->receive(10);
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(std::get<msg::TickAck>(rest[0]).seq, 3u);
  EXPECT_NE(pair_.client->peer().find("in-process#"), std::string::npos);
}

TEST_F(InProcessTest, CloseKeepsWhatWasSentBeforeItForThePeer) {
  pair_.server->send(msg::Kicked{7, "logged in elsewhere"});
  // Closing stops new traffic but not the taking of what already waits. The closing side keeps its
  // own reason; the other side sees it wrapped in "peer closed (...)".
  pair_.server->close("kicked");
  EXPECT_FALSE(pair_.client->isOpen());
  EXPECT_TRUE(pair_.client->isClosed());
  EXPECT_EQ(pair_.server->closeReason(), "kicked");
  EXPECT_EQ(pair_.client->closeReason(), "peer closed (kicked)");
  const auto got = pair_.client->receive(10);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(std::get<msg::Kicked>(got[0]).code, 7);
  EXPECT_FALSE(pair_.client->sendMessage(msg::Tick{1}));
  EXPECT_FALSE(pair_.server->send(msg::TickAck{1}));
}

TEST_F(InProcessTest, AMalformedFrameClosesTheConnectionAfterWhatCameBefore) {
  pair_.client->sendMessage(msg::Tick{1});
  // The header still describes a plain Tick, so the added zero lies outside the frame and the
  // frame check refuses it.
  Bytes bad = codec::EncodeFrame(msg::ClientMessage{msg::Tick{2}});
  bad.push_back(0);
  pair_.client->sendRaw(bad);  // a byte after the frame
  pair_.client->sendMessage(msg::Tick{3});

  // Decoding happens on receive, so the fault shows only now: Tick 1 is delivered, the bad frame
  // closes the connection, and Tick 3 is lost although it was already queued.
  const auto got = pair_.server->receive(10);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(pair_.server->isOpen());
  EXPECT_EQ(pair_.server->closeReason(), "malformed frame: bytes follow the frame");
  EXPECT_EQ(pair_.client->closeReason(), "peer closed (malformed frame: bytes follow the frame)");
  EXPECT_TRUE(log_.Contains("closed: malformed frame"));

  // The client refuses a server frame the same way, with its own limits.
  auto other = MakeInProcessPair();
  // A client message is no valid server message: decoding stops at byte 4, where the kind is read.
  other.server->sendRaw(codec::EncodeFrame(msg::ClientMessage{msg::Tick{1}}));
  EXPECT_TRUE(other.client->receive(10).empty());
  EXPECT_EQ(other.client->closeReason(), "malformed frame: at byte 4: unknown server message kind");
}

// What a refused frame or message held (here a password) never reaches the log or the reason.
TEST_F(InProcessTest, RefusalsNameTheFaultNotTheContent) {
  Bytes login = codec::EncodeFrame(msg::ClientMessage{msg::Login{msg::kProtocolVersion, "ann", "hunter2", {}}});
  login.push_back(0);
  // With the header matching the longer frame, the frame check passes and the message decoder
  // finds the extra byte, unlike in the test above.
  login[0] += 1;  // the length covers a byte the message does not
  pair_.client->sendRaw(login);
  EXPECT_TRUE(pair_.server->receive(10).empty());
  EXPECT_EQ(pair_.server->closeReason(), "malformed frame: at byte 22: bytes follow the message");

  auto other = MakeInProcessPair();
  // The byte FF never occurs in UTF-8, so the sender's encoder refuses this password before
  // anything is queued.
  EXPECT_FALSE(other.client->sendMessage(msg::Login{msg::kProtocolVersion, "ann", "hunter2\xFF", {}}));
  EXPECT_TRUE(log_.Contains("Login not sent: a text is not valid UTF-8"));
  EXPECT_TRUE(log_.Contains("closed: malformed frame"));
  for (const engine::LogEntry& e : log_.Entries()) EXPECT_EQ(e.message.find("hunter2"), std::string::npos) << e.message;
}

TEST_F(InProcessTest, AFullQueueClosesTheConnectionAndAnUnencodableMessageOnlyFails) {
  // 2000 characters exceed the 1024 byte text limit. Only this send fails; the connection stays
  // open.
  EXPECT_FALSE(pair_.server->send(msg::Property{1, "bad", engine::Value(std::string(2000, 'x'))}));
  EXPECT_TRUE(pair_.server->isOpen());
  EXPECT_TRUE(log_.Contains("Property not sent: a text is longer than 1024 bytes"));

  // Sends 0 to 3 fill the four places, the fifth closes the connection, and the four queued ones
  // can still be taken.
  for (std::uint32_t i = 0; i < 4; ++i) ASSERT_TRUE(pair_.server->send(msg::TickAck{i}));
  EXPECT_FALSE(pair_.server->send(msg::TickAck{4}));
  EXPECT_EQ(pair_.server->closeReason(), "send queue full");
  EXPECT_EQ(pair_.client->receive(10).size(), 4u);
}

TEST_F(InProcessTest, PumpPollsWithAPastDeadlineAndReturnsOnInterrupt) {
  pair_.client->pump(ClientLink::Clock::now() - std::chrono::seconds(1));
  // An interrupt with no pump running is remembered: the next pump uses it up instead of waiting
  // an hour.
  pair_.client->interrupt();
  pair_.client->pump(ClientLink::Clock::now() + std::chrono::hours(1));  // returns: interrupted before
  pair_.server->send(msg::TickAck{1});
  // The interrupt is spent, so only the untaken message can end this wait.
  pair_.client->pump(ClientLink::Clock::now() + std::chrono::hours(1));  // returns: a message waits
  EXPECT_EQ(pair_.client->receive(1).size(), 1u);
}

TEST(InProcessNetwork, EachConnectHandsTheServerANewEndpoint) {
  std::vector<std::shared_ptr<ServerEndpoint>> accepted;
  InProcessNetwork network([&](std::shared_ptr<ServerEndpoint> e) { accepted.push_back(std::move(e)); });
  Connector connect = network.connector();
  // Both ways of connecting reach the same accept handler and the same count.
  auto a = connect();
  auto b = network.connect();
  ASSERT_EQ(accepted.size(), 2u);
  EXPECT_EQ(network.connectCount(), 2u);
  EXPECT_NE(accepted[0]->id(), accepted[1]->id());
  // Endpoints arrive in connect order, so the message from b belongs to accepted[1] alone.
  b->sendMessage(msg::Tick{5});
  EXPECT_TRUE(accepted[0]->receive(10).empty());
  EXPECT_EQ(std::get<msg::Tick>(accepted[1]->receive(10).at(0)).seq, 5u);
  a->close();
  EXPECT_EQ(accepted[0]->closeReason(), "peer closed (closed by the client)");
}

}  // namespace
