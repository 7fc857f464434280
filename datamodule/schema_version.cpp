/*
 * Words the refusals for a database whose schema version does not fit. An empty result means the
 * versions are equal; with 5 as current, 4 asks for an upgrade and 6 for a newer program.
 */
#include "datamodule/schema_version.h"

QString schema_version_refusal(int stored) {
  if (stored < current_schema_version)
    return QString(
               "資料庫結構為第 %1 版，本程式需要第 %2 版：請系統管理者以『cuili-admin upgrade』"
               "升級資料庫後再使用!!")
        .arg(stored)
        .arg(current_schema_version);
  if (stored > current_schema_version)
    return QString("資料庫結構為第 %1 版，比本程式所用的第 %2 版新：請改用新版的翠籬程式!!")
        .arg(stored)
        .arg(current_schema_version);
  return {};
}

QString missing_schema_version_text() {
  return QStringLiteral(
      "資料庫中沒有翠籬的結構版本記錄（vesk_dbase.schema_info）：請確認設定檔所指的資料庫，"
      "或以『cuili-admin init』建立資料庫!!");
}
