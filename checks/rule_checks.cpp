/*
 * Checks one scope's course rule for contradictions and returns them as findings, each with a page
 * and row to open. check_rule() builds a Checker over plain RuleCheckData values, whose
 * constructor indexes names and lines; run() then walks the rule step by step, and the steps
 * append to one shared list through add(). A problem does not stop the run, so one call can report
 * many. Nothing here reads the database: the result follows from the data passed in.
 */
#include "checks/rule_checks.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>

#include "datamodule/dataset.h"
#include "datamodule/trim_spaces.h"
#include "schema/schema_names.h"

namespace {

using Page = CheckTarget::Page;
using Severity = Finding::Severity;
using Data = RuleCheckData;

// Credits are decimals (1.5): sums are compared within a tolerance and shown
// to two decimals.
constexpr double epsilon = 1e-6;
// 12.345678 becomes 1234.5678, then 1235, then 12.35, so the binary noise of summed decimals stays
// out of the messages.
QString credits(double value) {
  return number_text(std::round(value * 100) / 100);
}

QString quoted(const QString& name) {
  return QStringLiteral("「") + name + QStringLiteral("」");
}

// Serves one run over one rule. It keeps a reference to the rule and pointers to its rows, so the
// RuleCheckData must outlive it and stay unchanged meanwhile; run() appends to out_ without
// clearing it.
class Checker {
 public:
  explicit Checker(const Data& rule) : rule_(rule) {
    for (const Data::Program& p : rule.programs) program_names_.insert(p.program_id, p.name);
    for (const Data::Line& l : rule.lines) {
      // Keyed by program and subject, since a subject may stand in several programs. If one
      // program lists it twice, the later line wins here and groups() takes its credit from that
      // line.
      line_of_[l.program_id + ':' + l.subject_sysno] = &l;
      if (l.subject_exists) subject_names_.insert(l.subject_sysno, l.subject_name);
    }
    for (const Data::Prerequisite& p : rule.prerequisites)
      if (p.pre_subject_exists) subject_names_.insert(p.pre_subject_sysno, p.pre_subject_name);
    // Member names just fill the gaps left by lines and prerequisites. Empty ones are left out, so
    // subject_label() falls back to the system number.
    for (const Data::Group& g : rule.groups)
      for (const Data::Member& m : g.members)
        if (!m.subject_name.isEmpty() && !subject_names_.contains(m.subject_sysno))
          subject_names_.insert(m.subject_sysno, m.subject_name);
  }

  // No step reads what another reported, so reordering the calls changes just the order of the
  // findings.
  QList<Finding> run() {
    header_and_credits();
    programs_and_lines();
    prerequisites();
    cycles();
    groups();
    return out_;
  }

 private:
  void add(Severity severity, const char* check, const QString& message, CheckTarget target) {
    out_.push_back({severity, QString::fromLatin1(check), message, std::move(target)});
  }

  // An id missing from the rule's programs is shown as a bare code; a known program without a name
  // shows its id in the quotes.
  QString program_label(const QString& program_id) const {
    const auto it = program_names_.constFind(program_id);
    if (it == program_names_.constEnd()) return QStringLiteral("學程（代碼 %1）").arg(program_id);
    return QStringLiteral("學程") + quoted(it->isEmpty() ? program_id : *it);
  }
  QString subject_label(const QString& sysno) const {
    const QString name = subject_names_.value(sysno);
    return name.isEmpty() ? QStringLiteral("系統碼 %1 的科目").arg(sysno)
                          : quoted(name) + QStringLiteral("（系統碼 %1）").arg(sysno);
  }

