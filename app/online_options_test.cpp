// The command line of `naval online`: its own options, the shared ones as missions take them, and
// what it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/online_run.h"

namespace naval::app {
namespace {

// The parser skips the first word and hands whatever it does not handle itself to the mission
// parser behind "mission 1", so each list here starts with "online".
TEST(OnlineOptions, TakesTheServerTheModeAndTheSharedOptions) {
  const OnlineParse plain = ParseOnlineOptions({"online"});
  // Stops the test here on a refusal, since the lines below dereference the optional.
  ASSERT_TRUE(plain.options) << plain.error;
  EXPECT_FALSE(plain.options->in_process);
  // With neither option given, RunOnline starts its own server on a free loopback port.
  EXPECT_TRUE(plain.options->server_host.empty());

  const OnlineParse p = ParseOnlineOptions({"online", "--in-process", "--autopilot", "--seed", "7", "--fps", "30",
                                            "--data-dir", "d", "--max-seconds", "90"});
  ASSERT_TRUE(p.options) << p.error;
  EXPECT_TRUE(p.options->in_process);
  EXPECT_TRUE(p.options->game.autopilot);
  EXPECT_EQ(p.options->game.seed, 7u);
  EXPECT_FLOAT_EQ(p.options->game.fps, 30.f);
  EXPECT_EQ(p.options->game.data_dir, "d");
  EXPECT_FLOAT_EQ(p.options->game.max_seconds, 90.f);

  // The text is split at its last colon and then loses its brackets, so "[::1]:9" gives host "::1"
  // and port 9. 65535 is the highest port accepted.
  struct Server {
    const char* arg;
    const char* host;
    int port;
  } servers[] = {{"127.0.0.1:20013", "127.0.0.1", 20013}, {"[::1]:9", "::1", 9}, {"localhost:65535", "localhost", 65535}};
  for (const Server& s : servers) {
    const OnlineParse r = ParseOnlineOptions({"online", "--server", s.arg, "--script", "f.txt"});
    ASSERT_TRUE(r.options) << s.arg << ": " << r.error;
    EXPECT_EQ(r.options->server_host, s.host);
    EXPECT_EQ(r.options->server_port, s.port);
    EXPECT_EQ(r.options->game.script_file, "f.txt");
  }
}

TEST(OnlineOptions, RefusesBadCommandLinesWithTheReason) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"online", "--server"}, "--server takes HOST:PORT"},
      {{"online", "--server", "127.0.0.1"}, "--server takes HOST:PORT"},
      {{"online", "--server", "127.0.0.1:0"}, "--server takes HOST:PORT"},
      {{"online", "--server", "127.0.0.1:70000"}, "--server takes HOST:PORT"},
      {{"online", "--server", ":20013"}, "--server takes HOST:PORT"},
      {{"online", "--server", "10.0.0.1:20013"}, "loopback"},
      {{"online", "--server", "127.0.0.1:20013", "--in-process"}, "cannot be combined"},
      {{"online", "--tier", "low"}, "high tier only"},
      {{"online", "--autopilot", "--script", "f.txt"}, "cannot be combined"},
      {{"online", "--fps", "0"}, "--fps"},
      {{"online", "--sail"}, "unknown option '--sail'"},
  };
  for (const Case& c : cases) {
    const OnlineParse r = ParseOnlineOptions(c.args);
    EXPECT_FALSE(r.options) << c.args.back();
    // A fragment is enough to match, so the rest of a message can be reworded freely.
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.args.back() << ": " << r.error;
  }
}

}  // namespace
}  // namespace naval::app
