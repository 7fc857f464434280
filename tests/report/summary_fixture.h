#pragma once

#include <QString>
#include <QStringList>

#include "datamodule/scope.h"
#include "report/engine/prepared_report.h"
#include "report/rule_summary_store.h"
#include "support/test_database.h"

// A rule of year 97 built row by row in a fresh database of the backend under
// test, and the rule summary prepared from it.
struct SummaryFixture {
  SummaryFixture();

  void header(double must, double sele, double graduate, const QString& memo);
  void program(qint64 id, int seq, const QString& name, const QString& must_sele = "必");
  // A subject with its line in the program.
  void line(qint64 program_id, qint64 sysno, const QString& name, double credit = 2,
            const QString& code = {}, const QString& note = {}, int seq = 0);
  // `count` lines 科目0, 科目1 … with codes EP0, EP1 …, numbered from `first_sysno`,
  // alternately in the two programs; two statements whatever the count.
  void many_lines(qint64 even_program, qint64 odd_program, qint64 first_sysno, int count);
  void group(qint64 id, qint64 program_id, int n, int m, double least,
             const QList<qint64>& members);
  void prerequisite(qint64 program_id, qint64 sysno, const QString& type, qint64 pre_sysno);

  RuleSummary load(const QString& class_text = "中等學校教育學程", const QString& memo = "memo");
  report::PreparedReport prepare(const QString& class_text = "中等學校教育學程",
                                 const QString& memo = "memo");

  TestDatabase db;
  Scope scope{"97", "EP__", "97EP01"};
};

// The items of the report in print order as "name:text", without the page
// footers; `only` keeps the named objects alone.
QStringList printed(const report::PreparedReport& r, const QStringList& only = {});
// The text of a named object on a page; a null string when it is not there.
QString text_on(const report::PreparedReport& r, int page, const QString& name);
