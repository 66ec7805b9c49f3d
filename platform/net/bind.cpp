/*
 * Spells out the kinds of an argument list for error texts, "()" when empty.
 */
#include "net/bind.h"

namespace net::bind_detail {

std::string KindsOf(const Args& args) {
  std::string out = "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) out += ", ";
    out += args[i].kindName();
  }
  return out + ")";
}

}  // namespace net::bind_detail
