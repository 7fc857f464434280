/*
 * Pairs the rows of two rule snapshots, turns their differences into printable change rows and can
 * write the result as JSON. Comparer drives the work: header fields first, then the programs in
 * merged order, and within each program its lines before its groups, because groups need the
 * subject pairs that the lines step returns. Programs, lines and groups share pair_rows to find
 * partners and merged_order to decide where removed rows appear. All changes collect in one
 * result, while added and removed lines are also remembered aside, so that a last step can
 * recognise those that went from one program to another.
 */
#include "compare/rule_comparison.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <functional>

namespace compare {
namespace {

// Keys of one pairing pass: an empty key pairs nothing.
struct KeyPass {
  // Each takes a row index of its own side. The two may read different fields: a copy pass
  // compares the earlier row's id with the later row's copied_from.
  std::function<QString(int)> before, after;
};

// Pairs later rows with earlier ones, pass after pass; within a pass each
// later row in order takes the first earlier row of its key not taken yet.
// The result holds, per later row, its earlier row or -1.
std::vector<int> pair_rows(int n_before, int n_after, const std::vector<KeyPass>& passes) {
  // The order of the passes is their priority. A row paired in one pass is out of reach of the
  // following ones, so an equal name cannot override a copied_from link.
  std::vector<int> match(n_after, -1);
  std::vector<bool> taken(n_before, false);
  for (const KeyPass& pass : passes) {
    QHash<QString, std::vector<int>> free;
    // Filled from the last row to the first, so that back() is the earliest free row and pop_back
    // takes it cheaply. Earlier keys A, A, B against later keys A, B, A, A give 0, 2, 1, -1.
    for (int i = n_before - 1; i >= 0; --i)
      if (!taken[i])
        if (const QString k = pass.before(i); !k.isEmpty()) free[k].push_back(i);
    for (int j = 0; j < n_after; ++j) {
      if (match[j] >= 0) continue;
      const QString k = pass.after(j);
      if (k.isEmpty()) continue;
      auto it = free.find(k);
      // A known key may be used up by later rows before this one; the row then stays open for the
      // next pass.
      if (it == free.end() || it->empty()) continue;
      match[j] = it->back();
      it->pop_back();
      taken[match[j]] = true;
    }
  }
  return match;
}

// Later rows in order, each earlier row that has no pair placed after the
// later row paired with the nearest earlier row before it.
struct Step {
  // -1 marks the missing side: {2, -1} is a removed row, {-1, 2} an added one.
  int before = -1, after = -1;
};

// With four earlier rows and match {2, -1, 0}, earlier row 1 follows row 0, which sits at later
// position 2, and earlier row 3 follows row 2 at later position 0. The steps are {2,0}, {3,-1},
// {-1,1}, {0,2}, {1,-1}.
std::vector<Step> merged_order(int n_before, const std::vector<int>& match) {
  const int n_after = static_cast<int>(match.size());
  std::vector<int> to_after(n_before, -1);
  for (int j = 0; j < n_after; ++j)
    if (match[j] >= 0) to_after[match[j]] = j;
  // Slot j + 1 holds the removed rows printed after later row j; slot 0 holds those with no paired
  // row before them, which come first of all.
  std::vector<std::vector<int>> removed_after(n_after + 1);
  // The later position of the last paired row passed in earlier order. It may jump back when rows
  // were reordered, as a removed row follows its old neighbour to wherever that one now stands.
  int anchor = -1;
  for (int i = 0; i < n_before; ++i) {
    if (to_after[i] >= 0)
      anchor = to_after[i];
    else
      removed_after[anchor + 1].push_back(i);
  }
  std::vector<Step> out;
  for (int i : removed_after[0]) out.push_back({i, -1});
  for (int j = 0; j < n_after; ++j) {
    out.push_back({match[j], j});
    for (int i : removed_after[j + 1]) out.push_back({i, -1});
  }
  return out;
}

// Expands the one-character forms and returns any other value as it is. Comparisons run on the
// expanded text too, so "必" against "必修" is no change.
QString must_text(const QString& m) {
  if (m == QStringLiteral("必")) return QStringLiteral("必修");
  if (m == QStringLiteral("選")) return QStringLiteral("選修");
  return m;
}

// Keeps a field that was empty on one side visible in the table instead of leaving a bare caption.
QString or_none(const QString& v) {
  return v.isEmpty() ? QStringLiteral("（無）") : v;
}

QString program_title(const ProgramRow& p) {
  return "**" + p.name + "（" + must_text(p.must_sele) + "）";
}

QString subject_title(const LineRow& l) {
  return l.code.isEmpty() ? l.name : l.name + "（" + l.code + "）";
}

// Indices count from 0, the printed positions from 1: index 0 reads "第 1 科".
QString position_text(int index) {
  return QStringLiteral("第 %1 科").arg(index + 1);
}

// The whole line, as an added or removed row shows it.
QString line_text(const LineRow& l) {
  // The title and the credit and 必選修 facts are always printed; category, prerequisites and note
  // take part only when filled, so no empty captions appear.
  QStringList parts{subject_title(l)};
  QStringList facts{l.credit + "學分", must_text(l.must_sele)};
  if (!l.eptype.isEmpty()) facts << l.eptype;
  parts << facts.join(QStringLiteral("　"));
  if (!l.prerequisites.isEmpty()) parts << "先修／背景：" + l.prerequisites;
  if (!l.note.isEmpty()) parts << "備註：" + l.note;
  return parts.join('\n');
}

// With n 3, m 2 and a least credit of 4 this reads "科目3選2，至少需修習4學分", followed by the names when
// there are some.
QString group_text(const GroupRow& g, const QStringList& member_names) {
  QString t = "科目" + g.n + "選" + g.m + "，至少需修習" + g.least_credit + "學分";
  return member_names.isEmpty() ? t : t + "：" + member_names.join(QStringLiteral("、"));
}

// The changed fields beneath a row's title, one side of them.
QString with_fields(const QString& title, const std::vector<FieldChange>& fields, bool after,
                    const QSet<QString>& in_title = {}) {
  // Fields listed in `in_title` are skipped because the title already shows their value. They stay
  // in the change's own field list and in its note.
  QStringList parts{title};
  for (const FieldChange& f : fields)
    if (!in_title.contains(f.field))
      parts << f.caption + "：" + or_none(after ? f.after : f.before);
  return parts.join('\n');
}

// Names every changed field, those shown in the title included: a new credit and note give
// "修正學分、備註".
QString changed_note(const std::vector<FieldChange>& fields) {
  QStringList captions;
  for (const FieldChange& f : fields) captions << f.caption;
  return "修正" + captions.join(QStringLiteral("、"));
}

void add_field(std::vector<FieldChange>& out, const char* field, const QString& caption,
               const QString& before, const QString& after) {
  // The only test for a changed value: equal texts leave no entry, so an empty list in the callers
  // means the row is unchanged. A null and an empty QString compare equal.
  if (before != after) out.push_back({QString::fromLatin1(field), caption, before, after});
}

// Positions within their own list of the paired items that left their
// relative order; `match` pairs later items with earlier ones.
QSet<int> moved_items(const std::vector<int>& match) {
  // Added rows have no rank and are left out, so inserting a row never makes its neighbours count
  // as moved. `at` leads back from the shortened list to later positions: match {2, 0, -1, 1}
  // gives ranks {2, 0, 1}, of which 0 and 1 keep their order, so only later position 0 is moved.
  std::vector<int> ranks, at;
  for (int j = 0; j < static_cast<int>(match.size()); ++j)
    if (match[j] >= 0) {
      ranks.push_back(match[j]);
      at.push_back(j);
    }
  const std::vector<bool> kept = kept_in_order(ranks);
  QSet<int> moved;
  for (size_t k = 0; k < kept.size(); ++k)
    if (!kept[k]) moved.insert(at[k]);
  return moved;
}

class Comparer {
 public:
  // Both snapshots are kept by reference and must outlive the comparer, which also stores pointers
  // to their line rows.
  Comparer(const RuleSnapshot& b, const RuleSnapshot& a) : b_(b), a_(a) {}

