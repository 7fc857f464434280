/*
 * Shows a prepared report in a print preview and runs the commands on it: navigation, zoom, find,
 * printing, saving, loading and export. The preview widget asks for its pages through
 * paintRequested, which draws the current report_, so a change of report or printer needs an
 * updatePreview to become visible. The current match lives in found_ as indices into report_;
 * navigation, find and loading change it, and show_found brings the coloured marks in the scene
 * into line with it. Commands report through dialogs_, while save_to, load_from and export_to
 * throw and leave the message to their callers.
 */
#include "report/engine/preview_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QScreen>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>
#include <memory>

#include "report/engine/report_output.h"
#include "report/engine/text_measure.h"

namespace report {

// The returned callback owns the dialog through a shared pointer, because a std::function must be
// copyable; the dialog goes when the last copy does. It returns false once the user has cancelled,
// which tells the work to stop.
Progress progress_window(QWidget* parent, const QString& label) {
  auto dialog = std::make_shared<QProgressDialog>(label, QStringLiteral("取消"), 0, 100, parent);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setMinimumDuration(500);
  return [dialog](int done, int total) {
    // The maximum stays at least 1, since a range from 0 to 0 would turn the bar into a busy
    // indicator.
    dialog->setMaximum(std::max(1, total));
    dialog->setValue(std::min(done, total));
    // Lets the click on cancel arrive while the work keeps this thread occupied.
    QApplication::processEvents();
    return !dialog->wasCanceled();
  };
}

// On a free area of 1920 by 1040 this gives 1000 by 936; from a height of 1223 on, the limit of
// 1100 applies.
QSize PreviewWindow::default_size(const QSize& available) {
  return {std::min(1000, available.width()), std::min(1100, available.height() * 9 / 10)};
}

PreviewWindow::PreviewWindow(PreparedReport report, const QString& title, int zoom_percent,
                             const QStringList& buttons, QWidget* parent)
    : QDialog(parent),
      report_(std::move(report)),
      title_(title),
      printer_(QPrinter::HighResolution) {
  setObjectName("report_preview");
  setWindowTitle(title.isEmpty() ? QStringLiteral("預覽") : title);
  resize(default_size(this->screen()->availableGeometry().size()));
  // The printer takes the report's own paper size with no margins and full-page drawing, so that
  // its origin is the paper's corner, from which the items' rectangles are measured. This comes
  // before the preview widget is created on the same printer.
  printer_.setPageSize(
      QPageSize(QSizeF(report_.page.width, report_.page.height), QPageSize::Millimeter));
  printer_.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  printer_.setFullPage(true);
  printer_.setDocName(title);

  view_ = new QPrintPreviewWidget(&printer_, this);
  view_->setObjectName("preview");
  connect(view_, &QPrintPreviewWidget::paintRequested, this,
          [this](QPrinter* printer) { print_report(report_, *printer); });
  connect(view_, &QPrintPreviewWidget::previewChanged, this, &PreviewWindow::update_page_label);

  // Two rows, so that every command is on show at the window's width: files,
  // printing, exports and find; then zoom and pages.
  auto* tools = new QToolBar(this);
  tools->setObjectName("preview_tools");
  auto* pages = new QToolBar(this);
  pages->setObjectName("preview_pages");
  // The helpers below capture bar and group by reference: each action lands in the row and tool
  // group set at the time of the call, so the order of these statements decides the layout.
  QToolBar* bar = tools;
  QString group;  // the tool group of the actions that follow
  auto add = [&](const QString& name, const QString& text, auto slot) {
    QAction* a = bar->addAction(text, this, slot);
    a->setObjectName(name);
    a->setProperty("group", group);
    return a;
  };
  auto add_widget = [&](QWidget* w) { bar->addWidget(w)->setProperty("group", group); };
  group = "load";
  add("act_load", QStringLiteral("開啟"), [this] { load_dialog(); });
  group = "save";
  add("act_save", QStringLiteral("儲存"), [this] { save_dialog(); });
  group = "print";
  add("act_print", QStringLiteral("列印"), [this] { print_dialog(); });
  group = "page_setup";
  add("act_page_setup", QStringLiteral("版面設定"), [this] { page_setup(); });
  bar->addSeparator();
  group = "export";
  add("act_export_pdf", QStringLiteral("匯出 PDF"), [this] { export_dialog(ExportFormat::pdf); });
  add("act_export_html", QStringLiteral("匯出 HTML"),
      [this] { export_dialog(ExportFormat::html); });
  add("act_export_rtf", QStringLiteral("匯出 RTF"), [this] { export_dialog(ExportFormat::rtf); });
  export_xlsx_ = add("act_export_xlsx", QStringLiteral("匯出 Excel"),
                     [this] { export_dialog(ExportFormat::xlsx); });
  // Find at the far end of the first row (the spacer belongs to no group).
  auto* spacer = new QWidget(this);
  // The stretching spacer pushes what follows to the right edge. Without a group it is passed over
  // by the filter further down.
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  bar->addWidget(spacer);
  find_box_ = new QLineEdit(this);
  find_box_->setObjectName("find_box");
  find_box_->setPlaceholderText(QStringLiteral("尋找"));
  find_box_->setClearButtonEnabled(true);
  find_box_->setMaximumWidth(160);
  group = "find";
  add_widget(find_box_);
  connect(find_box_, &QLineEdit::returnPressed, this, &PreviewWindow::find_clicked);
  QAction* find = add("act_find", QStringLiteral("尋找下一個"), [this] { find_clicked(); });
  find->setShortcut(QKeySequence::FindNext);
  find->setToolTip(
      QStringLiteral("尋找下一個（%1）").arg(find->shortcut().toString(QKeySequence::NativeText)));
  // This action has no button; adding it to the window itself is what makes its shortcut work.
  auto* focus_find = new QAction(this);
  focus_find->setShortcut(QKeySequence::Find);
  connect(focus_find, &QAction::triggered, this, [this] {
    find_box_->setFocus();
    find_box_->selectAll();
  });
  addAction(focus_find);

  bar = pages;
  group = "zoom";
  add("act_zoom_in", QStringLiteral("放大"), [this] { view_->zoomIn(); });
  add("act_zoom_out", QStringLiteral("縮小"), [this] { view_->zoomOut(); });
  add("act_zoom_100", QStringLiteral("100%"), [this] { set_zoom(1.0); });
  add("act_fit_width", QStringLiteral("頁寬"), [this] { view_->fitToWidth(); });
  bar->addSeparator();
  group = "navigator";
  add("act_first", QStringLiteral("第一頁"), [this] { go_to_page(1); });
  add("act_prior", QStringLiteral("上一頁"), [this] { go_to_page(current_page() - 1); });
  page_box_ = new QSpinBox(this);
  page_box_->setObjectName("page_box");
  // The range keeps at least one page, so that an empty report still gives a valid spin box.
  page_box_->setRange(1, std::max(1, report_.page_count()));
  add_widget(page_box_);
  page_count_ = new QLabel(this);
  add_widget(page_count_);
  // A value equal to the page already shown is ignored; going there again would needlessly drop
  // the current match.
  connect(page_box_, &QSpinBox::valueChanged, this, [this](int p) {
    if (p != current_page()) go_to_page(p);
  });
  add("act_next", QStringLiteral("下一頁"), [this] { go_to_page(current_page() + 1); });
  add("act_last", QStringLiteral("最後一頁"), [this] { go_to_page(report_.page_count()); });

  // Kept as a property because set_workbook needs the same choice later.
  setProperty("buttons", buttons);
  // Hides the actions whose group was not asked for, then a whole row when nothing grouped is left
  // in it. With only "print" given, the first row shows that one command and the second row
  // disappears.
  for (QToolBar* row : {tools, pages}) {
    bool shown = false;
    for (QAction* a : row->actions()) {
      const QVariant of = a->property("group");
      if (a->isSeparator() || !of.isValid()) continue;
      if (!buttons.isEmpty() && !buttons.contains(of.toString())) a->setVisible(false);
      shown = shown || a->isVisible();
    }
    row->setVisible(shown);
  }

  export_xlsx_->setVisible(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tools);
  layout->addWidget(pages);
  layout->addWidget(view_, 1);

  // Fills in the window's own boxes, so the commands can call dialogs_ without testing for empty
  // functions.
  set_dialogs({});
  view_->setZoomMode(QPrintPreviewWidget::CustomZoom);
  set_zoom(zoom_percent / 100.0);
  view_->updatePreview();
}

// Replaces the whole set: a callback given earlier but left out now returns to the window's own.
void PreviewWindow::set_dialogs(PreviewDialogs dialogs) {
  // What is not given is the window's own.
  if (!dialogs.message)
    dialogs.message = [this](const QString& text) {
      QMessageBox::information(this, windowTitle(), text);
    };
  if (!dialogs.information)
    dialogs.information = [this](const QString& text) {
      QMessageBox::information(this, windowTitle(), text);
    };
  if (!dialogs.error)
    dialogs.error = [this](const QString& text) {
      QMessageBox::warning(this, windowTitle(), text);
    };
  if (!dialogs.save_path)
    dialogs.save_path = [this](const QString& caption, const QString& suggested,
                               const QString& filter) {
      return QFileDialog::getSaveFileName(this, caption, suggested, filter);
    };
  dialogs_ = std::move(dialogs);
}

int PreviewWindow::current_page() const {
  return view_->currentPage();
}

void PreviewWindow::go_to_page(int page) {
  // A page chosen by hand: the next find starts at its top.
  found_.reset();
  show_found();
  // The clamp lets the callers pass a neighbour without checking: the previous page of page 1 is 0
  // and becomes 1, and the page after the last stays the last.
  view_->setCurrentPage(std::clamp(page, 1, std::max(1, report_.page_count())));
  update_page_label();
}

double PreviewWindow::zoom() const {
  return view_->zoomFactor();
}

void PreviewWindow::set_zoom(double factor) {
  // In a fit mode the widget derives the factor from its own size, so that mode has to be left
  // before a fixed factor is set.
  view_->setZoomMode(QPrintPreviewWidget::CustomZoom);
  view_->setZoomFactor(factor);
}

void PreviewWindow::find_clicked() {
  const QString text = find_box_->text();
  if (text.isEmpty()) return;
  if (!find_next(text)) dialogs_.message(QStringLiteral("找不到「%1」").arg(text));
}

// Searches item by item, ignoring case, from a start that is either one character past the current
// match or the top of the page shown. The step of one character also finds overlapping matches:
// "aa" in "aaa" is found at 0, then at 1. With 3 pages and a start on page 2 the order is 2, 3, 1,
// 2. As the last round covers the whole starting page, a sole match is found again rather than
// reported as absent.
bool PreviewWindow::find_next(const QString& text) {
  const int pages = report_.page_count();
  if (pages == 0 || text.isEmpty()) return false;
  // Just after the match shown, or from the top of the page shown.
  int page = found_ ? found_->page - 1 : std::clamp(current_page(), 1, pages) - 1;
  size_t item = found_ ? static_cast<size_t>(found_->item) : 0;
  qsizetype from = found_ ? found_->at + 1 : 0;
  // The first page twice: the second time for what lies before the start.
  for (int step = 0; step <= pages; ++step) {
    const std::vector<PageItem>& items = report_.pages[page].items;
    // The offset applies to the first item looked at; the following ones are searched from their
    // beginning.
    for (; item < items.size(); ++item, from = 0) {
      const qsizetype at = items[item].text().indexOf(text, from, Qt::CaseInsensitive);
      if (at >= 0) {
        // Pages count from 1 in Found but from 0 in report_.pages, while the item index counts
        // from 0 in both.
        found_ = Found{page + 1, static_cast<int>(item), at, text.size()};
        show_found();
        return true;
      }
    }
    page = (page + 1) % pages;
    item = 0;
    from = 0;
  }
  // A failed search also removes the old mark, and the next search starts from the page shown.
  found_.reset();
  show_found();
  return false;
}

QList<QRectF> PreviewWindow::found_marks() const {
  QList<QRectF> marks;
  if (!found_) return marks;
  // The indices are valid for the report they were found in, which is why load_from resets found_
  // when it replaces the report.
  const PageItem& item = report_.pages.at(found_->page - 1).items.at(found_->item);
  for (const QRectF& r : text_marks(item, found_->at, found_->length)) marks << r;
  return marks;
}

namespace {
// The marks of the match among the preview's page items.
const char* const mark_tag = "found_mark";

// Scales from mm to the printer's pixels: at 254 dpi there are 10 pixels per mm, so an edge at 20
// mm lies at 200.
QRectF to_page(const QRectF& mm, double px_per_mm) {
  return {mm.left() * px_per_mm, mm.top() * px_per_mm, mm.width() * px_per_mm,
          mm.height() * px_per_mm};
}
}  // namespace

QGraphicsView* PreviewWindow::page_view() const {
  // The pages are items of the preview widget's graphics view, each drawn in
  // the printer's pixels from the paper's corner, top to bottom in page order.
  return view_->findChild<QGraphicsView*>();
}

// Pages are the scene's items without a parent. The marks are children of a page and so do not
// disturb the count.
QGraphicsItem* PreviewWindow::page_item(int page) const {
  QGraphicsView* view = page_view();
  if (!view || !view->scene()) return nullptr;
  QList<QGraphicsItem*> pages;
  for (QGraphicsItem* i : view->scene()->items())
    if (!i->parentItem()) pages << i;
  // The scene lists its items in stacking order, so they are sorted by position, top to bottom and
  // then left to right, before being counted as pages.
  std::sort(pages.begin(), pages.end(), [](const QGraphicsItem* a, const QGraphicsItem* b) {
    return std::pair(a->pos().y(), a->pos().x()) < std::pair(b->pos().y(), b->pos().x());
  });
  return page >= 1 && page <= pages.size() ? pages[page - 1] : nullptr;
}

// The area must be visible in full: a match half scrolled out gives false, as does a page that is
// not laid out.
bool PreviewWindow::in_view(int page, const QRectF& area) const {
  QGraphicsView* view = page_view();
  QGraphicsItem* item = page_item(page);
  if (!view || !item) return false;
  const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
  return shown.contains(item->mapRectToScene(to_page(area, printer_.resolution() / 25.4)));
}

// Rebuilds the marks from found_ and is therefore called after each change to it. The old marks go
// first, even when there is no new match to show.
void PreviewWindow::show_found() {
  QGraphicsView* view = page_view();
  if (!view || !view->scene()) return;
  // items() returns a list of its own, so deleting marks does not upset the loop; a mark has no
  // children that might still be in that list.
  for (QGraphicsItem* i : view->scene()->items())
    if (i->data(0).toString() == QLatin1String(mark_tag)) delete i;
  if (!found_) return;
  QGraphicsItem* page = page_item(found_->page);
  if (!page) return;
  QRectF bounds;
  for (const QRectF& mm : found_marks()) {
    // A child of its page: gone with the page when the preview is laid out again.
    auto* mark = new QGraphicsRectItem(to_page(mm, printer_.resolution() / 25.4), page);
    mark->setData(0, QString::fromLatin1(mark_tag));
    mark->setPen(Qt::NoPen);
    // Partly transparent, so the text under the mark stays readable.
    mark->setBrush(QColor(255, 200, 0, 110));
    // A match can have several marks; their union decides whether to scroll.
    bounds |= mark->sceneBoundingRect();
  }
  const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
  // The view moves only when part of the match is outside it, so stepping through matches already
  // on screen keeps the page still.
  if (!shown.contains(bounds)) view->centerOn(bounds.center());
}

void PreviewWindow::update_page_label() {
  page_count_->setText(QStringLiteral(" / %1 ").arg(report_.page_count()));
  // Without the blocker, bringing the box into line with the view could pass for a page chosen by
  // hand and drop the match.
  const QSignalBlocker block(page_box_);
  page_box_->setValue(current_page());
}

void PreviewWindow::print_dialog() {
  QPrintDialog dialog(&printer_, this);
  dialog.setMinMax(1, std::max(1, report_.page_count()));
  if (dialog.exec() != QDialog::Accepted) return;
  try {
    // The page bounds are taken from the printer when a range was chosen in the dialog; otherwise
    // both are passed as 0.
    const bool range = printer_.printRange() == QPrinter::PageRange;
    print_report(report_, printer_, progress_window(this, QStringLiteral("列印中…")),
                 range ? printer_.fromPage() : 0, range ? printer_.toPage() : 0);
  } catch (const std::exception& e) {
    dialogs_.error(QString::fromUtf8(e.what()));
  }
}

// The dialog changes the printer alone. The report keeps the line breaks and positions it was
// prepared with, so a repaint is enough.
void PreviewWindow::page_setup() {
  QPageSetupDialog dialog(&printer_, this);
  if (dialog.exec() == QDialog::Accepted) view_->updatePreview();
}

// The document is built completely in memory before the file is written. A cancelled or failed
// build therefore leaves an existing file at that path untouched.
bool PreviewWindow::export_to(ExportFormat format, const QString& path, const Progress& progress) {
  std::optional<QByteArray> bytes;
  switch (format) {
    case ExportFormat::pdf:
      bytes = pdf_document(report_, title_, progress);
      break;
    case ExportFormat::html:
      bytes = html_document(report_, title_, progress);
      break;
    case ExportFormat::rtf:
      bytes = rtf_document(report_, progress);
      break;
    case ExportFormat::xlsx:
      // The workbook comes from a callback that may not have been set, and it runs without the
      // progress callback.
      if (!workbook_) throw std::runtime_error("這份報表沒有試算表格式");
      bytes = workbook_();
      break;
  }
  if (!bytes) return false;
  save_document(path, *bytes);
  return true;
}

// An empty function hides the Excel command again. A workbook alone does not show it when the
// owner's choice of groups leaves out "export".
void PreviewWindow::set_workbook(std::function<QByteArray()> workbook) {
  workbook_ = std::move(workbook);
  const QStringList shown = property("buttons").toStringList();
  export_xlsx_->setVisible(workbook_ && (shown.isEmpty() || shown.contains("export")));
}

void PreviewWindow::save_to(const QString& path) const {
  save_document(path, report_.to_json());
}

void PreviewWindow::load_from(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
  // from_json throws before the assignment takes place, so an unusable file leaves the report on
  // show as it was.
  report_ = PreparedReport::from_json(file.readAll());
  // The match has to go before the repaint, because its indices belong to the report just
  // replaced.
  found_.reset();
  page_box_->setRange(1, std::max(1, report_.page_count()));
  view_->updatePreview();
  go_to_page(1);
}

namespace {
const char* const prepared_filter = "報表檔 (*.cuili-report)";
}

void PreviewWindow::save_dialog() {
  QString path = dialogs_.save_path(QStringLiteral("儲存"), title_ + ".cuili-report",
                                    QString::fromUtf8(prepared_filter));
  if (path.isEmpty()) return;
  // A name typed as "sales" becomes "sales.cuili-report"; one that already has an ending keeps it.
  if (QFileInfo(path).suffix().isEmpty()) path += ".cuili-report";
  try {
    save_to(path);
  } catch (const std::exception& e) {
    dialogs_.error(QStringLiteral("無法寫入 %1：%2").arg(path, QString::fromUtf8(e.what())));
    return;
  }
  dialogs_.information(QStringLiteral("已儲存報表檔：%1").arg(QDir::toNativeSeparators(path)));
}

// The file to open is chosen with the window's own dialog, as PreviewDialogs covers just the
// choice of a file to write.
void PreviewWindow::load_dialog() {
  const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("開啟"), QString(),
                                                    QString::fromUtf8(prepared_filter));
  if (path.isEmpty()) return;
  try {
    load_from(path);
  } catch (const std::exception& e) {
    dialogs_.error(QStringLiteral("無法開啟 %1：%2").arg(path, QString::fromUtf8(e.what())));
  }
}

