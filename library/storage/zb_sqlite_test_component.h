#pragma once
#include "engine/component.h"

namespace Zb::Datas::Sqlites::ZbSqlite {

// Scene component of the SQLite samples; it does nothing when it starts.
class ZbSqliteTest : public engine::Component {
 public:
  void Start() override {}
};

}  // namespace Zb::Datas::Sqlites::ZbSqlite