  RuleComparison run() {
    out_.before = b_.scope;
    out_.after = a_.scope;
    out_.before_unit = b_.unit_name;
    out_.after_unit = a_.unit_name;
    header();
    const int nb = static_cast<int>(b_.programs.size()), na = static_cast<int>(a_.programs.size());
    // Three passes: the id a later program was copied from, then the same id, then the trimmed
    // name. An empty copied_from pairs nothing and leaves the row to the next two.
    const std::vector<int> match =
        pair_rows(nb, na,
                  {{[&](int i) { return b_.programs[i].program_id; },
                    [&](int j) { return a_.programs[j].copied_from; }},
                   {[&](int i) { return b_.programs[i].program_id; },
                    [&](int j) { return a_.programs[j].program_id; }},
                   {[&](int i) { return b_.programs[i].name.trimmed(); },
                    [&](int j) { return a_.programs[j].name.trimmed(); }}});
    // Worked out over all programs at once, since whether one has moved depends on the order of
    // the others.
    const QSet<int> moved = moved_items(match);
    for (const Step& s : merged_order(nb, match))
      program(s.before >= 0 ? &b_.programs[s.before] : nullptr,
              s.after >= 0 ? &a_.programs[s.after] : nullptr, s.before, s.after,
              s.after >= 0 && moved.contains(s.after));
    // Has to wait until every program has been handled: a line may leave the first program and
    // turn up in the last.
    moves();
    // out_ is a member, so it would be copied without the move. It is spent afterwards, which
    // makes run() good for one call per comparer.
    return std::move(out_);
  }

