#pragma once
// Objects of registered classes as rows of one table per class: each operation is one statement
// of the SQL wrapper, which logs failures and gives nothing (so these never see a database error).
#include <memory>
#include <string>

#include "library/storage/i_orm.h"
#include "library/storage/zb_sqlite_helper.h"

namespace Zb::Datas::Sqlites::Orm {

class ZbSqliteOrmHelper : public IOrm {
 public:
  ZB_IORM_TYPED_FORMS;

  // Opens nothing.
  ZbSqliteOrmHelper();
  // Opens sDataPath + "/" + dbName.
  explicit ZbSqliteOrmHelper(const std::string& dbName);

  void OpenConnection(const std::string& connectionString) override;
  void CloseConnection() override;
  bool IsTableExist(const sys::Type& type) override;
  void CreateTable(const sys::Type& type) override;
  void CreateTable(const sys::ObjectRef& t) override;
  void DropTable(const sys::Type& type) override;
  // An auto-increment key ("autoincreament" in its condition) is left for the database to fill.
  bool Insert(const sys::ObjectPtr& t) override;
  std::vector<bool> BulkInsertOf(const std::vector<sys::ObjectPtr>& list, const sys::Type& type) override;
  std::vector<bool> BulkInsert(const std::vector<sys::ObjectPtr>& list, const sys::Type& type) override;
  // Keyed by the primary key; a class without one makes a statement the database refuses (logged).
  bool Delete(const sys::ObjectPtr& t) override;
  void DeleteAll(const sys::Type& type) override;
  bool Update(const sys::ObjectPtr& t) override;
  // Replaces any row of the same key.
  bool InsertOrUpdate(const sys::ObjectPtr& t) override;
  // Every row as a new object; null when the query failed.
  std::shared_ptr<sys::IList> SelectAllOf(const sys::Type& type) override;
  std::shared_ptr<sys::IList> SelectAll(const sys::Type& type) override;

  std::unique_ptr<ZbSqlite::ZbSqliteHelper> sqliteHelper;
};

}  // namespace Zb::Datas::Sqlites::Orm
