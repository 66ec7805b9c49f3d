#pragma once
// The makers' developer log. Everything goes to the engine's ordinary log (channel "Dev", level
// Info); nothing reaches the warning or error channels. Logging never throws to its caller.
#include <concepts>
#include <exception>
#include <functional>
#include <optional>
#include <source_location>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "core/gui_text.h"
#include "engine/color.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/value.h"

namespace Dev {

inline constexpr bool DEBUG = true;
inline constexpr bool ERROR = true;
inline constexpr bool SHOW_TEXT = true;
// Name of the on-screen log object.
inline constexpr std::string_view DEV = "_Dev";

// The on-screen text component; empty until the first LogGUI.
extern engine::Ref<GUIText> guiText;

namespace detail {

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<engine::Ref<T>> : std::true_type {};

template <class T>
concept Streamable = requires(std::ostream& os, const T& v) { os << v; };

std::string FloatText(double value, bool single);
std::string ObjectText(const engine::Object* object);
std::string ErrorText(const std::exception& error);
// The bare method name of a std::source_location function name ("void a::B::C(int)" gives "C").
std::string MethodName(std::string_view function_name);
// "{message},\n File:{file}, Line:{line}, Method:{method}".
std::string Entry(std::string_view message, const std::source_location& where);
void Write(std::string_view entry);

// The message's text form, as the system's own ToString would give it.
template <class T>
std::string TextOf(const T& message) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, std::nullptr_t>) {
    return "Null";
  } else if constexpr (std::is_same_v<U, bool>) {
    return message ? "True" : "False";
  } else if constexpr (std::is_array_v<U> && std::is_convertible_v<const U&, std::string_view>) {
    return std::string(std::string_view(message));
  } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
    return message ? std::string(message) : std::string("Null");
  } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
    return std::string(std::string_view(message));
  } else if constexpr (std::is_same_v<U, char>) {
    return std::string(1, message);
  } else if constexpr (std::is_integral_v<U>) {
    return std::to_string(message);
  } else if constexpr (std::is_floating_point_v<U>) {
    return FloatText(static_cast<double>(message), std::is_same_v<U, float>);
  } else if constexpr (std::is_same_v<U, engine::Value>) {
    return message.template Is<std::string>() ? message.AsString() : message.ToString();
  } else if constexpr (std::is_base_of_v<std::exception, U>) {
    return ErrorText(message);
  } else if constexpr (std::is_base_of_v<engine::Object, U>) {
    return ObjectText(&message);
  } else if constexpr (IsRef<U>::value) {
    return ObjectText(message.get());
  } else if constexpr (requires { message.has_value(); *message; }) {
    return message.has_value() ? TextOf(*message) : std::string("Null");
  } else if constexpr (Streamable<U>) {
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os << message;
    return os.str();
  } else {
    static_assert(Streamable<U>, "Dev::Log: no text form for this type");
    return {};
  }
}

// True for the absent messages (null text, null handle, empty optional).
template <class T>
bool IsAbsent(const T& message) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, std::nullptr_t>) return true;
  else if constexpr (std::is_pointer_v<U>) return message == nullptr;
  else if constexpr (requires { message.has_value(); }) return !message.has_value();
  else if constexpr (IsRef<U>::value) return !message;
  else return false;
}

}  // namespace detail

// A function that gives the text to log.
template <class F>
concept TextFunction = std::invocable<F&> && std::convertible_to<std::invoke_result_t<F&>, std::string>;

class Log {
 public:
  // One entry: the message's text, a comma, a line break, then " File:<file>, Line:<line>,
  // Method:<method>" of the code that called D.
  template <class T>
    requires(!TextFunction<T>)
  static void D(const T& message, std::source_location where = std::source_location::current()) noexcept {
    std::string text;
    try {
      text = detail::TextOf(message);
      detail::Write(detail::Entry(text, where));
    } catch (const std::exception& e) {
      Fallback(text, e);
    } catch (...) {
      Fallback(text, std::runtime_error("unknown error"));
    }
  }

  // Calls `func` and logs what it gives as one entry; when it fails, logs the error instead.
  template <TextFunction F>
  static void D(F&& func) noexcept {
    try {
      detail::Write(std::string(std::invoke(func)));
    } catch (const std::exception& e) {
      WriteQuietly(detail::ErrorText(e));
    } catch (...) {
      WriteQuietly("unknown error");
    }
  }

  // The message's text form, unchanged, as one entry.
  template <class T>
  static void E(const T& message) noexcept {
    try {
      detail::Write(detail::TextOf(message));
    } catch (const std::exception& e) {
      WriteQuietly(detail::ErrorText(e));
    } catch (...) {
      WriteQuietly("unknown error");
    }
  }

 private:
  static void Fallback(const std::string& text, const std::exception& error) noexcept;
  static void WriteQuietly(std::string_view entry) noexcept;
};

// Sets the on-screen text (made on first use on the object "_Dev") to the message, replacing the
// earlier one. Failures, an absent message included, are written with Log::E.
void SetGuiText(const std::string& text);

template <class T>
void LogGUI(const T& message) noexcept {
  try {
    if (detail::IsAbsent(message)) throw std::invalid_argument("Dev.LogGUI: no message to show");
    SetGuiText(detail::TextOf(message));
  } catch (const std::exception& e) {
    Log::E(e);
  }
}

// Log::D, then LogGUI, of the same message.
template <class T>
void LogAll(const T& message, std::source_location where = std::source_location::current()) noexcept {
  Log::D(message, where);
  LogGUI(message);
}

// Debug-view drawing: nothing reaches the player's screen, and the headless engine has no debug
// view, so these only exist for the callers.
void DrawRay(const engine::Vector3& start, const engine::Vector3& direction, const engine::Color& color);
void DrawLine(const engine::Vector3& start, const engine::Vector3& end, const engine::Color& color = engine::Color::white);

}  // namespace Dev
