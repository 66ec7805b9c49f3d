/*
 * Checks the agent with its in-memory recorder, then the JSON-lines sink on real files. The agent
 * tests build a local Agent, attach recorders around other sinks and read back what arrived; one
 * test goes through the process-wide agent instead. The file tests work in a temporary folder that
 * is removed before and after each test, and compare whole lines, so key order and escaping are
 * covered too. The warnings are read from the fixture's log_.
 */
#include "analytics/agent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "analytics/json_lines_sink.h"
#include "analytics/recorder.h"
#include "engine/reset.h"
#include "tests/support/engine_fixture.h"

namespace {

using analytics::Agent;
using analytics::Event;
using analytics::Params;
using analytics::Recorder;

class AgentTest : public naval::testing::EngineFixture {};

TEST_F(AgentTest, RecorderKeepsEventsAndParameterOrder) {
  Agent agent;
  auto rec = agent.AttachRecorder();
  agent.LogEvent("Coins_Consume", {{"day", "3"}, {"nLevel", "7"}, {"type", "Upgrade"}, {"coins", "1200"}});
  agent.LogEvent("Rate_Click");
  agent.LogEvent("Empty_Table", Params{});

  ASSERT_EQ(rec->size(), 3u);
  EXPECT_EQ(rec->Names(), (std::vector<std::string>{"Coins_Consume", "Rate_Click", "Empty_Table"}));
  const Event* spend = rec->Find("Coins_Consume");
  ASSERT_NE(spend, nullptr);
  // Params is a vector of pairs, so this comparison also fails when the order differs.
  EXPECT_EQ(*spend->params, (Params{{"day", "3"}, {"nLevel", "7"}, {"type", "Upgrade"}, {"coins", "1200"}}));
  EXPECT_EQ(spend->Param("type"), "Upgrade");
  EXPECT_EQ(spend->Param("missing"), std::nullopt);
  // Logged by name alone is not the same as an empty table.
  EXPECT_FALSE(rec->Find("Rate_Click")->hasParams());
  // Params{} is a table with no entries, so the optional holds a value, unlike the call with a
  // name alone.
  EXPECT_TRUE(rec->Find("Empty_Table")->hasParams());
  EXPECT_EQ(rec->Last().name, "Empty_Table");
  EXPECT_EQ(agent.eventCount(), 3u);
}

TEST_F(AgentTest, RecorderFindHelpersAndClear) {
  Agent agent;
  auto rec = agent.AttachRecorder();
  agent.LogEvent("Tutorial", {{"type", "step1"}});
  agent.LogEvent("Level_Click");
  agent.LogEvent("Tutorial", {{"type", "step2"}});
  EXPECT_EQ(rec->Count("Tutorial"), 2u);
  // Find searches from the front and FindLast from the back, so the two Tutorial events tell them
  // apart.
  EXPECT_EQ(rec->Find("Tutorial")->Param("type"), "step1");
  EXPECT_EQ(rec->FindLast("Tutorial")->Param("type"), "step2");
  EXPECT_EQ(rec->FindAll("Tutorial").size(), 2u);
  EXPECT_EQ(rec->Find("Nothing"), nullptr);
  rec->Clear();
  EXPECT_TRUE(rec->empty());
  EXPECT_THROW(rec->Last(), std::out_of_range);
}

// A sink whose Write fails each time, to show that the agent catches the exception and carries on.
class Throwing : public analytics::Sink {
 public:
  void Write(const Event&) override { throw std::runtime_error("disk on fire"); }
};

TEST_F(AgentTest, EverySinkGetsTheEventEvenWhenOneFails) {
  Agent agent;
  auto first = agent.AttachRecorder();
  auto bad = std::make_shared<Throwing>();
  agent.AddSink(bad);
  // Attached after the failing sink, so it is reached only if the loop goes on past the exception.
  auto last = agent.AttachRecorder();
  agent.LogEvent("PVP_Click");
  EXPECT_EQ(first->size(), 1u);
  EXPECT_EQ(last->size(), 1u);
  EXPECT_TRUE(log_.Contains("disk on fire"));

  EXPECT_TRUE(agent.RemoveSink(*first));
  // The first call erased the only entry for this sink, so the second finds nothing and returns
  // false.
  EXPECT_FALSE(agent.RemoveSink(*first));
  agent.LogEvent("PVP_Register");
  EXPECT_EQ(first->size(), 1u);
  EXPECT_EQ(last->size(), 2u);
}

TEST_F(AgentTest, OddEventsAreWarnedAboutButKept) {
  Agent agent;
  auto rec = agent.AttachRecorder();
  agent.LogEvent("", {{"a", "1"}});
  agent.LogEvent("Twice", {{"k", "1"}, {"k", "2"}});
  EXPECT_TRUE(log_.Contains("empty name"));
  EXPECT_TRUE(log_.Contains("repeats the key 'k'"));
  ASSERT_EQ(rec->size(), 2u);
  // Both k entries stay in the event; only the warning mentions the repeat.
  EXPECT_EQ(rec->Last().params->size(), 2u);
}

TEST_F(AgentTest, CurrentAgentIsSettableAndResetByStaticReset) {
  auto mine = std::make_shared<Agent>();
  auto rec = mine->AttachRecorder();
  Agent::SetCurrent(mine);
  Agent::Current().LogEvent("Level_Click");
  EXPECT_EQ(rec->size(), 1u);

  engine::StaticReset::ResetAll();
  // The local mine still holds the old agent, so its address cannot be reused and comparing
  // addresses is meaningful.
  EXPECT_NE(&Agent::Current(), mine.get());
  EXPECT_EQ(Agent::Current().sinkCount(), 0u);
  Agent::Current().LogEvent("Level_Click");  // no sink: counted and dropped
  EXPECT_EQ(rec->size(), 1u);
  EXPECT_EQ(Agent::Current().eventCount(), 1u);

  Agent::SetCurrent(mine);
  // Null installs a fresh agent rather than leaving the slot empty, so Current() still has
  // something to return.
  Agent::SetCurrent(nullptr);
  EXPECT_NE(&Agent::Current(), mine.get());
}

// --- JSON lines ----------------------------------------------------------------------------------

class JsonLinesTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // The process id and the test name keep test processes that run side by side out of each
    // other's folder.
    dir_ = std::filesystem::temp_directory_path() /
           ("naval-analytics-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same process id may have left behind.
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    EngineFixture::TearDown();
  }
  static std::vector<std::string> Lines(const std::filesystem::path& p) {
    // Binary mode keeps the bytes as written, with no line-end conversion.
    std::ifstream in(p, std::ios::binary);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  std::filesystem::path dir_;
};

TEST_F(JsonLinesTest, OneObjectPerLineInOrderAndAppendsAcrossReopen) {
  // The folder sub does not exist yet, so the sink has to create it.
  const auto path = dir_ / "sub" / "events.jsonl";
  {
    // The agent holds the only reference to its sink, so leaving this block closes the file before
    // the next one reopens it.
    Agent agent;
    agent.AddSink(std::make_shared<analytics::JsonLinesSink>(path));
    // The leading space in the second key is deliberate input: keys have to arrive unchanged.
    agent.LogEvent("LimitedOffer_Purchase", {{"Golds", "500"}, {" hourleft", "47"}});
    agent.LogEvent("Rate_Click");
    agent.LogEvent("Empty", Params{});
  }
  {
    Agent agent;
    agent.AddSink(std::make_shared<analytics::JsonLinesSink>(path));
    agent.LogEvent("Ship_Upgrade", {{"ship_id", "Atlanta"}, {"type", "attack_level2"}});
  }
  EXPECT_EQ(Lines(path), (std::vector<std::string>{
                             R"({"name":"LimitedOffer_Purchase","params":{"Golds":"500"," hourleft":"47"}})",
                             R"({"name":"Rate_Click"})",
                             R"({"name":"Empty","params":{}})",
                             R"({"name":"Ship_Upgrade","params":{"ship_id":"Atlanta","type":"attack_level2"}})",
                         }));
}

TEST_F(JsonLinesTest, TextsAreEscapedAndBadUtf8IsReplaced) {
  // The literal is split after \xff because a hex escape would otherwise take the following b as
  // another digit.
  Event e{"Quote\"d", Params{{"line\nbreak", "tab\there"}, {"bad", std::string("a\xff" "b")}}};
  // The bytes EF BF BD are U+FFFD in UTF-8, put in place of the single invalid byte FF.
  EXPECT_EQ(analytics::JsonLinesSink::Line(e),
            "{\"name\":\"Quote\\\"d\",\"params\":{\"line\\nbreak\":\"tab\\there\",\"bad\":\"a\xef\xbf\xbd" "b\"}}");
  // The second k overwrites the value in the first k's place, so the result is k = 2 followed by j
  // = x.
  Event twice{"Twice", Params{{"k", "1"}, {"j", "x"}, {"k", "2"}}};
  EXPECT_EQ(analytics::JsonLinesSink::Line(twice), R"({"name":"Twice","params":{"k":"2","j":"x"}})");
}

TEST_F(JsonLinesTest, UnopenablePathThrowsNamingIt) {
  // A folder exists at the path but cannot be opened as a file for appending, so the constructor
  // has to throw.
  std::filesystem::create_directories(dir_ / "a-folder");
  try {
    analytics::JsonLinesSink sink(dir_ / "a-folder");
    FAIL() << "opened a folder";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("a-folder"), std::string::npos) << e.what();
  }
}

}  // namespace
