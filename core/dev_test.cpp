/*
 * Checks what the Dev logging calls write: the text form of each kind of value, the caller's file,
 * line and method added to an entry, and the label LogGUI keeps on screen. Tests log through Dev,
 * DevExtension or zB::Devs::Logger, then read back the "Dev" channel of the log held by the engine
 * fixture. Exact line numbers are compared, so helpers record the line of their own logging call
 * just before making it. Entries from other channels are filtered out and cannot disturb the
 * counts.
 */
#include "core/dev.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/dev_extension.h"
#include "core/logger.h"
#include "engine/reset.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::LogLevel;

class DevLogTest : public naval::testing::EngineFixture {
 protected:
  // Returns copies in logging order, so a test may index them while later calls add to the log.
  std::vector<engine::LogEntry> Dev() const {
    std::vector<engine::LogEntry> out;
    for (const auto& e : log_.Entries())
      if (e.channel == "Dev") out.push_back(e);
    return out;
  }
  std::vector<std::string> DevMessages() const {
    std::vector<std::string> out;
    for (const auto& e : Dev()) out.push_back(e.message);
    return out;
  }
};

int g_sunk_line = 0;
int g_depart_line = 0;

void ReportShipSunk() {
  // The logging call must stay on the line right after this one; a line put between them makes the
  // recorded number wrong and fails the place test.
  g_sunk_line = __LINE__ + 1;
  Dev::Log::D("ship sunk");
}

struct Convoy {
  void Depart() const {
    g_depart_line = __LINE__ + 1;
    Dev::Log::D(42);
  }
};

TEST_F(DevLogTest, DNamesTheRealCallersFileLineAndMethod) {
  ReportShipSunk();
  Convoy{}.Depart();
  const auto entries = Dev();
  // Asserted rather than expected, because the lines below index both entries.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].message, std::string("ship sunk,\n File:") + __FILE__ + ", Line:" +
                                    std::to_string(g_sunk_line) + ", Method:ReportShipSunk");
  EXPECT_EQ(entries[1].message,
            std::string("42,\n File:") + __FILE__ + ", Line:" + std::to_string(g_depart_line) + ", Method:Depart");
  EXPECT_EQ(entries[0].level, LogLevel::Info);
}

TEST_F(DevLogTest, TheEntryOfAShortTextIsTwoLines) {
  Dev::Log::D("x");
  // For "x" the message starts "x,\n File:", so the break is at index 2 and the text before it is
  // "x,".
  const std::string m = Dev().at(0).message;
  const auto nl = m.find('\n');
  ASSERT_NE(nl, std::string::npos);
  EXPECT_EQ(m.substr(0, nl), "x,");
  EXPECT_EQ(m.substr(nl + 1, 6), " File:");
  EXPECT_EQ(m.find('\n', nl + 1), std::string::npos);
  // The body of a TEST_F is compiled as a member function called TestBody, so that is the method
  // name logged here.
  EXPECT_TRUE(m.ends_with(", Method:TestBody")) << m;
}

TEST_F(DevLogTest, TextFormsOfCommonValues) {
  // A typed null pointer takes a different route from the nullptr literal, yet both must give
  // "Null".
  const char* none = nullptr;
  Dev::Log::E(true);
  Dev::Log::E(-7);
  Dev::Log::E(1.5f);
  Dev::Log::E(0.1f);
  Dev::Log::E(nullptr);
  Dev::Log::E(none);
  Dev::Log::E(engine::Value("plain"));
  Dev::Log::E(engine::Value(3));
  Dev::Log::E(std::optional<int>());
  Dev::Log::E(std::string("as is"));
  EXPECT_EQ(DevMessages(),
            (std::vector<std::string>{"True", "-7", "1.5", "0.1", "Null", "Null", "plain", "3", "Null", "as is"}));
}

TEST_F(DevLogTest, EWritesErrorsInFullAtTheLevelOfD) {
  Dev::Log::E(std::out_of_range("index 9"));
  Dev::Log::D("d");
  const auto entries = Dev();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].message, "std.out_of_range: index 9");
  EXPECT_EQ(entries[0].level, entries[1].level);
  // E differs from D in the text it writes, not in severity: an exception passed to E is still no
  // warning or error entry.
  EXPECT_EQ(log_.CountLevel(LogLevel::Warning) + log_.CountLevel(LogLevel::Error), 0u);
}

TEST_F(DevLogTest, DOfAFunctionLogsItsResultOrItsError) {
  // A callable is run by D and its result logged without the place suffix; if it throws, the
  // error's type and text are logged instead of the exception leaving D.
  Dev::Log::D([] { return std::string("made late"); });
  Dev::Log::D([]() -> std::string { throw std::runtime_error("no text"); });
  EXPECT_EQ(DevMessages(), (std::vector<std::string>{"made late", "std.runtime_error: no text"}));
}