 private:
  // A line removed from one program and added to another is a move: the
  // same pairing as within a program, over the lines left without a pair.
  void moves() {
    // The lists hold pairs of change index and row; these two reach through to the row for the key
    // functions.
    const auto R = [&](int i) -> const LineRow& { return *removed_[i].second; };
    const auto A = [&](int j) -> const LineRow& { return *added_[j].second; };
    // Two lines left over in the same program pair share no key in these passes, or they would
    // have been paired there. A match found here therefore joins lines of different program pairs.
    const std::vector<int> match = pair_rows(
        static_cast<int>(removed_.size()), static_cast<int>(added_.size()),
        {{[&](int i) { return R(i).subject_sysno; }, [&](int j) { return A(j).copied_from; }},
         {[&](int i) { return R(i).subject_sysno; }, [&](int j) { return A(j).subject_sysno; }},
         {[&](int i) { return R(i).code.trimmed(); }, [&](int j) { return A(j).code.trimmed(); }},
         {[&](int i) { return R(i).name.trimmed(); }, [&](int j) { return A(j).name.trimmed(); }}});
    for (size_t j = 0; j < match.size(); ++j) {
      if (match[j] < 0) continue;
      // The stored indices still hold because changes are only appended, and nothing is appended
      // while these references are in use.
      Change& to = out_.changes[added_[j].first];
      Change& from = out_.changes[removed_[match[j]].first];
      // Only the notes are replaced. Both rows keep their kinds, added and removed, and stay under
      // their own programs, each naming the other's.
      to.note = "由「" + from.program_before + "」移入";
      from.note = "移至「" + to.program_after + "」";
    }
  }

  void header() {
    // A side without a header counts as having empty values, so a header that exists on one side
    // only yields a change for each of its filled fields.
    const auto value = [](const RuleSnapshot& s, const QString& v) {
      return s.has_header ? v : QString();
    };
    struct Field {
      const char* field;
      QString caption, prefix;
      QString RuleSnapshot::*member;
    };
    const Field fields[] = {
        {"graduate_credit", "最低畢業學分數", "最低畢業學分數 ", &RuleSnapshot::graduate_credit},
        {"ep_must_credit", "專業必修學分數", "專業必修 ", &RuleSnapshot::ep_must_credit},
        {"ep_sele_credit", "專業選修學分數", "專業選修 ", &RuleSnapshot::ep_sele_credit},
        {"rule_memo", "重要相關事項", "", &RuleSnapshot::rule_memo}};
    bool any = false;
    for (const Field& f : fields) {
      const QString before = value(b_, b_.*f.member), after = value(a_, a_.*f.member);
      if (before == after) continue;
      any = true;
      Change c;
      c.item = Change::Item::header;
      c.section = QStringLiteral("課規基本定義");
      // Unlike programs and lines, which gather their changes in one row, each header field gets a
      // row of its own with a single entry here.
      c.fields.push_back({QString::fromLatin1(f.field), f.caption, before, after});
      // The memo is the one field without a prefix; it is printed as plain text, while the credits
      // get prefix and unit: "128" becomes "最低畢業學分數 128 學分".
      const bool memo = f.prefix.isEmpty();
      const auto shown = [&](const QString& v) {
        if (memo) return v;
        return f.prefix + (v.isEmpty() ? QStringLiteral("（未設定）") : v + " 學分");
      };
      c.before = shown(before);
      c.after = shown(after);
      c.note = "修正" + f.caption;
      out_.changes.push_back(std::move(c));
    }
    out_.unchanged.header = !any;
  }

