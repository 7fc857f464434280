#include "programs/order_store.h"

#include <QStringList>
#include <QVariantList>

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
  // One (key, sequence) pair per key; the count of placeholders follows the
  // keys, every value is bound.
  QStringList pairs;
  QVariantList params;
  for (qsizetype i = 0; i < keys.size(); ++i) {
    pairs << QStringLiteral("(CAST(? AS integer), CAST(? AS integer))");
    params << keys[i] << static_cast<int>((i + 1) * 10);
  }
  const QString sql =
      QString(
          "UPDATE %1 AS t SET %2 = v.column2 FROM (VALUES %3) AS v "
          "WHERE t.%4 = v.column1")
          .arg(target.table, target.seq_column, pairs.join(", "), target.key_column);
  dm_.run_transaction([&](Transaction& t) {
    const qint64 changed = t.exec(sql, params);
    if (changed != keys.size())
      throw DbError(QString("清單有 %1 列，資料庫中對應 %2 筆，順序未存檔；請重新取出資料!!")
                        .arg(keys.size())
                        .arg(changed));
  });
}
