#pragma once
// The binary object serialiser: writes an object graph of registered classes marked
// [Serializable] as records of class names, member names and values, and reads it back.
// Objects held by shared_ptr keep their identity (shared and cyclic references survive);
// members are the instance fields and the readable and writable instance properties.
#include <any>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "library/storage/reflection.h"

namespace sys {

class SerializationException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class BinaryFormatter {
 public:
  using Bytes = std::vector<std::uint8_t>;

  struct Graph {
    std::any value;  // a class as shared_ptr, a primitive or enumeration by value; empty for null
    const Type* type = nullptr;
  };

  // The root is a box of `type` (empty for null). SerializationException for a class that is not
  // marked serialisable, a member of an unsupported type or a delegate that is set.
  static Bytes Serialize(const std::any& root, const Type& type);
  // SerializationException for bytes that hold no valid graph or name unknown classes or members.
  static Graph Deserialize(const Bytes& bytes);
};

}  // namespace sys
