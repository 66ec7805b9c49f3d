/*
 * Converts the system clock's reading to fractional seconds; changing the host's time can move it
 * backwards.
 */
#include "server/clock.h"

#include <chrono>

namespace server {

double WallClock::now() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace server
