#pragma once
// Zb.Matrix.MatrixWorld<T>: a plain process-wide singleton with no members of its own (reserved).
#include "core/singleton.h"

namespace Zb::Matrix {

template <class T>
class MatrixWorld : public Zb::Qn::Singleton<MatrixWorld<T>> {};

}  // namespace Zb::Matrix