  void header_and_credits() {
    // Without a header there are no figures to compare with, so the credit checks are left out.
    if (!rule_.header) {
      add(Severity::error, "header.missing",
          QStringLiteral("尚未設定課規基本資料：請在『基本資料維護』填寫專業必修、專業選修與"
                         "最低畢業學分數"),
          {Page::header, {}, {}});
      return;
    }
    const Data::Header& h = *rule_.header;
    // The sums run across programs; a line whose type is neither code counts in neither sum.
    double must = 0, sele = 0;
    for (const Data::Line& l : rule_.lines) {
      if (l.must_sele == QString::fromUtf8(codes::must)) must += l.credit;
      if (l.must_sele == QString::fromUtf8(codes::select)) sele += l.credit;
    }
    // Must match in both directions: with 30 in the header, lines of 28.5 and 1.5 pass, while a
    // sum of 29 or 31 is an error.
    if (std::abs(must - h.must) > epsilon)
      add(Severity::error, "credits.must",
          QStringLiteral("專業必修 %1 學分，但必修科目合計 %2 學分")
              .arg(credits(h.must), credits(must)),
          {Page::header, {}, {}});
    // Every elective line may be taken, so their sum is the most a student can reach.
    if (sele + epsilon < h.sele)
      add(Severity::error, "credits.sele",
          QStringLiteral("專業選修 %1 學分無法達成：選修科目合計只有 %2 學分")
              .arg(credits(h.sele), credits(sele)),
          {Page::header, {}, {}});
    // Groups whose program is not in the rule are left out, as groups() reports them separately.
    double groups_least = 0;
    for (const Data::Group& g : rule_.groups)
      if (program_names_.contains(g.program_id)) groups_least += g.least_credit;
    if (groups_least > h.sele + epsilon)
      add(Severity::warning, "credits.groups",
          QStringLiteral("科目N選M至少需修習合計 %1 學分，多於專業選修 %2 學分")
              .arg(credits(groups_least), credits(h.sele)),
          {Page::header, {}, {}});
    // With 60 required and 30 elective credits the parts make 90: a graduation minimum of 88 is an
    // error, 100 a warning, and 90 gives nothing.
    const double parts = h.must + h.sele;
    if (h.graduate + epsilon < parts)
      add(Severity::error, "credits.graduate",
          QStringLiteral("最低畢業學分數 %1 學分少於專業必修與專業選修合計 %2 學分")
              .arg(credits(h.graduate), credits(parts)),
          {Page::header, {}, {}});
    else if (h.graduate > parts + epsilon)
      add(Severity::warning, "credits.graduate",
          QStringLiteral("最低畢業學分數 %1 學分多於專業必修與專業選修合計 %2 學分")
              .arg(credits(h.graduate), credits(parts)),
          {Page::header, {}, {}});
  }

  void programs_and_lines() {
    QSet<QString> with_lines;
    for (const Data::Line& l : rule_.lines) with_lines.insert(l.program_id);
    for (const Data::Program& p : rule_.programs)
      if (!with_lines.contains(p.program_id))
        add(Severity::warning, "program.empty",
            program_label(p.program_id) + QStringLiteral("尚無任何科目"),
            {Page::lines, p.program_id, {}});

    // The same subject twice in a program: the same system number, the same
    // course code, or the same name (subjects made twice under one name).
    QHash<QString, const Data::Line*> seen;
    for (const Data::Line& l : rule_.lines) {
      const CheckTarget target{Page::lines, l.program_id, l.rel_ident};
      // The continue keeps such a line out of the duplicate search, both as the line tested and as
      // an earlier match.
      if (!l.subject_exists) {
        add(Severity::error, "line.subject_missing",
            program_label(l.program_id) +
                QStringLiteral("有一筆科目（系統碼 %1）的科目資料已不存在").arg(l.subject_sysno),
            target);
        continue;
      }
      const Data::Line* earlier = nullptr;
      // The prefixes keep a name from matching a course code spelled the same. Blank values give
      // no key, or subjects without a code would count as duplicates of one another.
      QStringList keys{"s:" + l.subject_sysno};
      if (!trim_spaces(l.subject_name).isEmpty()) keys << "n:" + trim_spaces(l.subject_name);
      if (!trim_spaces(l.subject_id).isEmpty()) keys << "c:" + trim_spaces(l.subject_id);
      for (const QString& key : keys) {
        const QString k = l.program_id + '|' + key;
        // The first key that hits decides the earlier line, but the loop goes on so that the other
        // keys are stored too. Say line A has number 7, name X, code C1 and line B has 9, X, C2: B
        // matches A by name and still stores C2, so a later line with code C2 is reported against
        // B.
        if (!earlier) earlier = seen.value(k);
        if (!seen.contains(k)) seen.insert(k, &l);
      }
      if (earlier)
        add(Severity::error, "line.duplicate",
            program_label(l.program_id) + QStringLiteral("重複列出同一科目：") +
                quoted(l.subject_name) + QStringLiteral("（系統碼 %1）與").arg(l.subject_sysno) +
                quoted(earlier->subject_name) +
                QStringLiteral("（系統碼 %1）").arg(earlier->subject_sysno),
            target);
    }
  }

  static QString kind_text(const Data::Prerequisite& p) {
    return p.pre_type == QString::fromUtf8(codes::prerequisite) ? QStringLiteral("先修科目")
                                                                : QStringLiteral("背景科目");
  }

