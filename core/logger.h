#pragma once
// zB.Devs.Logger: the main module's copy of Dev.Log whose entries go to a replaceable action
// (the engine's ordinary log until replaced).
#include <functional>
#include <source_location>
#include <string>

#include "core/dev.h"

namespace zB::Devs {

class Logger {
 public:
  static constexpr bool ERROR = true;
  static constexpr bool DEBUG = true;

  using Action = std::function<void(const std::string&)>;
  // Any code may replace it; StaticReset puts the ordinary log back.
  static Action logAction;

  template <class T>
    requires(!Dev::TextFunction<T>)
  static void D(const T& message, std::source_location where = std::source_location::current()) noexcept {
    std::string text;
    try {
      text = Dev::detail::TextOf(message);
      Emit(Dev::detail::Entry(text, where));
    } catch (const std::exception& e) {
      Emit(text);
      Emit(Dev::detail::ErrorText(e));
    } catch (...) {
      Emit(text);
      Emit("unknown error");
    }
  }
  template <Dev::TextFunction F>
  static void D(F&& func) noexcept {
    try {
      Emit(std::string(std::invoke(func)));
    } catch (const std::exception& e) {
      Emit(Dev::detail::ErrorText(e));
    } catch (...) {
      Emit("unknown error");
    }
  }
  template <class T>
  static void E(const T& message) noexcept {
    try {
      Emit(Dev::detail::TextOf(message));
    } catch (const std::exception& e) {
      Emit(Dev::detail::ErrorText(e));
    } catch (...) {
      Emit("unknown error");
    }
  }

  static void DefaultAction(const std::string& entry);

 private:
  // A failing action is reported to the ordinary log, never to the caller.
  static void Emit(const std::string& entry) noexcept;
};

}  // namespace zB::Devs
