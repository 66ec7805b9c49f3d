// The wire codec on the messages that dominate traffic: a Move (every upload), a Call with four
// integers ("recvDamage"), and the 50-row rank list, the largest reply the lobby sends.
#include <benchmark/benchmark.h>

#include "net/codec.h"
#include "tests/support/net_samples.h"

namespace {

using namespace net;

// Typed as the whole ClientMessage, not a bare Move, so the Encode template below deduces and
// times the type that DecodeClient's frames are made from.
const msg::ClientMessage kMove = msg::Move{5, engine::Vector3(120.5f, 0.f, -33.25f), engine::Vector3(0.f, 0.f, 271.f)};
const msg::ServerMessage kCall4 = msg::Call{5, "recvDamage", {7, 0, 1, 340}};

template <class Message>
void Encode(benchmark::State& state, const Message& message) {
  engine::Bytes out;
  for (auto _ : state) {
    // Emptied on each pass, so the size read after the loop is that of one message, not a running
    // total.
    out.clear();
    codec::Encode(message, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}

// `decode` must match the frame's direction: DecodeClient for a ClientMessage, DecodeServer for a
// ServerMessage.
template <class Decode>
void DecodeFrame(benchmark::State& state, const engine::Bytes& frame, Decode decode) {
  for (auto _ : state) {
    auto decoded = decode(frame);
    if (!decoded) {
      state.SkipWithError(decoded.error.c_str());
      // SkipWithError does not leave a range-for loop by itself, hence the return.
      return;
    }
    benchmark::DoNotOptimize(decoded.message);
  }
  state.counters["bytes"] = static_cast<double>(frame.size());
}

void BM_EncodeMove(benchmark::State& state) { Encode(state, kMove); }
// The frame is encoded once, as an argument, so only decoding is timed; the temporary outlives the
// call that refers to it.
void BM_DecodeMove(benchmark::State& state) { DecodeFrame(state, codec::EncodeFrame(kMove), codec::DecodeClient); }
void BM_EncodeCall4(benchmark::State& state) { Encode(state, kCall4); }
void BM_DecodeCall4(benchmark::State& state) { DecodeFrame(state, codec::EncodeFrame(kCall4), codec::DecodeServer); }
void BM_EncodeRankList50(benchmark::State& state) {
  // The 50 rows are built and wrapped before the loop starts, outside the measured time.
  Encode(state, msg::ServerMessage(samples::RankListCall(5, 50)));
}
void BM_DecodeRankList50(benchmark::State& state) {
  DecodeFrame(state, codec::EncodeFrame(msg::ServerMessage(samples::RankListCall(5, 50))), codec::DecodeServer);
}

BENCHMARK(BM_EncodeMove);
BENCHMARK(BM_DecodeMove);
BENCHMARK(BM_EncodeCall4);
BENCHMARK(BM_DecodeCall4);
BENCHMARK(BM_EncodeRankList50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeRankList50)->Unit(benchmark::kMicrosecond);

}  // namespace
