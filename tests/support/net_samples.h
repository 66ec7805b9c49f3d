#pragma once
// Messages of the shapes the game really sends, for the codec's fuzz seeds and benchmarks.
#include <string>

#include "engine/value.h"
#include "net/messages.h"

namespace net::samples {

// The rank list reply as the server sends it: {"values": [{"id", "name", "pvp_score", "flag"}...]}.
inline msg::Call RankListCall(std::int32_t entity, int rows) {
  engine::ValueList list;
  for (int i = 0; i < rows; ++i) {
    list.push_back(engine::Value::MapOf(
        {{"id", i + 1}, {"name", "Kapitän " + std::to_string(i)}, {"pvp_score", 5000 - i * 7}, {"flag", i % 64}}));
  }
  return msg::Call{entity, "onReqRankList", {engine::Value::MapOf({{"values", engine::Value(std::move(list))}})}};
}

}  // namespace net::samples