  // Indices of a program's lines in a snapshot, in line order.
  static std::vector<int> lines_of(const RuleSnapshot& s, const ProgramRow* p) {
    // A missing program has no lines, so wholly added or removed programs go through the same code
    // as paired ones. The indices point into the snapshot's full list.
    std::vector<int> out;
    if (!p) return out;
    for (int i = 0; i < static_cast<int>(s.lines.size()); ++i)
      if (s.lines[i].program_id == p->program_id) out.push_back(i);
    return out;
  }

  static std::vector<int> groups_of(const RuleSnapshot& s, const ProgramRow* p) {
    std::vector<int> out;
    if (!p) return out;
    for (int i = 0; i < static_cast<int>(s.groups.size()); ++i)
      if (s.groups[i].program_id == p->program_id) out.push_back(i);
    return out;
  }

  Change base(Change::Item item, Change::Kind kind, const ProgramRow* pb,
              const ProgramRow* pa) const {
    Change c;
    c.item = item;
    c.kind = kind;
    // At least one of the two programs must be given. The later one names the section when both
    // exist, so changes to a renamed program are printed under its new name.
    c.section = program_title(pa ? *pa : *pb);
    if (pb) c.program_before = pb->name;
    if (pa) c.program_after = pa->name;
    return c;
  }

  void program(const ProgramRow* pb, const ProgramRow* pa, int ib, int ia, bool moved) {
    if (pb && pa) {
      // Filled in a fixed order, which is also the order of the notes and of the lines in the
      // table.
      std::vector<FieldChange> f;
      add_field(f, "program_name", "課程課群名稱", pb->name, pa->name);
      add_field(f, "program_must_sele", "必選修", must_text(pb->must_sele),
                must_text(pa->must_sele));
      add_field(f, "program_note", "備註", pb->note, pa->note);
      if (moved)
        f.push_back({"order", "順序", QStringLiteral("第 %1 個").arg(ib + 1),
                     QStringLiteral("第 %1 個").arg(ia + 1)});
      if (f.empty()) {
        ++out_.unchanged.programs;
      } else {
        Change c = base(Change::Item::program, Change::Kind::changed, pb, pa);
        // program_title prints both of these, so beneath it only the note and the order get lines
        // of their own.
        const QSet<QString> in_title{"program_name", "program_must_sele"};
        c.before = with_fields(program_title(*pb), f, false, in_title);
        c.after = with_fields(program_title(*pa), f, true, in_title);
        // One phrase per changed field, joined by "；": a rename together with a change from 必修 to
        // 選修 reads "課程課群更名；由必修改為選修".
        QStringList notes;
        for (const FieldChange& x : f) {
          if (x.field == QLatin1String("program_name"))
            notes << QStringLiteral("課程課群更名");
          else if (x.field == QLatin1String("program_must_sele"))
            notes << "由" + x.before + "改為" + x.after;
          else if (x.field == QLatin1String("order"))
            notes << QStringLiteral("調整順序");
          else
            notes << "修正" + x.caption;
        }
        c.note = notes.join(QStringLiteral("；"));
        c.fields = std::move(f);
        out_.changes.push_back(std::move(c));
      }
    } else {
      const ProgramRow& p = pa ? *pa : *pb;
      Change c =
          base(Change::Item::program, pa ? Change::Kind::added : Change::Kind::removed, pb, pa);
      QString text = program_title(p);
      if (!p.note.isEmpty()) text += "\n備註：" + p.note;
      (pa ? c.after : c.before) = text;
      c.note = pa ? QStringLiteral("新增課程課群") : QStringLiteral("刪除課程課群");
      out_.changes.push_back(std::move(c));
    }
    // Runs for unchanged, added and removed programs as well, and after the program's own row, so
    // that its lines follow it in print order. The groups come last because they compare members
    // through these pairs.
    const QHash<QString, QString> member_pairs = lines(pb, pa);
    groups(pb, pa, member_pairs);
  }

