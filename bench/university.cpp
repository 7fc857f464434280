#include "bench/university.h"

#include <QStringList>

#include "datamodule/data_module.h"
#include "datamodule/transaction.h"

namespace {
const QStringList dep_codes{"EP__", "ETH_", "TH__", "TC__", "CBTH"};
constexpr int colleges = 40;

// Multi-row inserts, so that generating on the server backend is not one round
// trip per row (the embedded driver looks parameters up by name, which makes
// long statements slow there: it takes fewer rows per statement).
class RowWriter {
 public:
  RowWriter(DataModule& dm, QString table, QStringList columns)
      : dm_(dm),
        table_(std::move(table)),
        columns_(std::move(columns)),
        batch_(dm.settings().backend == Backend::sqlite ? 10 : 200) {}
  ~RowWriter() = default;

  void add(const QVariantList& row) {
    values_ << row;
    if (++rows_ == batch_) flush();
  }
  void flush() {
    if (rows_ == 0) return;
    QStringList marks(columns_.size(), "?");
    const QString one = "(" + marks.join(", ") + ")";
    QStringList all(rows_, one);
    dm_.execute("INSERT INTO " + table_ + " (" + columns_.join(", ") + ") VALUES " + all.join(", "),
                values_)
        .finish();
    values_.clear();
    rows_ = 0;
  }

 private:
  DataModule& dm_;
  QString table_;
  QStringList columns_;
  int batch_;
  QVariantList values_;
  int rows_ = 0;
};

QString unit_code(int rule_year, int unit) {
  return QString("%1U%2").arg(rule_year).arg(unit, 4, 10, QChar('0'));
}
}  // namespace

BenchScope generate_university(DataModule& dm, int rule_year, const UniversitySize& size) {
  BenchScope scope;
  scope.rule_year = rule_year;
  // Unit 0 is the university, 1..colleges the colleges, the rest departments.
  const int first_department = colleges + 1;
  const int id_base = 9000000 + rule_year * 10000;
  auto unit_dep = [](int unit) { return dep_codes[unit % dep_codes.size()]; };
  scope.dep_id = unit_dep(first_department);
  scope.depyr_code = unit_code(rule_year, first_department);
  scope.caption = QString("系所%1").arg(first_department);

  dm.run_transaction([&](Transaction&) {
    RowWriter units(dm, "academic.tbZT_DEPYEAR",
                    {"depyr_id", "year", "dep_name", "d_type", "dep_level", "aa_flag", "dorder",
                     "parent", "depyr_code", "dep_code", "location"});
    for (int u = 0; u < size.units; ++u) {
      const bool college = u >= 1 && u <= colleges;
      const QString type = u == 0 ? "X" : college ? "C" : "B";
      const int level = u == 0 ? 1 : college ? 2 : 3;
      const int parent = u == 0 ? 0 : college ? id_base : id_base + 1 + (u % colleges);
      const QString name = u == 0    ? "大學"
                           : college ? QString("學院%1").arg(u)
                                     : QString("系所%1").arg(u);
      units.add({id_base + u, rule_year, name, type, level, "Y", u, parent, unit_code(rule_year, u),
                 unit_dep(u), "本部"});
    }
    units.flush();
    if (!size.with_rules) return;

    RowWriter programs(
        dm, "vesk_dbase.rule_program_basic",
        {"rule_year", "dep_id", "depyr_code", "program_id", "program_seq", "program_name",
         "program_must_sele", "program_credit", "general_id", "program_type_id"});
    RowWriter uses(dm, "vesk_dbase.rule_college_use",
                   {"rule_year", "program_id", "class_id", "depyr_code", "program_credit"});
    RowWriter subjects(dm, "vesk_dbase.rule_subject",
                       {"subject_sysno", "rule_year", "dep_id", "depyr_code", "subject_id",
                        "subject_name", "subject_engname", "subject_credit", "subject_eptype"});
    RowWriter lines(dm, "vesk_dbase.rule_program_relation",
                    {"rule_year", "dep_id", "depyr_code", "program_id", "subject_sysno",
                     "subject_must_sele", "subject_seq", "subject_note"});
    RowWriter pres(dm, "vesk_dbase.rule_subject_previous",
                   {"rule_year", "dep_id", "depyr_code", "program_id", "subject_sysno", "pre_type",
                    "pre_subject_sysno"});
    const qlonglong program_base = qlonglong(rule_year) * 10000000 + 9000000;
    const qlonglong sysno_base = qlonglong(rule_year) * 10000000 + 5000000;
    qlonglong next_sysno = sysno_base;
    for (int p = 0; p < size.programs; ++p) {
      // The first three programs belong to the bench scope, the others to
      // departments spread over the university.
      const int unit = p < 3
                           ? first_department
                           : first_department + 1 + (p * 37) % (size.units - first_department - 1);
      const QString dep = unit_dep(unit), depyr = unit_code(rule_year, unit);
      const qlonglong program = program_base + p;
      if (p == 0) scope.big_program = program;
      if (p == 1) scope.small_program = program;
      if (p == 2) scope.tiny_program = program;
      programs.add({rule_year, dep, depyr, program, p + 1, QString("課程%1").arg(p),
                    p % 3 ? "選" : "必", 20.0, "G", "T"});
      // A fifth of the programs is also used by a class of another unit.
      if (p % 5 == 0) {
        const int user = first_department + 2 + (p * 53) % (size.units - first_department - 2);
        uses.add({rule_year, program, unit_dep(user), unit_code(rule_year, user), 10.0});
      }
      const int count = p == 0   ? size.big_program
                        : p == 1 ? size.small_program
                        : p == 2 ? size.tiny_program
                                 : size.other_lines;
      const qlonglong first = next_sysno;
      for (int j = 0; j < count; ++j) {
        const qlonglong sysno = next_sysno++;
        subjects.add({sysno, rule_year, dep, depyr, j % 2 ? QString("C%1").arg(sysno) : QString(),
                      QString("科目%1").arg(sysno - sysno_base),
                      QString("Subject %1").arg(sysno - sysno_base), j % 4 ? 2.0 : 3.0,
                      "教育基礎課程"});
        lines.add(
            {rule_year, dep, depyr, program, sysno, j % 3 ? "選" : "必", 10 * (j + 1), QString()});
        for (int k = 1; k <= size.prerequisites && k < count; ++k) {
          const qlonglong pre = first + (j + count - k) % count;
          pres.add({rule_year, dep, depyr, program, sysno, k <= 2 ? "*" : "#", pre});
        }
      }
    }
    for (RowWriter* w : {&programs, &uses, &subjects, &lines, &pres}) w->flush();
  });
  return scope;
}
