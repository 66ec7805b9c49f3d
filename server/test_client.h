/*
 * Drives the server through one in-memory endpoint and mirrors its replies for checking. The
 * sending helpers only queue a message; its effects show after the server has processed it and
 * pump() has run. pump() folds the replies into the entities, the player id and the login ticket,
 * and appends calls, kicks, failures and acks to lists it does not clear. The lookup helpers then
 * search that mirrored state.
 */
#pragma once
// A scripted client for the server's tests, benchmarks and fuzz target: it speaks the messages
// over a MemoryEndpoint and keeps what the server told it (entities, calls, login results).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/value.h"
#include "net/messages.h"
#include "server/memory_endpoint.h"
#include "server/server.h"

namespace server::testing {

class TestClient {
 public:
  struct Entity {
    std::string type;
    engine::ValueMap props;
    engine::Vector3 pos{0.f}, dir{0.f};
    bool in_world = false, controlled = false;
  };

  explicit TestClient(Server& server) : ep(std::make_shared<MemoryEndpoint>()) { server.accept(ep); }

  std::shared_ptr<MemoryEndpoint> ep;
  std::map<std::int32_t, Entity> entities;
  std::int32_t player = 0;
  std::uint64_t uuid = 0, ticket = 0;
  std::vector<std::int32_t> login_failed;
  std::vector<net::msg::Kicked> kicks;
  std::vector<net::msg::Call> calls;
  std::vector<std::uint32_t> acks;
  std::size_t received = 0;

  void send(net::msg::ClientMessage m) { ep->push(std::move(m)); }
  void login(std::string name, std::string password, std::int32_t version = 1) {
    send(net::msg::Login{version, std::move(name), std::move(password), {}});
  }
  // Uses the pair from the latest LoginOk pumped here, both 0 before one. Another TestClient has
  // its own endpoint and fields, so copy uuid and ticket into it to resume the session there.
  void relogin() { send(net::msg::Relogin{uuid, ticket}); }
  // Addresses whichever entity is the player at the time of the call, or id 0 if there is none.
  void base(std::string method, net::Args args = {}) { baseOn(player, std::move(method), std::move(args)); }
  void baseOn(std::int32_t entity, std::string method, net::Args args = {}) {
    send(net::RemoteCall{entity, net::CallSide::Base, std::move(method), std::move(args)});
  }
  void cell(std::int32_t entity, std::string method, net::Args args = {}) {
    send(net::RemoteCall{entity, net::CallSide::Cell, std::move(method), std::move(args)});
  }
  void move(std::int32_t entity, engine::Vector3 pos, float yaw) {
    // The yaw travels in the third component of the direction.
    send(net::msg::Move{entity, pos, engine::Vector3(0.f, 0.f, yaw)});
  }

  // Applies everything the server sent since the last pump.
  void pump() {
    namespace msg = net::msg;
    for (msg::ServerMessage& m : ep->take()) {
      // Message types without a branch below are counted here and otherwise dropped.
      ++received;
      std::visit(
          [&](auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, msg::LoginOk>) {
              uuid = v.uuid;
              ticket = v.ticket;
            } else if constexpr (std::is_same_v<T, msg::LoginFailed>) {
              login_failed.push_back(v.code);
            } else if constexpr (std::is_same_v<T, msg::Kicked>) {
              kicks.push_back(v);
            } else if constexpr (std::is_same_v<T, msg::Create>) {
              // Replaces the whole entry, so an id created again starts with default position and
              // flags. Several branches below use operator[], so a message about an unknown id
              // adds a blank entry with an empty type.
              entities[v.id] = Entity{v.type, v.properties};
              if (v.player) player = v.id;
            } else if constexpr (std::is_same_v<T, msg::Destroy>) {
              entities.erase(v.id);
              if (player == v.id) player = 0;
            } else if constexpr (std::is_same_v<T, msg::EnterWorld>) {
              entities[v.id].in_world = true;
            } else if constexpr (std::is_same_v<T, msg::LeaveWorld>) {
              entities[v.id].in_world = false;
            } else if constexpr (std::is_same_v<T, msg::Property>) {
              entities[v.id].props.Set(v.name, v.value);
            } else if constexpr (std::is_same_v<T, msg::Position>) {
              entities[v.id].pos = v.position;
              entities[v.id].dir = v.direction;
            } else if constexpr (std::is_same_v<T, msg::Control>) {
              entities[v.id].controlled = v.controlled;
            } else if constexpr (std::is_same_v<T, msg::Call>) {
              calls.push_back(std::move(v));
            } else if constexpr (std::is_same_v<T, msg::TickAck>) {
              acks.push_back(v.seq);
            }
          },
          m);
    }
  }

  // Counts over the client's whole life, not since the last pump(), so compare two counts or clear
  // `calls` to see new ones.
  std::size_t count(std::string_view method) const {
    std::size_t n = 0;
    for (const auto& c : calls)
      if (c.method == method) ++n;
    return n;
  }
  // Searches from the newest call back; null means there was none. The pointer leads into `calls`
  // and may dangle once pump() appends more.
  const net::msg::Call* last(std::string_view method) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->method == method) return &*it;
    return nullptr;
  }
  // Gives null for an unknown id. Use the result before the next pump(), which may replace or
  // erase the entity.
  const engine::Value* prop(std::int32_t id, std::string_view name) const {
    auto it = entities.find(id);
    return it == entities.end() ? nullptr : it->second.props.Find(name);
  }
  const engine::Value* playerProp(std::string_view name) const { return prop(player, name); }
  std::string playerType() const {
    auto it = entities.find(player);
    return it == entities.end() ? std::string() : it->second.type;
  }
  // The map is ordered by id, so the result is ascending.
  std::vector<std::int32_t> ofType(std::string_view type) const {
    std::vector<std::int32_t> out;
    for (const auto& [id, e] : entities)
      if (e.type == type) out.push_back(id);
    return out;
  }
};

}  // namespace server::testing
