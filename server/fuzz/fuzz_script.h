#pragma once
// Request handling under arbitrary input: a byte string read as a script of clients that
// connect, log in and send any message with any arguments (biased toward the names, entity
// ids, ships and shells they were told about, so that deep states are reached), with simulated
// time passing. The libFuzzer target and the seed replay test both run RunFuzzScript; seeds
// are written with FuzzScript, the encoder of the same format.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace server::fuzz {

// How deep a script got: what its clients were shown and sent.
struct Reach {
  std::size_t logins = 0, calls = 0, battles = 0, shots = 0, hits = 0, refusals = 0;
};

// Runs one script against a fresh in-memory server. Returns an empty text when every invariant
// held (balances and energy in range, grades 0..4, hit points within their maxima), else what
// broke. Never throws.
std::string RunFuzzScript(const std::uint8_t* data, std::size_t size, Reach* reach = nullptr);

// An argument as the script encodes it.
struct Arg {
  std::uint8_t kind;
  std::vector<std::uint8_t> payload;

  static Arg Small(std::int8_t v);            // an int32 from -128 to 127
  static Arg Int(std::int32_t v);             // an int32
  static Arg Text(std::string_view word);     // a word of the script's dictionary
  static Arg OwnShip(std::uint8_t which);     // the dbid of the n-th ship the client was told it owns
  static Arg Entity(std::uint8_t which);      // the id of the n-th entity the client knows
  static Arg AimAt(std::uint8_t which);       // the packed aim point at the n-th entity
  static Arg Shell(std::uint8_t which);       // the id of the n-th shell the client sees
  static Arg FlightOf(std::uint8_t which);    // the flight time of the n-th shell, as float
  static Arg Float(float v);
};

// Targets of a call: the client's player entity, the n-th entity it knows, or a raw id.
enum class Target : std::uint8_t { Player = 0, Known = 1, Raw = 2 };

class FuzzScript {
 public:
  FuzzScript& connect();
  FuzzScript& login(std::uint8_t client, std::string_view name, std::string_view password);
  FuzzScript& base(std::uint8_t client, std::string_view method, const std::vector<Arg>& args = {});
  FuzzScript& cell(std::uint8_t client, Target target, std::uint8_t which, std::string_view method,
                   const std::vector<Arg>& args = {});
  FuzzScript& move(std::uint8_t client, float dx, float dz, float yaw);
  FuzzScript& tick(std::uint8_t client);
  FuzzScript& wait(double seconds);
  FuzzScript& drop(std::uint8_t client);
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  void args(const std::vector<Arg>& list);
  std::vector<std::uint8_t> bytes_;
};

// The seeds kept in the repository, by name.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Seeds();

}  // namespace server::fuzz
