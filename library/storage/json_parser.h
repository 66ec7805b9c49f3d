#pragma once
// Turns an object into a text and back. Despite the names nothing here is JSON: the text carries
// the binary object serialiser's bytes, one character per byte (U+0000..U+00FF, as UTF-8), so
// that every byte survives the trip.
#include <any>
#include <memory>
#include <string>

#include "library/storage/reflection.h"

namespace Zb::Datas::Json {

class JsonLib {
 public:
  virtual ~JsonLib() = default;
  // The rebuilt object as a box of `type` (classes as shared_ptr); InvalidCastException when
  // the text holds another class; empty for a null graph.
  virtual std::any JsonToObjectOf(const std::string& json, const sys::Type& type) = 0;
  // The rebuilt object, not checked against the type.
  virtual std::any JsonToObject(const std::string& json, const sys::Type* type) = 0;
  // The root is a box of `type`.
  virtual std::string ObjectToJson(const std::any& t, const sys::Type& type) = 0;

  // Null for a null graph.
  template <class T>
  std::shared_ptr<T> JsonToObject(const std::string& json) {
    std::any box = JsonToObjectOf(json, sys::TypeOf<T>());
    if (!box.has_value()) return nullptr;
    if (auto* shared = std::any_cast<std::shared_ptr<T>>(&box)) return *shared;
    if constexpr (std::is_copy_constructible_v<T>) {
      if (auto* value = std::any_cast<T>(&box)) return std::make_shared<T>(*value);
    }
    throw sys::InvalidCastException("The rebuilt object is no " + sys::TypeOf<T>().FullName() + ".");
  }
  template <class T>
  std::string ObjectToJson(const std::shared_ptr<T>& t) {
    return ObjectToJson(t ? std::any(t) : std::any(), sys::TypeOf<T>());
  }
  template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, std::any>)
  std::string ObjectToJson(const T& t) {
    return ObjectToJson(std::any(t), sys::TypeOf<T>());
  }
};

class SysJsonLib : public JsonLib {
 public:
  using JsonLib::JsonToObject;
  using JsonLib::ObjectToJson;
  std::any JsonToObjectOf(const std::string& json, const sys::Type& type) override;
  std::any JsonToObject(const std::string& json, const sys::Type* type) override;
  std::string ObjectToJson(const std::any& t, const sys::Type& type) override;

  // The byte-to-text conversion both ways; characters above U+00FF and broken UTF-8 become '?'.
  static std::string BytesToText(const std::vector<std::uint8_t>& bytes);
  static std::vector<std::uint8_t> TextToBytes(const std::string& text);
};

class JsonParser {
 public:
  // The library in use; a new SysJsonLib until a caller replaces it.
  static std::shared_ptr<JsonLib> jsonLib();
  static void jsonLib(std::shared_ptr<JsonLib> lib);

  template <class T>
  static std::string ObjectToJson(const T& t) {
    return jsonLib()->ObjectToJson(t);
  }
  template <class T>
  static std::shared_ptr<T> JsonToObject(const std::string& json) {
    return jsonLib()->template JsonToObject<T>(json);
  }
  static std::any JsonToObject(const std::string& json, const sys::Type* type) {
    return jsonLib()->JsonToObject(json, type);
  }
};

// Implemented by nothing in the library.
class IJson {
 public:
  virtual ~IJson() = default;
  virtual void Parse(const std::string& json) = 0;
};

}  // namespace Zb::Datas::Json
