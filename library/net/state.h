#pragma once
// zB.Net.State: the life of one download.
namespace zB::Net {

enum class State {
  Idle = 0,         // created or stopped, not transferring
  Downloading = 1,  // its worker is transferring (or preparing)
  Completed = 2,    // finished; the file is in place and matches its size and MD5
  Paused = 3,       // its worker holds the transfer until continued
  Error = 4,        // the transfer failed; Error() says why
  ErrorMd5 = 5,     // the bytes received do not match the expected MD5
};

const char* StateName(State state);

// Completed, Error or ErrorMd5.
inline bool IsEnded(State s) { return s == State::Completed || s == State::Error || s == State::ErrorMd5; }

}  // namespace zB::Net
