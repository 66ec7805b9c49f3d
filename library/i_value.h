#pragma once
// Zb.Matrix.IValue<T>: a settable value; reserved, the library implements none.
namespace Zb::Matrix {

template <class T>
class IValue {
 public:
  virtual ~IValue() = default;
  virtual void Set(T value) = 0;
  virtual T Get() = 0;
};

}  // namespace Zb::Matrix
