/*
 * OnMessage picks the handler by method name, and Handle and PurchaseSuccess turn the text into a
 * typed value before raising their event, so a text that throws reaches no subscriber. A message
 * text is tried as a name first, then as a number through the same ParseInt that reads item ids.
 */
#include "library/vantle_handler.h"

#include <array>
#include <charconv>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/dev.h"

namespace {

// GetMessage takes the number of entries as the bound for numeric texts, so the table must cover
// the values of Message, which run from 0 without gaps.
constexpr std::array<std::pair<std::string_view, VantleHandler::Message>, 7> kNames{{
    {"onCreate", VantleHandler::Message::onCreate},
    {"onStart", VantleHandler::Message::onStart},
    {"onResume", VantleHandler::Message::onResume},
    {"onPause", VantleHandler::Message::onPause},
    {"onStop", VantleHandler::Message::onStop},
    {"onDestroy", VantleHandler::Message::onDestroy},
    {"onFullScreenClosed", VantleHandler::Message::onFullScreenClosed},
}};

// Decimal text, an optional sign and digits only; false on anything else or out of range.
bool ParseInt(std::string_view text, int& out) {
  // from_chars accepts a minus but not a plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  // The whole text must be used: for 3x parsing stops at x and the result is false, though out
  // already holds 3.
  return ec == std::errc{} && ptr == end;
}

}  // namespace

VantleHandler::Message VantleHandler::GetMessage(std::string_view message) {
  for (const auto& [name, value] : kNames)
    if (name == message) return value;
  int n = 0;
  if (ParseInt(message, n) && n >= 0 && n < static_cast<int>(kNames.size())) return static_cast<Message>(n);
  throw std::invalid_argument("VantleHandler: '" + std::string(message) + "' names no message");
}

void VantleHandler::Handle(std::string_view message) {
  if (onHandle.empty()) return;
  onHandle(GetMessage(message));
}

void VantleHandler::PurchaseSuccess(std::string_view id) {
  if (onPurchaseSuccess.empty()) return;
  // Logged before parsing, so a bad id leaves its text in the log ahead of the throw.
  Dev::Log::D("VantleHandler PurchaseSuccess.........................................:" + std::string(id));
  int value = 0;
  if (!ParseInt(id, value)) throw std::invalid_argument("VantleHandler: item id '" + std::string(id) + "' is not a decimal integer");
  onPurchaseSuccess(value);
}

void VantleHandler::Clear() {
  onHandle.clear();
  onPurchaseSuccess.clear();
}

bool VantleHandler::OnMessage(std::string_view method, const engine::Value& arg) {
  // An argument that is not a string becomes empty text, which makes the handler throw if its
  // event has subscribers.
  const auto text = [&] { return arg.Is<std::string>() ? arg.AsString() : std::string(); };
  if (method == "Handle") {
    Handle(text());
    return true;
  }
  if (method == "PurchaseSuccess") {
    PurchaseSuccess(text());
    return true;
  }
  return false;
}
