/*
 * Reads and writes one scope's row of credits and memo. save runs find inside its write callback
 * to choose between UPDATE and INSERT, and reports which of the two the last run did. Both methods
 * bind the scope's parameters in the order of the placeholders in their SQL.
 */
#include "programs/rule_header_store.h"

#include "datamodule/data_module.h"
#include "datamodule/transaction.h"

using D = DatasetName;

std::optional<RuleHeader> RuleHeaderStore::find(const Scope& scope) {
  dm_.run_select(D::q_title,
                 "SELECT rule_year, dep_id, ep_must_credit, ep_sele_credit, graduate_credit, "
                 "rule_memo FROM vesk_dbase.rule_basic_definition WHERE " +
                     Scope::condition,
                 scope.params());
  if (dm_.record_count(D::q_title) == 0) return std::nullopt;
  return RuleHeader{
      dm_.field_text(D::q_title, "ep_must_credit"), dm_.field_text(D::q_title, "ep_sele_credit"),
      dm_.field_text(D::q_title, "graduate_credit"), dm_.field_text(D::q_title, "rule_memo")};
}

RuleHeaderStore::Saved RuleHeaderStore::save(const Scope& scope, const Credits& credits,
                                             const QString& memo) {
  // Same order as the four value columns in both statements; the scope's parameters follow them in
  // the UPDATE and precede them in the INSERT.
  const QVariantList values{credits.must, credits.sele, credits.graduate, memo};
  Saved saved = Saved::inserted;
  const auto write = [&](Transaction& t) {
    if (find(scope)) {
      t.exec(
          "UPDATE vesk_dbase.rule_basic_definition SET ep_must_credit = ?, "
          "ep_sele_credit = ?, graduate_credit = ?, rule_memo = ?, "
          "update_date = CURRENT_TIMESTAMP WHERE " +
              Scope::condition,
          values + scope.params());
      saved = Saved::updated;
      return;
    }
    t.exec(
        "INSERT INTO vesk_dbase.rule_basic_definition (rule_year, dep_id, depyr_code, "
        "ep_must_credit, ep_sele_credit, graduate_credit, rule_memo, create_date, "
        "update_date) VALUES (?, ?, ?, ?, ?, ?, ?, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)",
        scope.write_params() + values);
    saved = Saved::inserted;
  };
  try {
    dm_.run_transaction(write);
  } catch (const DbError& e) {
    // Another user saved the scope's first header meanwhile: change that one.
    if (e.fault() != DbFault::duplicate) throw;
    // The second run calls find again, which now sees the other user's row, so it takes the UPDATE
    // branch and saved ends as updated. A second failure goes to the caller.
    dm_.run_transaction(write);
  }
  return saved;
}
