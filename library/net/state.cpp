/*
 * Maps a download state to a fixed string, and falls back to "Unknown" for a number cast from
 * outside the enumeration.
 */
#include "library/net/state.h"

namespace zB::Net {

const char* StateName(State state) {
  switch (state) {
    case State::Idle: return "Idle";
    case State::Downloading: return "Downloading";
    case State::Completed: return "Completed";
    case State::Paused: return "Paused";
    case State::Error: return "Error";
    case State::ErrorMd5: return "ErrorMd5";
  }
  return "Unknown";
}

}  // namespace zB::Net
