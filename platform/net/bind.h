#pragma once
// Typed callables over engine::Value argument lists: the bus handlers and the server-called
// entity methods declare C++ parameters, and every call checks the arguments against them
// before anything runs. A mismatch throws ArgumentError; nothing is ever read as the wrong kind.
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/value.h"

namespace net {

using Args = std::vector<engine::Value>;
using RawFn = std::function<void(const Args&)>;

// The arguments do not fit the declared parameters (count or kind).
class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace bind_detail {

// The Value alternative a parameter type is read from: integers by width, the rest as is.
template <class D>
struct StoredAs {
  using type = D;
};
template <engine::value_detail::PlainInteger D>
struct StoredAs<D> {
  using type = engine::value_detail::FixedInt<D>;
};

template <class P>
struct Param {
  using D = std::remove_cvref_t<P>;
  static_assert(!std::is_lvalue_reference_v<P> || std::is_const_v<std::remove_reference_t<P>>,
                "handler parameters are read-only: take them by value or by const reference");
  static constexpr bool kAny = std::is_same_v<D, engine::Value>;
  using S = typename StoredAs<D>::type;
  static_assert(kAny || engine::Value::kIsStored<S>, "parameter type is not a kind of engine::Value");

  static bool Matches(const engine::Value& v) {
    if constexpr (kAny) return true;
    else return v.Is<S>();
  }
  static const char* Name() {
    if constexpr (kAny) return "any";
    else return engine::KindName(engine::Value::KindOf<S>);
  }
  static decltype(auto) Read(const engine::Value& v) {
    if constexpr (kAny) return (v);
    else if constexpr (std::is_same_v<S, D>) return (v.As<S>());
    else return static_cast<D>(v.As<S>());
  }
};

template <class... P>
std::string SignatureOf() {
  std::string out = "(";
  std::size_t i = 0;
  ((out += (i++ ? ", " : ""), out += Param<P>::Name()), ...);
  (void)i;
  return out + ")";
}

std::string KindsOf(const Args& args);

template <class... P>
void Check(const Args& args) {
  if (args.size() != sizeof...(P)) {
    throw ArgumentError("expected " + std::to_string(sizeof...(P)) + " argument" + (sizeof...(P) == 1 ? "" : "s") +
                        " " + SignatureOf<P...>() + ", got " + std::to_string(args.size()) + " " + KindsOf(args));
  }
  std::size_t i = 0;
  const bool ok = ((Param<P>::Matches(args[i]) ? (++i, true) : false) && ...);
  if (!ok) {
    static const char* const names[] = {Param<P>::Name()..., nullptr};
    throw ArgumentError("argument " + std::to_string(i + 1) + " is " + args[i].kindName() + ", expected " +
                        names[i] + " " + SignatureOf<P...>());
  }
}

// Parameter lists of lambdas, function objects and function pointers (one operator() only).
template <class F>
struct Callable : Callable<decltype(&F::operator())> {};
template <class R, class... P>
struct Callable<R (*)(P...)> {
  using Params = std::tuple<P...>;
};
template <class R, class... P>
struct Callable<R (*)(P...) noexcept> : Callable<R (*)(P...)> {};
template <class R, class... P>
struct Callable<R(P...)> : Callable<R (*)(P...)> {};
template <class C, class R, class... P>
struct Callable<R (C::*)(P...)> : Callable<R (*)(P...)> {};
template <class C, class R, class... P>
struct Callable<R (C::*)(P...) const> : Callable<R (*)(P...)> {};
template <class C, class R, class... P>
struct Callable<R (C::*)(P...) noexcept> : Callable<R (*)(P...)> {};
template <class C, class R, class... P>
struct Callable<R (C::*)(P...) const noexcept> : Callable<R (*)(P...)> {};

template <class F, class... P>
RawFn Wrap(F fn, std::tuple<P...>*) {
  return [fn = std::move(fn)](const Args& args) mutable {
    Check<P...>(args);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      std::invoke(fn, Param<P>::Read(args[I])...);
    }(std::index_sequence_for<P...>{});
  };
}

template <class... P>
std::string Signature(std::tuple<P...>*) {
  return SignatureOf<P...>();
}

}  // namespace bind_detail

// A checked callable: `fn` runs only when the arguments match its parameters exactly (an
// engine::Value parameter takes any kind); `signature` reads like "(int32, text)" for logs.
struct Bound {
  RawFn fn;
  std::string signature;
};

template <class F>
Bound Bind(F fn) {
  using Params = typename bind_detail::Callable<std::decay_t<F>>::Params;
  return Bound{bind_detail::Wrap(std::move(fn), static_cast<Params*>(nullptr)),
               bind_detail::Signature(static_cast<Params*>(nullptr))};
}

// The whole argument list as it came, unchecked: the callable does its own reads.
inline Bound BindRaw(RawFn fn) { return Bound{std::move(fn), "(...)"}; }

}  // namespace net
