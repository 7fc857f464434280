/*
 * Turns a refusal by the database into a sentence for the user: a pattern finds the name of the
 * check in the engine's message, and a table maps that name to its text. The limits quoted come
 * from the constants in value_limits, so changing one there changes the message too.
 */
#include "datamodule/value_refusal.h"

#include <QHash>
#include <QRegularExpression>

#include "datamodule/value_limits.h"

namespace {
using namespace value_limits;

// Built once, at the first call. The keys must equal the names in the schema letter for letter, or
// the lookup finds nothing.
const QHash<QString, QString>& texts() {
  static const QHash<QString, QString> t{
      {"ck_rule_basic_definition_ep_must_credit", credit_text("專業必修學分", rule_credit_max)},
      {"ck_rule_basic_definition_ep_sele_credit", credit_text("專業選修學分", rule_credit_max)},
      {"ck_rule_basic_definition_graduate_credit", credit_text("最低畢業學分", rule_credit_max)},
      {"ck_rule_basic_definition_rule_memo", too_long_text("課規備註", rule_memo)},
      {"ck_rule_program_basic_program_name", too_long_text("課程課群名稱", program_name)},
      {"ck_rule_program_basic_program_note", too_long_text("課程課群備註", program_note)},
      {"ck_rule_program_basic_program_must_sele", "『必選修項目』只能是『必』或『選』"},
      {"ck_rule_program_basic_same_name", "本單位已有同名、同必選修的課程課群"},
      {"ck_rule_program_relation_subject_must_sele", "『必選修』只能是『必』或『選』"},
      {"ck_rule_program_relation_subject_note", too_long_text("備註", subject_note)},
      {"ck_rule_subject_subject_id", too_long_text("科目代碼", subject_code)},
      {"ck_rule_subject_subject_name", too_long_text("科目名稱", subject_name)},
      {"ck_rule_subject_subject_engname", too_long_text("科目英文名稱", subject_engname)},
      {"ck_rule_subject_subject_credit", credit_text("科目學分數", line_credit_max)},
      {"ck_rule_subject_selmas_least_credit", credit_text("至少需修習學分", rule_credit_max)},
      {"ck_rule_subject_previous_not_itself", "科目不可列為自己的先修科目或背景科目"},
  };
  return t;
}
}  // namespace

QString value_refusal_text(const QString& engine_message) {
  // Takes lower-case letters and underscores only: a name with a digit, such as ck_rule2, does not
  // match at all. Only the first match in the message is looked up.
  static const QRegularExpression check_name(R"(\bck_[a-z_]+\b)");
  const QRegularExpressionMatch m = check_name.match(engine_message);
  if (!m.hasMatch()) return {};
  const QString text = texts().value(m.captured(0));
  // An unknown name ends like a message without one, so callers need a text of their own for an
  // empty result.
  if (text.isEmpty()) return {};
  return "資料庫拒絕存入：" + text + "，資料未存檔!!";
}
