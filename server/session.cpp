/*
 * Sends messages over a session's endpoint, counting those it accepts, and keeps the server-wide
 * entity ids and the record of refused requests.
 */
#include "server/session.h"

#include "engine/log.h"

namespace server {

bool Session::send(const net::msg::ServerMessage& message) {
  if (!endpoint || !endpoint->isOpen()) return false;
  if (!endpoint->send(message)) return false;
  ++sent;
  return true;
}

void Session::call(std::int32_t entity, std::string method, net::Args args) {
  send(net::msg::Call{entity, std::move(method), std::move(args)});
}

void Session::property(std::int32_t entity, std::string name, engine::Value value) {
  send(net::msg::Property{entity, std::move(name), std::move(value)});
}

std::int32_t Context::newEntityId() {
  // Ids start at 1 and return to 1 after the largest int32, since adding one to that would
  // overflow.
  if (next_entity == std::numeric_limits<std::int32_t>::max()) next_entity = 0;
  return ++next_entity;
}

void Context::refuse(Session& session, std::string_view request, std::string_view why) {
  ++refusals;
  ++session.refused;
  last_refusal = std::string(request) + ": " + std::string(why);
  engine::Log::Debug("server", "session " + std::to_string(session.id) + " refused " + last_refusal);
}

}  // namespace server
