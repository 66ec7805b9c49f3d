/*
 * Hands out endpoint ids from one atomic counter, starting at 1.
 */
#include "net/server_endpoint.h"

#include <atomic>

namespace net {

std::uint64_t NextEndpointId() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace net
