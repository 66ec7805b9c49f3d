/*
 * Turns the argument list into checked server options or one error text. A single pass reads the
 * flags and stops at the first bad one; checks that involve several flags wait until the pass is
 * over, since flags may come in any order. Numeric tuning flags are held back in a list and
 * written last, over either the default or the fast settings. The helpers at the top accept a text
 * only if all of it parses.
 */
#include "server/options.h"

#include <charconv>
#include <cmath>

namespace server {
namespace {

bool ParseDouble(const std::string& text, double& out) {
  try {
    std::size_t used = 0;
    out = std::stod(text, &used);
    // stod stops at the first character it can't use, so "1.5x" gives used 3 of 4 and is refused;
    // it also reads "nan" and "inf", which isfinite refuses. Text with no number, or one out of
    // range, throws.
    return used == text.size() && std::isfinite(out);
  } catch (const std::exception&) {
    return false;
  }
}

template <class Int>
bool ParseInt(const std::string& text, Int& out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  // Overflow sets ec, and leftover text leaves p short of end. For an unsigned Int a minus sign is
  // an error too, which is how "--seed -1" is refused.
  return ec == std::errc() && p == end;
}

// "127.0.0.1:20013", "[::1]:20013", "0.0.0.0:20013".
bool ParseAddress(const std::string& text, std::string& host, int& port) {
  // The last colon separates the port, so "[::1]:0" gives "[::1]" and "0", and the host is stored
  // as "::1". A bracketed address with no port is split inside its brackets and fails the bracket
  // check below. The host may already be overwritten when this returns false.
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = text.substr(0, colon);
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string::npos) {
    return false;  // an IPv6 address needs its brackets
  }
  return ParseInt(text.substr(colon + 1), port) && port >= 0 && port <= 65535;
}

}  // namespace

std::string ServerUsage() {
  // Defaults and limits are repeated here by hand; change them together with ParseServerOptions
  // and the settings.
  return "usage: naval-server [--listen HOST:PORT] --db FILE [--tls-cert FILE --tls-key FILE]\n"
         "                    [--fast] [--seed N] [--bots N] [--battle-seconds S] [--respawn-seconds S]\n"
         "                    [--crate-seconds S] [--match-wait S]\n"
         "  --listen HOST:PORT   where to listen (default 127.0.0.1:20013; port 0 takes a free one);\n"
         "                       an address other than 127.0.0.0/8 or ::1 needs --tls-cert and --tls-key\n"
         "  --db FILE            the SQLite store of the accounts (made when missing)\n"
         "  --tls-cert FILE      PEM certificate chain; with --tls-key, connections are TLS\n"
         "  --tls-key FILE       PEM private key\n"
         "  --fast               every timed event within seconds (20 s battles, 2 s respawn, crates\n"
         "                       every 3 s, bots after 1 s), for trying things out\n"
         "  --seed N             the battles' random stream (default 1)\n"
         "  --bots N             bots that may fill a match (0..5, default 5)\n"
         "  --battle-seconds S   length of a battle\n"
         "  --respawn-seconds S  time from sinking to respawn\n"
         "  --crate-seconds S    time between crates\n"
         "  --match-wait S       how long the first queued player waits before bots fill in\n"
         "SIGTERM or SIGINT stops it cleanly; each connection's summary line is printed as it ends.\n";
}

ServerOptionsResult ParseServerOptions(const std::vector<std::string>& args) {
  ServerOptions o;
  o.listen.address = "127.0.0.1";
  o.listen.port = 20013;
  // Tuning flags apply after --fast whatever their order.
  std::vector<std::pair<std::string, double>> tuning;
  bool fast = false;
  auto fail = [](std::string why) { return ServerOptionsResult{std::nullopt, std::move(why)}; };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument and moves i past it, so the loop doesn't read it as a flag. The
    // reference a still names the flag itself, which the error texts rely on.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--fast") {
      fast = true;
    } else if (a == "--listen") {
      if (!value(v) || !ParseAddress(v, o.listen.address, o.listen.port)) return fail("--listen needs HOST:PORT");
    } else if (a == "--db") {
      if (!value(o.db_path) || o.db_path.empty()) return fail("--db needs a file");
    } else if (a == "--tls-cert") {
      if (!value(o.listen.tls_cert_file) || o.listen.tls_cert_file.empty()) return fail("--tls-cert needs a file");
    } else if (a == "--tls-key") {
      if (!value(o.listen.tls_key_file) || o.listen.tls_key_file.empty()) return fail("--tls-key needs a file");
    } else if (a == "--seed") {
      if (!value(v) || !ParseInt(v, o.settings.seed)) return fail("--seed needs a whole number");
    } else if (a == "--bots" || a == "--battle-seconds" || a == "--respawn-seconds" || a == "--crate-seconds" ||
               a == "--match-wait") {
      double d = 0;
      // ParseDouble has already refused NaN, which would pass the d < 0 test.
      if (!value(v) || !ParseDouble(v, d) || d < 0) return fail(a + " needs a number of 0 or more");
      if (a == "--bots" && (d != std::floor(d) || d > 5)) return fail("--bots needs a whole number from 0 to 5");
      if (a == "--battle-seconds" && d < 1) return fail("--battle-seconds needs at least 1");
      tuning.emplace_back(a, d);
    } else {
      return fail("unknown argument " + a);
    }
  }
  // Help skips the checks below, so it works without --db; a bad argument anywhere in the list
  // still fails before this.
  if (o.help) return {std::move(o), {}};
  if (o.db_path.empty()) return fail("--db FILE is required");
  // True when exactly one of the two is empty. The loopback check that follows can therefore look
  // at the certificate alone.
  if (o.listen.tls_cert_file.empty() != o.listen.tls_key_file.empty())
    return fail("--tls-cert and --tls-key go together");
  if (o.listen.tls_cert_file.empty() && !net::IsLoopbackHost(o.listen.address))
    return fail("listening on " + o.listen.address + " needs TLS (--tls-cert and --tls-key); plain TCP is for loopback only");
  // Saved because the fast settings replace the whole struct, including a seed read from --seed.
  const std::uint32_t seed = o.settings.seed;
  if (fast) {
    o.settings = FastSettings();
    // The executable keeps real password hashing on worker threads and durable commits.
    const Settings play;
    o.settings.scrypt_n = play.scrypt_n;
    o.settings.scrypt_r = play.scrypt_r;
    o.settings.hash_threads = play.hash_threads;
    o.settings.durable_sync = play.durable_sync;
    o.settings.seed = seed;
  }
  // Applied in command-line order, so a repeated flag's last value wins. The bot count was checked
  // to be whole and 0 to 5, so the cast loses nothing. The final else stands for --match-wait:
  // another flag added to the tuning list needs its own branch.
  for (const auto& [flag, d] : tuning) {
    if (flag == "--bots") o.settings.bot_count = static_cast<std::int32_t>(d);
    else if (flag == "--battle-seconds") o.settings.battle_seconds = d;
    else if (flag == "--respawn-seconds") o.settings.respawn_delay = d;
    else if (flag == "--crate-seconds") o.settings.crate_interval = d;
    else o.settings.match_wait = d;
  }
  return {std::move(o), {}};
}

}  // namespace server
