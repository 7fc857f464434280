#pragma once

#include <QString>
#include <optional>

#include "datamodule/scope.h"

class DataModule;

// The rule header of a scope: the least credits and the memo.
struct RuleHeader {
  QString ep_must_credit;
  QString ep_sele_credit;
  QString graduate_credit;
  QString rule_memo;
};

class RuleHeaderStore {
 public:
  explicit RuleHeaderStore(DataModule& dm) : dm_(dm) {}

  std::optional<RuleHeader> find(const Scope& scope);
  struct Credits {
    double must, sele, graduate;
  };
  enum class Saved { updated, inserted };
  // Updates the scope's header, or inserts it when the scope has none.
  Saved save(const Scope& scope, const Credits& credits, const QString& memo);

 private:
  DataModule& dm_;
};