  void prerequisites() {
    for (const Data::Prerequisite& p : rule_.prerequisites) {
      // An orphaned row has no line to select, so the target names just the program, and the tests
      // below are skipped.
      if (p.line_rel_ident.isEmpty()) {
        add(Severity::error, "pre.line_missing",
            program_label(p.program_id) +
                QStringLiteral("已沒有系統碼 %1 的科目，但仍留有它的%2資料")
                    .arg(p.subject_sysno, kind_text(p)),
            {Page::lines, p.program_id, {}});
        continue;
      }
      const CheckTarget target{Page::prerequisites, p.program_id, p.line_rel_ident};
      const QString owner =
          program_label(p.program_id) + QStringLiteral("的") + subject_label(p.subject_sysno);
      // The branches exclude one another, so a row gives at most one finding here.
      if (p.pre_subject_sysno == p.subject_sysno) {
        add(Severity::error, "pre.self", owner + QStringLiteral("以自己為") + kind_text(p), target);
      } else if (!p.pre_subject_exists) {
        add(Severity::error, "pre.unknown",
            owner + QStringLiteral("，其%1（系統碼 %2）已不存在")
                        .arg(kind_text(p), p.pre_subject_sysno),
            target);
      } else if (!p.pre_subject_is_line) {
        add(Severity::error, "pre.not_a_line",
            owner + QStringLiteral("，其") + kind_text(p) + quoted(p.pre_subject_name) +
                QStringLiteral("（系統碼 %1）不是 %2 學年度任何學程的科目")
                    .arg(p.pre_subject_sysno, rule_.scope.rule_year),
            target);
      }
    }
  }

  // Prerequisite subjects ("*") that, followed from subject to required
  // subject, come back to where they started: nobody could ever take them.
  // Each strongly connected set of subjects is one finding.
  void cycles() {
    // An edge runs from a subject to one it requires. Program ids are left out, so a cycle may
    // pass through several programs of the scope.
    QHash<QString, QStringList> edges;
    QHash<QString, const Data::Prerequisite*> first_row;
    // Keeps the order of first appearance, because QHash iteration order is not stable and would
    // let the findings change places between runs.
    QStringList nodes;
    for (const Data::Prerequisite& p : rule_.prerequisites) {
      // Rows without a line and self-references already have their own finding from
      // prerequisites().
      if (p.pre_type != QString::fromUtf8(codes::prerequisite) || p.line_rel_ident.isEmpty() ||
          p.pre_subject_sysno == p.subject_sysno)
        continue;
      for (const QString& n : {p.subject_sysno, p.pre_subject_sysno})
        if (!edges.contains(n)) {
          edges.insert(n, {});
          nodes << n;
        }
      edges[p.subject_sysno] << p.pre_subject_sysno;
      if (!first_row.contains(p.subject_sysno)) first_row.insert(p.subject_sysno, &p);
    }
    // Tarjan's algorithm; a chain of prerequisites is never deep enough for
    // the recursion to matter.
    QHash<QString, int> index, low;
    QSet<QString> on_stack;
    QStringList stack;
    int next = 0;
    std::function<void(const QString&)> visit = [&](const QString& v) {
      // If A requires B, B requires C and C requires A, the indexes are 0, 1 and 2. C finds A on
      // the stack and gets low 0, which passes back through B to A.
      index[v] = low[v] = next++;
      stack << v;
      on_stack.insert(v);
      for (const QString& w : edges.value(v)) {
        if (!index.contains(w)) {
          visit(w);
          low[v] = std::min(low[v], low[w]);
        } else if (on_stack.contains(w)) {
          // A subject no longer on the stack belongs to a finished set; letting it lower v could
          // run two separate sets together.
          low[v] = std::min(low[v], index[w]);
        }
      }
      // The root of a set keeps low equal to index; the others wait on the stack until the root
      // takes them off.
      if (low[v] != index[v]) return;
      QStringList set;
      QString w;
      // Prepending restores the visiting order, so the root comes first and report_cycle() starts
      // from it.
      do {
        w = stack.takeLast();
        on_stack.remove(w);
        set.prepend(w);
      } while (w != v);
      // A set of one lies on no cycle, as self-references never became edges.
      if (set.size() < 2) return;
      report_cycle(set, edges, first_row);
    };
    for (const QString& n : nodes)
      if (!index.contains(n)) visit(n);
  }

  // The set is strongly connected and has at least two subjects, so a way back to the first one
  // exists. The message names that loop alone and may leave out other subjects of the set.
  void report_cycle(const QStringList& set, const QHash<QString, QStringList>& edges,
                    const QHash<QString, const Data::Prerequisite*>& first_row) {
    // The shortest way round the set from its first subject back to it.
    const QSet<QString> members(set.begin(), set.end());
    const QString start = set.first();
    QHash<QString, QString> came_from;
    QStringList queue{start};
    QString last;  // the subject whose prerequisite is the start again
    // Breadth-first, with the queue growing while it is read. If A requires B and C, B requires C,
    // and C requires A, the queue becomes A, B, C with C reached from A; C leads back to A, so the
    // loop shown is A, C, A.
    for (qsizetype i = 0; i < queue.size() && last.isEmpty(); ++i) {
      for (const QString& w : edges.value(queue.at(i))) {
        if (w == start) {
          last = queue.at(i);
          break;
        }
        if (members.contains(w) && !came_from.contains(w)) {
          came_from.insert(w, queue.at(i));
          queue << w;
        }
      }
    }
    QStringList path;
    for (QString at = last; at != start; at = came_from.value(at)) path.prepend(at);
    path.prepend(start);
    QStringList names;
    for (const QString& s : path) names << subject_label(s);
    names << subject_label(start);
    // Not null: the start has an edge, and adding an edge also gives its subject a first_row
    // entry.
    const Data::Prerequisite* row = first_row.value(start);
    add(Severity::error, "pre.cycle",
        QStringLiteral("先修科目形成循環：") + names.join(QStringLiteral(" → ")),
        {Page::prerequisites, row->program_id, row->line_rel_ident});
  }