struct Unprintable {};
// Printing this type always throws, which drives the failure path inside D and E.
std::ostream& operator<<(std::ostream&, const Unprintable&) { throw std::logic_error("cannot print"); }

TEST_F(DevLogTest, LoggingNeverThrows) {
  EXPECT_NO_THROW(Dev::Log::D(Unprintable{}));
  EXPECT_NO_THROW(Dev::Log::E(Unprintable{}));
  const auto messages = DevMessages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], "");  // the bare message: nothing could be made of it
  EXPECT_EQ(messages[1], "std.logic_error: cannot print");
  EXPECT_EQ(messages[2], "std.logic_error: cannot print");
}

TEST_F(DevLogTest, MethodNamesOfCompilerSignatures) {
  struct Case {
    const char* signature;
    const char* method;
  };
  // The cases cover what can mislead a search for the name: a trailing const, a "[with T = float]"
  // note, parentheses that belong to operator(), a lambda's own parameter list, and a return type
  // with a comma and space in it.
  for (const Case& c : std::initializer_list<Case>{
           {"void ReportShipSunk()", "ReportShipSunk"},
           {"virtual void {anonymous}::DevLogTest_X_Test::TestBody()", "TestBody"},
           {"void Convoy::Depart() const", "Depart"},
           {"int ns::Fleet<T>::Count(std::vector<int>&) [with T = float]", "Count"},
           {"ns::Ship::Ship(int, float)", "Ship"},
           {"auto ns::Run()::<lambda(int)>", "<lambda(int)>"},
           {"void Gun::operator()(int) const", "operator()"},
           {"std::map<int, int> Cache::Build()", "Build"},
       }) {
    EXPECT_EQ(Dev::detail::MethodName(c.signature), c.method) << c.signature;
  }
}

TEST_F(DevLogTest, LogGuiShowsOnlyTheLatestMessageOnTheDevObject) {
  Dev::LogGUI("first");
  Dev::LogGUI(2);
  auto dev = engine::GameObject::Find("_Dev");
  ASSERT_TRUE(dev);
  EXPECT_EQ(dev->GetComponent<GUIText>()->text, "2");
  EXPECT_EQ(Dev::guiText, dev->GetComponent<GUIText>());
  EXPECT_EQ(engine::GameObject::FindAll("_Dev").size(), 1u);
  // LogGUI alone writes no log entry; LogAll, tested below, does both.
  EXPECT_TRUE(DevMessages().empty());

  const char* absent = nullptr;
  Dev::LogGUI(absent);
  // A null message leaves the earlier text on screen and is reported in the log instead.
  EXPECT_EQ(dev->GetComponent<GUIText>()->text, "2");
  EXPECT_EQ(DevMessages(), (std::vector<std::string>{"std.invalid_argument: Dev.LogGUI: no message to show"}));
}

TEST_F(DevLogTest, LogAllAndTheExtensionLogWithTheCallersPlace) {
  int unused = 0;
  // Names the LogAll line; the extension call directly under it is therefore expected at line + 1.
  const int line = __LINE__ + 1;
  Dev::LogAll("both");
  DevExtension::Log(unused, "ext");
  const auto messages = DevMessages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], std::string("both,\n File:") + __FILE__ + ", Line:" + std::to_string(line) +
                             ", Method:TestBody");
  EXPECT_EQ(messages[1], std::string("ext,\n File:") + __FILE__ + ", Line:" + std::to_string(line + 1) +
                             ", Method:TestBody");
  EXPECT_EQ(engine::GameObject::Find("_Dev")->GetComponent<GUIText>()->text, "both");
}

TEST_F(DevLogTest, LoggerEntriesReachOnlyTheReplacedAction) {
  std::vector<std::string> got;
  // The lambda holds a reference to the local vector, so the action must be put back before this
  // test ends; ResetAll below does that.
  zB::Devs::Logger::logAction = [&](const std::string& entry) { got.push_back(entry); };
  const int line = __LINE__ + 1;
  zB::Devs::Logger::D("loaded");
  zB::Devs::Logger::E("raw");
  zB::Devs::Logger::D([] { return std::string("late"); });
  EXPECT_TRUE(DevMessages().empty());
  EXPECT_EQ(got, (std::vector<std::string>{std::string("loaded,\n File:") + __FILE__ + ", Line:" +
                                               std::to_string(line) + ", Method:TestBody",
                                           "raw", "late"}));
  engine::StaticReset::ResetAll();
  zB::Devs::Logger::E("back");
  // Still three entries: after the reset "back" goes to the Dev channel and no longer to the
  // lambda.
  EXPECT_EQ(got.size(), 3u);
  EXPECT_EQ(DevMessages(), (std::vector<std::string>{"back"}));
}

}  // namespace
