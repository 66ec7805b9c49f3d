#pragma once
// Reading what a child process (a forked server, the executable) writes, for the tests that run
// one: a line at a time with a deadline (wall clock: a real process).
#include <sys/select.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

namespace server::testing {

// One line from `fd`, waiting at most `seconds`; none at the end of the stream or the deadline.
inline std::optional<std::string> ReadChildLine(int fd, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::string line;
  while (std::chrono::steady_clock::now() < deadline) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    timeval tv{0, 100000};
    if (select(fd + 1, &set, nullptr, nullptr, &tv) <= 0) continue;
    char c;
    if (read(fd, &c, 1) != 1) return std::nullopt;
    if (c == '\n') return line;
    line += c;
  }
  return std::nullopt;
}

}  // namespace server::testing