  void groups() {
    for (const Data::Group& g : rule_.groups) {
      const CheckTarget target{Page::groups, g.program_id, g.group_id};
      const QString label =
          program_label(g.program_id) +
          QStringLiteral("的科目%1選%2（系統碼 %3）").arg(g.n).arg(g.m).arg(g.group_id);
      if (!program_names_.contains(g.program_id)) {
        add(Severity::error, "group.program_missing", label + QStringLiteral("：所屬學程已不存在"),
            target);
        continue;
      }
      if (g.n != g.members.size())
        add(Severity::error, "group.n",
            label + QStringLiteral("：科目N為 %1，但有 %2 個科目").arg(g.n).arg(g.members.size()),
            target);
      // M is compared with the stored N, not with the number of members, which group.n covers.
      if (g.m < 1)
        add(Severity::error, "group.m", label + QStringLiteral("：選M須至少為 1"), target);
      else if (g.m > g.n)
        add(Severity::error, "group.m",
            label + QStringLiteral("：選M（%1）大於科目N（%2）").arg(g.m).arg(g.n), target);
      else if (g.m == g.n)
        add(Severity::warning, "group.m",
            label + QStringLiteral("：選M等於科目N，等於每一科都要修"), target);

      // Members without a line in the program, or whose subject row is gone, add no credit, so
      // this list may be shorter than the members.
      QList<double> member_credits;
      for (const Data::Member& member : g.members) {
        const Data::Line* line = line_of_.value(g.program_id + ':' + member.subject_sysno);
        if (!line) {
          add(Severity::error, "group.member",
              label + QStringLiteral("：") + subject_label(member.subject_sysno) +
                  QStringLiteral("不是此學程的科目"),
              target);
          continue;
        }
        if (line->subject_exists) member_credits << line->credit;
      }
      if (g.m < 1 || member_credits.isEmpty()) continue;
      std::sort(member_credits.begin(), member_credits.end());
      // Capped so the indexing below stays inside the list. When fewer than M credits are known,
      // the warning about a low minimum is also held back, since least would be incomplete.
      const qsizetype take = std::min<qsizetype>(g.m, member_credits.size());
      double most = 0, least = 0;
      // With sorted credits 2, 3, 4 and M = 2, most is 4 + 3 = 7 and least is 2 + 3 = 5: a
      // required minimum of 8 is an error, 4 a warning, and 5 to 7 pass.
      for (qsizetype i = 0; i < take; ++i) {
        most += member_credits.at(member_credits.size() - 1 - i);
        least += member_credits.at(i);
      }
      if (g.least_credit > most + epsilon)
        add(Severity::error, "group.credit",
            label + QStringLiteral("：至少需修習 %1 學分，但選 %2 科最多只有 %3 學分")
                        .arg(credits(g.least_credit))
                        .arg(take)
                        .arg(credits(most)),
            target);
      else if (take == g.m && g.least_credit + epsilon < least)
        add(Severity::warning, "group.credit",
            label + QStringLiteral("：至少需修習 %1 學分，低於任選 %2 科就有的 %3 學分")
                        .arg(credits(g.least_credit))
                        .arg(g.m)
                        .arg(credits(least)),
            target);
    }
  }

  const Data& rule_;
  QHash<QString, QString> program_names_;
  QHash<QString, QString> subject_names_;
  QHash<QString, const Data::Line*> line_of_;
  QList<Finding> out_;
};

}  // namespace

QList<Finding> check_rule(const RuleCheckData& rule) {
  return Checker(rule).run();
}

int error_count(const QList<Finding>& findings) {
  return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                        [](const Finding& f) { return f.is_error(); }));
}

// Counts whatever is not an error, so a third severity would be included here.
int warning_count(const QList<Finding>& findings) {
  return static_cast<int>(findings.size()) - error_count(findings);
}

QString severity_text(Finding::Severity severity) {
  return severity == Finding::Severity::error ? QStringLiteral("錯誤") : QStringLiteral("警告");
}
