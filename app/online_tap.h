#pragma once
// The headless host's view of the wire: a client link that passes every message through
// unchanged and notes, in plain words, what the client asks the server and what the server
// answers (logins, requests, the battle's ships, hits, sinkings, respawns, crates, torpedoes,
// scores and the result). High-frequency traffic (moves, ticks, each shot) is only counted.
// Notes are taken on whichever thread runs the link and read on the main thread.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/client_link.h"

namespace naval::app {

class WireNotes {
 public:
  // What was noted since the last call, in order.
  std::vector<std::string> take();

  void sent(const net::msg::ClientMessage& message);
  void received(const net::msg::ServerMessage& message);

  struct Counts {
    std::size_t fire_reports = 0, impact_reports = 0, shots = 0, shells = 0, hits = 0, torpedoes = 0;
  };
  Counts counts() const;

 private:
  struct Known {
    std::string type;
    std::string name;
    std::int32_t team = -1;
    std::int32_t crate_type = 0;
  };
  std::string nameOf(std::int32_t id) const;
  void note(std::string line) { lines_.push_back(std::move(line)); }
  void call(const net::msg::Call& call);

  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::map<std::int32_t, Known> known_;
  std::int32_t player_ = 0;
  std::map<std::string, std::int32_t> scores_;
  Counts counts_;
};

// Wraps `inner` so that `notes` sees its traffic.
std::shared_ptr<net::ClientLink> TapLink(std::shared_ptr<net::ClientLink> inner, std::shared_ptr<WireNotes> notes);

}  // namespace naval::app