  // The lines of a program pair (either side may be missing); returns the
  // later subject system numbers paired with the earlier ones.
  QHash<QString, QString> lines(const ProgramRow* pb, const ProgramRow* pa) {
    const std::vector<int> lb = lines_of(b_, pb), la = lines_of(a_, pa);
    // The reference return types matter: the address of a row is stored further down and must be
    // that of the snapshot's row, not of a temporary copy.
    const auto B = [&](int i) -> const LineRow& { return b_.lines[lb[i]]; };
    const auto A = [&](int j) -> const LineRow& { return a_.lines[la[j]]; };
    const std::vector<int> match = pair_rows(
        static_cast<int>(lb.size()), static_cast<int>(la.size()),
        {{[&](int i) { return B(i).subject_sysno; }, [&](int j) { return A(j).copied_from; }},
         {[&](int i) { return B(i).subject_sysno; }, [&](int j) { return A(j).subject_sysno; }},
         {[&](int i) { return B(i).code.trimmed(); }, [&](int j) { return A(j).code.trimmed(); }},
         {[&](int i) { return B(i).name.trimmed(); }, [&](int j) { return A(j).name.trimmed(); }}});
    const QSet<int> moved = moved_items(match);
    QHash<QString, QString> pairs;
    for (const Step& s : merged_order(static_cast<int>(lb.size()), match)) {
      if (s.before >= 0 && s.after >= 0) {
        const LineRow &b = B(s.before), &a = A(s.after);
        // Recorded before the check for changes, as the groups need the pairs of unchanged lines
        // too. The key is the later number, the value the earlier one.
        pairs.insert(a.subject_sysno, b.subject_sysno);
        std::vector<FieldChange> f;
        add_field(f, "subject_name", "科目名稱", b.name, a.name);
        add_field(f, "subject_id", "科目代碼", b.code, a.code);
        add_field(f, "subject_credit", "學分", b.credit, a.credit);
        add_field(f, "subject_must_sele", "必選修", must_text(b.must_sele), must_text(a.must_sele));
        add_field(f, "subject_eptype", "科目類別", b.eptype, a.eptype);
        add_field(f, "subject_engname", "英文名稱", b.engname, a.engname);
        add_field(f, "prerequisites", "先修／背景科目", b.prerequisites, a.prerequisites);
        add_field(f, "subject_note", "備註", b.note, a.note);
        if (moved.contains(s.after))
          f.push_back({"order", "順序", position_text(s.before), position_text(s.after)});
        if (f.empty()) {
          ++out_.unchanged.lines;
          continue;
        }
        Change c = base(Change::Item::line, Change::Kind::changed, pb, pa);
        c.subject = a.name;
        // subject_title shows name and code, so a change in either is read from the title itself.
        const QSet<QString> in_title{"subject_name", "subject_id"};
        c.before = with_fields(subject_title(b), f, false, in_title);
        c.after = with_fields(subject_title(a), f, true, in_title);
        c.note = changed_note(f);
        c.fields = std::move(f);
        out_.changes.push_back(std::move(c));
      } else {
        const bool added = s.after >= 0;
        const LineRow& l = added ? A(s.after) : B(s.before);
        Change c =
            base(Change::Item::line, added ? Change::Kind::added : Change::Kind::removed, pb, pa);
        c.subject = l.name;
        (added ? c.after : c.before) = line_text(l);
        // The entry that follows stores the current size of the change list, which is the index
        // this row gets when it is appended right after. An index survives the growth of the
        // vector where a pointer to the change would not.
        c.note = added ? QStringLiteral("新增科目") : QStringLiteral("刪除科目");
        (added ? added_ : removed_).emplace_back(out_.changes.size(), &l);
        out_.changes.push_back(std::move(c));
      }
    }
    return pairs;
  }

  static QStringList member_names(const RuleSnapshot& s, const GroupRow& g) {
    // Names are looked up among the lines of the group's own program; a member without a line
    // there is shown by its number.
    QHash<QString, QString> names;
    for (const LineRow& l : s.lines)
      if (l.program_id == g.program_id) names.insert(l.subject_sysno, l.name);
    QStringList out;
    for (const QString& m : g.members) out << names.value(m, m);
    return out;
  }

