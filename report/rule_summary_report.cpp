#include "report/rule_summary_report.h"

#include <QFont>
#include <stdexcept>

// Outside any namespace, as the resource initialiser is declared there.
static void init_report_resources() {
  Q_INIT_RESOURCE(report);
}

namespace rule_summary {
namespace {

// The records of the store as the engine reads them.
class SummaryData : public report::DataSource {
 public:
  explicit SummaryData(const RuleSummary& s) : s_(s) {}
  int row_count() const override { return static_cast<int>(s_.rows.size()); }
  QString value(int row, const QString& field) const override { return s_.value(row, field); }

 private:
  const RuleSummary& s_;
};

// An object a hook writes or reads: a template that lacks it is refused by
// name instead of printing without it.
template <class Object>
Object& needed(Object* object, const char* name) {
  if (!object)
    throw std::runtime_error(
        QString("報表樣板缺少物件『%1』").arg(QLatin1String(name)).toStdString());
  return *object;
}

void bind_hooks(report::Engine& engine, const RuleSummary& summary) {
  // The signature captions print on the last page only.
  engine.on_before_print("PageFooter1", [](report::PrintContext& ctx) {
    const bool last = ctx.is_last_page();
    needed(ctx.object("Memo16"), "Memo16").text =
        last ? needed(ctx.template_object("Memo9"), "Memo9").text : QString();
    needed(ctx.object("Memo17"), "Memo17").text =
        last ? needed(ctx.template_object("Memo18"), "Memo18").text : QString();
  });
  engine.on_before_print("Memo_c1", [](report::PrintContext& ctx) {
    needed(ctx.object("Memo_c1"), "Memo_c1").text =
        ctx.value("program_must_sele") == QStringLiteral("必") ? QStringLiteral("二、專業必修科目")
                                                               : QStringLiteral("三、專業選修科目");
  });
  // Lines outside any choose-M-of-N group have no group line.
  engine.on_before_print("GroupHeader3", [](report::PrintContext& ctx) {
    ctx.visible = ctx.value("subject_n").toDouble() != 0;
  });
  // Each record's own prerequisite and background subjects.
  engine.on_before_print("MasterData1", [&summary](report::PrintContext& ctx) {
    report::TextObject& pre = needed(ctx.object("Memo13"), "Memo13");
    pre.text = summary.prerequisites.value(ctx.row);
    pre.literal = true;
  });
}

}  // namespace

report::Template load_template() {
  init_report_resources();
  return report::Template::from_file(QStringLiteral(":/report/rule_summary.json"));
}

void install_fonts() {
  QFont::insertSubstitution(QStringLiteral("細明體"), QStringLiteral("Noto Serif CJK TC"));
  QFont::insertSubstitution(QStringLiteral("新細明體"), QStringLiteral("Noto Serif CJK TC"));
  QFont::insertSubstitution(QStringLiteral("標楷體"), QStringLiteral("AR PL UKai TW"));
}

std::optional<report::PreparedReport> prepare(const RuleSummary& summary,
                                              const report::Progress& progress) {
  return prepare(summary, load_template(), progress);
}

std::optional<report::PreparedReport> prepare(const RuleSummary& summary, report::Template layout,
                                              const report::Progress& progress) {
  install_fonts();
  report::Engine engine(std::move(layout));
  for (const auto& [name, text] : summary.texts)
    if (report::TextObject* o = engine.report_template().find_object(name)) {
      o->text = text;
      // Only the group line is written with field references; every other
      // text carries stored values (the memo, the class, names) as they are.
      o->literal = name != QLatin1String("Memo2");
    }
  SummaryData data(summary);
  engine.set_data(&data);
  bind_hooks(engine, summary);
  return engine.prepare(progress);
}

QString title(const RuleSummary& summary) {
  for (const auto& [name, text] : summary.texts)
    if (name == QLatin1String("memo_t3")) return text;
  return QStringLiteral("學程總表");
}

}  // namespace rule_summary
