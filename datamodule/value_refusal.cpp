#include "datamodule/value_refusal.h"

#include <QHash>
#include <QRegularExpression>

namespace {
QString too_long(const char* field, int limit) {
  return QString("『%1』最多 %2 個字").arg(QString::fromUtf8(field)).arg(limit);
}

QString credit(const char* field, int max) {
  return QString("『%1』須為 0 到 %2 之間、以 0.5 學分為單位的數字")
      .arg(QString::fromUtf8(field))
      .arg(max);
}

const QHash<QString, QString>& texts() {
  static const QHash<QString, QString> t{
      {"ck_rule_basic_definition_ep_must_credit", credit("專業必修學分", 300)},
      {"ck_rule_basic_definition_ep_sele_credit", credit("專業選修學分", 300)},
      {"ck_rule_basic_definition_graduate_credit", credit("最低畢業學分", 300)},
      {"ck_rule_basic_definition_rule_memo", too_long("課規備註", 6000)},
      {"ck_rule_program_basic_program_name", too_long("課程課群名稱", 40)},
      {"ck_rule_program_basic_program_note", too_long("課程課群備註", 100)},
      {"ck_rule_program_basic_program_must_sele", "『必選修項目』只能是『必』或『選』"},
      {"ck_rule_program_basic_same_name", "本單位已有同名、同必選修的課程課群"},
      {"ck_rule_program_relation_subject_must_sele", "『必選修』只能是『必』或『選』"},
      {"ck_rule_program_relation_subject_note", too_long("備註", 100)},
      {"ck_rule_subject_subject_id", too_long("科目代碼", 20)},
      {"ck_rule_subject_subject_name", too_long("科目名稱", 40)},
      {"ck_rule_subject_subject_engname", too_long("科目英文名稱", 120)},
      {"ck_rule_subject_subject_credit", credit("科目學分數", 20)},
      {"ck_rule_subject_selmas_least_credit", credit("至少需修習學分", 300)},
      {"ck_rule_subject_previous_not_itself", "科目不可列為自己的先修科目或背景科目"},
  };
  return t;
}
}  // namespace

QString value_refusal_text(const QString& engine_message) {
  static const QRegularExpression check_name(R"(\bck_[a-z_]+\b)");
  const QRegularExpressionMatch m = check_name.match(engine_message);
  if (!m.hasMatch()) return {};
  const QString text = texts().value(m.captured(0));
  if (text.isEmpty()) return {};
  return "資料庫拒絕存入：" + text + "，資料未存檔!!";
}