  void groups(const ProgramRow* pb, const ProgramRow* pa,
              const QHash<QString, QString>& member_pairs) {
    const std::vector<int> gb = groups_of(b_, pb), ga = groups_of(a_, pa);
    const auto B = [&](int i) -> const GroupRow& { return b_.groups[gb[i]]; };
    const auto A = [&](int j) -> const GroupRow& { return a_.groups[ga[j]]; };
    const int nb = static_cast<int>(gb.size()), na = static_cast<int>(ga.size());
    // Groups have no name to fall back on, so those still open after the two id passes are paired
    // by their members below.
    std::vector<int> match =
        pair_rows(nb, na,
                  {{[&](int i) { return B(i).group_id; }, [&](int j) { return A(j).copied_from; }},
                   {[&](int i) { return B(i).group_id; }, [&](int j) { return A(j).group_id; }}});
    // The later members as the earlier subjects they pair with.
    const auto earlier_members = [&](const GroupRow& g) {
      QSet<QString> out;
      // A later member without a pair is marked with "+", so that it is not taken for an earlier
      // subject of the same number: with 11 paired to 1 and 13 unpaired, {11, 13} becomes {1,
      // +13}.
      for (const QString& m : g.members) out.insert(member_pairs.value(m, QStringLiteral("+") + m));
      return out;
    };
    // pair_rows does not hand out its own record of used rows, so it is rebuilt from the match.
    std::vector<bool> taken(nb, false);
    for (int j : match)
      if (j >= 0) taken[j] = true;
    for (int j = 0; j < na; ++j) {
      if (match[j] >= 0) continue;
      const QSet<QString> mine = earlier_members(A(j));
      int best = -1;
      // Starting at 0 with a strict comparison demands at least one common member and gives a tie
      // to the earlier group. Members {1, 2, +13} against {1, 5} and {1, 2} share one and two, so
      // the second wins. Later groups choose in turn, and a group once chosen is gone for the
      // rest.
      qsizetype best_common = 0;
      for (int i = 0; i < nb; ++i) {
        if (taken[i]) continue;
        const QStringList& theirs = B(i).members;
        const qsizetype common = std::count_if(theirs.begin(), theirs.end(),
                                               [&](const QString& m) { return mine.contains(m); });
        if (common > best_common) best = i, best_common = common;
      }
      if (best >= 0) match[j] = best, taken[best] = true;
    }
    for (const Step& s : merged_order(nb, match)) {
      if (s.before >= 0 && s.after >= 0) {
        const GroupRow &b = B(s.before), &a = A(s.after);
        std::vector<FieldChange> f;
        add_field(f, "subject_n", "科目數", b.n, a.n);
        add_field(f, "subject_m", "應選科目數", b.m, a.m);
        add_field(f, "least_credit", "至少需修習學分", b.least_credit, a.least_credit);
        // Members are compared as sets of earlier numbers, so neither their order nor new numbers
        // for paired subjects count as a change. The names serve for display only.
        const QSet<QString> now = earlier_members(a);
        const QSet<QString> then(b.members.begin(), b.members.end());
        const QStringList names_b = member_names(b_, b), names_a = member_names(a_, a);
        if (now != then)
          f.push_back({"members", "科目", names_b.join(QStringLiteral("、")),
                       names_a.join(QStringLiteral("、"))});
        if (f.empty()) {
          // Position is not compared for groups: one that merely changed place is counted here.
          ++out_.unchanged.groups;
          continue;
        }
        Change c = base(Change::Item::group, Change::Kind::changed, pb, pa);
        c.before = group_text(b, names_b);
        c.after = group_text(a, names_a);
        c.note = changed_note(f);
        c.fields = std::move(f);
        out_.changes.push_back(std::move(c));
      } else {
        const bool added = s.after >= 0;
        const GroupRow& g = added ? A(s.after) : B(s.before);
        Change c =
            base(Change::Item::group, added ? Change::Kind::added : Change::Kind::removed, pb, pa);
        (added ? c.after : c.before) = group_text(g, member_names(added ? a_ : b_, g));
        c.note = added ? QStringLiteral("新增科目N選M") : QStringLiteral("刪除科目N選M");
        out_.changes.push_back(std::move(c));
      }
    }
  }

