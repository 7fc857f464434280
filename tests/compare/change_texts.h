#pragma once

#include <QStringList>

#include "compare/rule_comparison.h"

// One text per change: what, how, the subject and the fields that changed,
// e.g. "line changed 教育概論 subject_credit:2>3".
inline QStringList change_texts(const compare::RuleComparison& c) {
  static const char* items[] = {"header", "program", "line", "group"};
  static const char* kinds[] = {"added", "removed", "changed"};
  QStringList out;
  for (const compare::Change& ch : c.changes) {
    QString t = QString("%1 %2").arg(items[int(ch.item)], kinds[int(ch.kind)]);
    if (!ch.subject.isEmpty()) t += " " + ch.subject;
    for (const compare::FieldChange& f : ch.fields)
      t += " " + f.field + ":" + f.before + ">" + f.after;
    out << t;
  }
  return out;
}
