// The command line as `naval` runs it: every refusal is a clear error with its exit status, and a
// script is read only when it is a regular file of bounded size.
#include "app/cli.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/script.h"

namespace naval::app {
namespace {

namespace fs = std::filesystem;

// One finished command: its exit status and the text it wrote to each stream.
struct Ran {
  int status;
  std::string out, err;
};

// Runs the command in this process with string streams in place of the real ones, so a test can
// tell the transcript from the errors.
Ran Naval(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = RunCommandLine(args, out, err);
  return {status, out.str(), err.str()};
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Text without a newline comes back whole, since find then gives npos.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Gives each test an empty folder. The process id in its name keeps test processes that run at the
// same time apart.
class CommandLine : public ::testing::Test {
 protected:
  CommandLine() {
    // An earlier test of this process used the same folder name, so leftovers go first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~CommandLine() override {
    // The overload with an error code does not throw, which matters in a destructor: a failed
    // clean-up is ignored instead of ending the process.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string File(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is handed out.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  // Names the folder without making it, so a test can check whether a run did.
  std::string Data() const { return (dir_ / "data").string(); }

  fs::path dir_ = fs::path(::testing::TempDir()) / ("naval_cli_" + std::to_string(::getpid()));
};

TEST_F(CommandLine, NoCommandPrintsTheUsageWithStatusTwo) {
  const Ran r = Naval({});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(FirstLine(r.err), "naval: a command is needed");
  EXPECT_TRUE(Has(r.err, "usage: naval mission N"));
  EXPECT_TRUE(r.out.empty());
  const Ran help = Naval({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(Has(help.out, "usage: naval mission N"));
}

TEST_F(CommandLine, BadScriptsAndOptionsAreRefusedWithOneLineAndStatusTwo) {
  // Opening a pipe for reading blocks until a writer comes, so a loader that opened it before
  // checking its kind would hang here.
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // nobody ever writes to it
  fs::create_directories(dir_ / "folder");
  // One byte over the limit, the smallest size that has to be refused.
  const std::string big = File("big.txt", std::string(kMaxScriptBytes + 1, '#'));
  struct Case {
    std::vector<std::string> args;
    std::string error;  // in the first line of what is printed
    bool usage;         // the usage follows
  } const cases[] = {
      {{"mission", "1", "--script", "/dev/zero"}, "the script /dev/zero is not a regular file", false},
      {{"mission", "1", "--script", fifo}, "the script " + fifo + " is not a regular file", false},
      {{"mission", "1", "--script", (dir_ / "folder").string()}, "is a folder, not a file", false},
      {{"mission", "1", "--script", big}, "is larger than 1048576 bytes", false},
      {{"mission", "1", "--script", (dir_ / "missing").string()}, "cannot read the script", false},
      {{"mission", "1", "--script", File("wait.txt", "frames 2\nwait 1e30\n")},
       "wait.txt: line 2: wait takes seconds from 0 to 86400", false},
      {{"tutorial", "--script", File("drag.txt", "drag scroll_area 3e38 0\n")}, "drag.txt: line 1: drag", false},
      {{"mission", "1", "--max-seconds", "3e38"}, "--max-seconds takes a number of seconds above 0", true},
      {{"mission", "1", "--seed", "99999999999"}, "--seed takes a whole number", true},
      {{"tutorial", "--autopilot", "--fps", "30"}, "needs --fps 60", true},
      {{"fly"}, "unknown command 'fly'", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args = c.args;
    // Each case gets an unused data folder, so that the check after the loop can tell whether one
    // of them went as far as opening a store.
    args.insert(args.end(), {"--data-dir", Data()});
    const Ran r = Naval(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Has(FirstLine(r.err), "naval: ")) << r.err;
    EXPECT_TRUE(Has(FirstLine(r.err), c.error)) << r.err;
    // A bad option brings the usage after its error, while a bad script must give exactly one
    // line.
    if (c.usage)
      EXPECT_TRUE(Has(r.err, "usage: "));
    else
      EXPECT_EQ(r.err, FirstLine(r.err) + "\n");
    EXPECT_TRUE(r.out.empty()) << r.out;  // no run began
  }
  // Option errors stop before the run, and RunGame reads the script before it opens the store, so
  // no case may leave a folder behind.
  EXPECT_FALSE(fs::exists(Data()));
}

TEST_F(CommandLine, ARunThatCannotStartHasStatusOne) {
  // No folder can be made under /proc, even by root, so the store fails to open whoever runs the
  // test.
  const Ran r = Naval({"mission", "1", "--data-dir", "/proc/naval-cannot-be-here"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, "cannot create the data folder")) << r.err;
}

TEST_F(CommandLine, TheTutorialAutopilotPlaysTheShippedScriptToTheEnd) {
  const Ran r = Naval({"tutorial", "--autopilot", "--data-dir", Data()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "autopilot (the shipped tutorial script)")) << r.out;
  EXPECT_TRUE(Has(r.out, "tutorial step 11: ")) << r.out;
  EXPECT_TRUE(Has(r.out, "hand-off to \"Loading\"")) << r.out;
  EXPECT_FALSE(Has(r.out, "refused")) << r.out;
  // The data folder it made is its owner's alone.
  struct stat st {};
  ASSERT_EQ(::stat(Data().c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace naval::app