  const RuleSnapshot& b_;
  const RuleSnapshot& a_;
  // Grows in print order while the programs are handled; the indices in the lists below refer to
  // its changes.
  RuleComparison out_;
  // Lines added and removed: their change and their row.
  std::vector<std::pair<size_t, const LineRow*>> added_, removed_;
};

// The unit name is passed separately because the comparison keeps it beside the scope.
QJsonObject scope_json(const Scope& s, const QString& unit) {
  return {{"rule_year", s.rule_year},
          {"dep_id", s.dep_id},
          {"depyr_code", s.depyr_code},
          {"unit_name", unit}};
}

const char* item_name(Change::Item i) {
  switch (i) {
    case Change::Item::header:
      return "header";
    case Change::Item::program:
      return "program";
    case Change::Item::line:
      return "line";
    case Change::Item::group:
      return "group";
  }
  // Reached only by a value outside the enumerators. Without a default label, compilers can warn
  // when a new item has no name here.
  return "";
}

const char* kind_name(Change::Kind k) {
  switch (k) {
    case Change::Kind::added:
      return "added";
    case Change::Kind::removed:
      return "removed";
    case Change::Kind::changed:
      return "changed";
  }
  return "";
}

}  // namespace

std::vector<bool> kept_in_order(const std::vector<int>& earlier) {
  // Patience sorting: tails[k] ends the best increasing run of length k + 1.
  const int n = static_cast<int>(earlier.size());
  // Both hold positions, not ranks, so that the run can be walked back. For ranks {0, 3, 1, 2},
  // rank 1 replaces 3 as the best end of length two, rank 2 extends it, and only the 3 is not
  // kept.
  std::vector<int> tails, previous(n, -1);
  for (int i = 0; i < n; ++i) {
    const auto at = std::lower_bound(tails.begin(), tails.end(), earlier[i],
                                     [&](int t, int v) { return earlier[t] < v; });
    // The end of the run one shorter is the predecessor. It is noted now because tails may be
    // overwritten later, while this link must stay.
    if (at != tails.begin()) previous[i] = *(at - 1);
    if (at == tails.end())
      tails.push_back(i);
    else
      *at = i;
  }
  std::vector<bool> kept(n, false);
  // Starts at the end of the longest run and follows the links to -1. Empty input has no tails,
  // skips the loop and returns an empty vector.
  for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = previous[i]) kept[i] = true;
  return kept;
}

QString Unchanged::text() const {
  QStringList parts;
  if (header) parts << QStringLiteral("課規基本定義");
  // The three counts are printed even when they are 0; the header is named only when it has no
  // change.
  parts << QStringLiteral("課程課群 %1 個").arg(programs) << QStringLiteral("科目 %1 科").arg(lines)
        << QStringLiteral("科目N選M %1 組").arg(groups);
  return "未修正：" + parts.join(QStringLiteral("、"));
}

QByteArray RuleComparison::to_json() const {
  QJsonArray list;
  for (const Change& c : changes) {
    // Stays an empty array for added and removed rows, whose content is only in the before and
    // after texts.
    QJsonArray fields;
    for (const FieldChange& f : c.fields)
      fields.append(QJsonObject{
          {"field", f.field}, {"caption", f.caption}, {"before", f.before}, {"after", f.after}});
    list.append(QJsonObject{{"item", item_name(c.item)},
                            {"kind", kind_name(c.kind)},
                            {"section", c.section},
                            {"program_before", c.program_before},
                            {"program_after", c.program_after},
                            {"subject", c.subject},
                            {"fields", fields},
                            {"before", c.before},
                            {"after", c.after},
                            {"note", c.note}});
  }
  const QJsonObject root{{"before", scope_json(before, before_unit)},
                         {"after", scope_json(after, after_unit)},
                         {"changes", list},
                         {"unchanged", QJsonObject{{"header", unchanged.header},
                                                   {"programs", unchanged.programs},
                                                   {"lines", unchanged.lines},
                                                   {"groups", unchanged.groups}}}};
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

RuleComparison compare_rules(const RuleSnapshot& before, const RuleSnapshot& after) {
  // The comparer lives for this call only, and the row pointers it keeps go with it.
  return Comparer(before, after).run();
}

QString missing_text(const Scope& scope) {
  return scope.rule_year + "學年度「" + scope.depyr_code + "」沒有課規資料";
}

}  // namespace compare
