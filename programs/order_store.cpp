#include "programs/order_store.h"

#include "datamodule/data_module.h"
#include "datamodule/db_error.h"
#include "datamodule/transaction.h"

void OrderStore::save_program_order(const QList<qlonglong>& program_ids) {
  save({"vesk_dbase.rule_program_basic", "program_seq", "program_id"}, program_ids);
}

void OrderStore::save_line_order(const QList<qlonglong>& line_idents) {
  save({"vesk_dbase.rule_program_relation", "subject_seq", "ident"}, line_idents);
}

void OrderStore::save(const Target& target, const QList<qlonglong>& keys) {
  if (keys.isEmpty()) return;
  // The keys travel as one bound list, so that the statement's text is the
  // same for every length of list and is prepared once.
  const QString sql =
      QString("UPDATE %1 AS t SET %2 = 10 * v.position FROM %3WHERE t.%4 = v.number")
          .arg(target.table, target.seq_column, dm_.integer_list("v"), target.key_column);
  dm_.run_transaction([&](Transaction& t) {
    const qint64 changed = t.exec(sql, {DataModule::integer_list_value(keys)});
    if (changed != keys.size())
      throw DbError(QString("清單有 %1 列，資料庫中對應 %2 筆，順序未存檔；請重新取出資料!!")
                        .arg(keys.size())
                        .arg(changed));
  });
}
