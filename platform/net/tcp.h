#pragma once
// TCP and TLS on standalone asio: the client's connector and the server's listener. Plain TCP
// is for loopback only (127.0.0.0/8 and ::1); anything else needs TLS, where the client checks
// the server's certificate chain and host name. Frames go through the codec with each side's
// limits; every queue is bounded and overflow closes the connection; a malformed frame closes
// it with the reason logged.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "net/client_link.h"
#include "net/server_endpoint.h"

namespace net {

// A literal 127.x.x.x or ::1 (also in brackets), or "localhost".
bool IsLoopbackHost(std::string_view host);

struct TcpClientSettings {
  std::string host = "127.0.0.1";
  int port = 20013;
  bool tls = false;
  // PEM file of the CA to trust; empty: the system's trusted CAs.
  std::string tls_ca_file;
  // The name the server's certificate must carry (and the SNI sent); empty: host.
  std::string tls_server_name;
  // Frames waiting to be written, and their bytes; messages received and not yet taken.
  std::size_t max_send_frames = 4096;
  std::size_t max_send_bytes = 4 * 1024 * 1024;
  std::size_t max_received = 16384;
};

// Starts connecting; the link's socket work runs in its pump. Plain TCP to a host that is not
// loopback, or TLS settings that do not load, come back as a link closed with the reason,
// before any connection is tried.
std::shared_ptr<ClientLink> ConnectTcp(const TcpClientSettings& settings);

struct TcpListenerSettings {
  // Where to listen; port 0 takes a free port (see TcpListener::port).
  std::string address = "127.0.0.1";
  int port = 0;
  // PEM files of the server's certificate (chain) and key: TLS. Required off loopback.
  std::string tls_cert_file;
  std::string tls_key_file;
  // Connections at once; more are closed as they come.
  std::size_t max_connections = 1024;
  // Per connection: frames waiting to be written and their bytes; messages received and not
  // yet taken. Overflow closes the connection.
  std::size_t max_send_frames = 8192;
  std::size_t max_send_bytes = 16 * 1024 * 1024;
  std::size_t max_received = 4096;
  // A TLS handshake not done by then closes the connection.
  double handshake_seconds = 10;
  // I/O threads.
  int threads = 1;
};

// Accepts connections and hands each to `accept` (on an I/O thread) as a ServerEndpoint.
class TcpListener {
 public:
  // Binds and starts its threads; std::runtime_error (with the reason) when the address is not
  // loopback and no TLS is given, when the certificate or key does not load, or when binding
  // fails.
  TcpListener(TcpListenerSettings settings, AcceptHandler accept);
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  int port() const;
  bool tls() const;
  std::size_t connectionCount() const;
  // Stops accepting, closes every connection (what is queued is written first, for a moment)
  // and joins the threads. Idempotent.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace net