// The last branch of each choice stands for xlsx, so a new format needs its own case in all three
// and in export_to.
void PreviewWindow::export_dialog(ExportFormat format) {
  const char* name = format == ExportFormat::pdf    ? "PDF"
                     : format == ExportFormat::html ? "HTML"
                     : format == ExportFormat::rtf  ? "RTF"
                                                    : "Excel";
  const char* filter = format == ExportFormat::pdf    ? "PDF (*.pdf)"
                       : format == ExportFormat::html ? "HTML (*.html *.htm)"
                       : format == ExportFormat::rtf  ? "RTF (*.rtf)"
                                                      : "Excel (*.xlsx)";
  const char* suffix = format == ExportFormat::pdf    ? ".pdf"
                       : format == ExportFormat::html ? ".html"
                       : format == ExportFormat::rtf  ? ".rtf"
                                                      : ".xlsx";
  QString path = dialogs_.save_path(QStringLiteral("匯出"), title_ + QLatin1String(suffix),
                                    QLatin1String(filter));
  if (path.isEmpty()) return;
  // A name typed without its ending gets the format's own.
  if (QFileInfo(path).suffix().isEmpty()) path += QLatin1String(suffix);
  try {
    // False means cancelled: the command ends without a message.
    if (!export_to(format, path, progress_window(this, QStringLiteral("匯出中…")))) return;
  } catch (const std::exception& e) {
    dialogs_.error(QStringLiteral("無法寫入 %1：%2").arg(path, QString::fromUtf8(e.what())));
    return;
  }
  dialogs_.information(QStringLiteral("已匯出 %1 檔案：%2")
                           .arg(QLatin1String(name), QDir::toNativeSeparators(path)));
}

}  // namespace report
