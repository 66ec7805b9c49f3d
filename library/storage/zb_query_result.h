#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/value.h"

namespace Zb::Datas::Sqlites::ZbSqlite {

// One row: a value per column, each a 64-bit integer, a double, a text or none (null).
using ZbRow = std::shared_ptr<std::vector<engine::Value>>;

class ZbQueryResult {
 public:
  std::vector<std::string> Columns;
  std::vector<ZbRow> Rows;

  // Appends the row unless that same row object is already there.
  void AddRow(const ZbRow& row) {
    for (const auto& r : Rows)
      if (r == row) return;
    Rows.push_back(row);
  }
};

}  // namespace Zb::Datas::Sqlites::ZbSqlite
