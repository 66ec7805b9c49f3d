#pragma once
// Command line of `naval-server`.
#include <optional>
#include <string>
#include <vector>

#include "net/tcp.h"
#include "server/settings.h"

namespace server {

struct ServerOptions {
  net::TcpListenerSettings listen;  // --listen HOST:PORT, --tls-cert FILE, --tls-key FILE
  std::string db_path;              // --db FILE
  Settings settings;                // --fast and the tuning flags below
  bool help = false;
};

struct ServerOptionsResult {
  std::optional<ServerOptions> options;
  std::string error;  // set when options is empty
};

ServerOptionsResult ParseServerOptions(const std::vector<std::string>& args);
std::string ServerUsage();

}  // namespace server
