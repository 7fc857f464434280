#include "report/engine/preview_window.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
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

namespace report {

Progress progress_window(QWidget* parent, const QString& label) {
  auto dialog = std::make_shared<QProgressDialog>(label, QStringLiteral("取消"), 0, 100, parent);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setMinimumDuration(500);
  return [dialog](int done, int total) {
    dialog->setMaximum(std::max(1, total));
    dialog->setValue(std::min(done, total));
    QApplication::processEvents();
    return !dialog->wasCanceled();
  };
}

PreviewWindow::PreviewWindow(PreparedReport report, const QString& title, int zoom_percent,
                             const QStringList& buttons, QWidget* parent)
    : QDialog(parent),
      report_(std::move(report)),
      title_(title),
      printer_(QPrinter::HighResolution) {
  setObjectName("report_preview");
  setWindowTitle(title.isEmpty() ? QStringLiteral("預覽") : title);
  const QRect screen = this->screen()->availableGeometry();
  resize(std::min(1000, screen.width()), std::min(1100, screen.height() * 9 / 10));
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

  auto* bar = new QToolBar(this);
  bar->setObjectName("preview_tools");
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
  bar->addSeparator();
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
  page_box_->setRange(1, std::max(1, report_.page_count()));
  add_widget(page_box_);
  page_count_ = new QLabel(this);
  add_widget(page_count_);
  connect(page_box_, &QSpinBox::valueChanged, this, [this](int p) {
    if (p != current_page()) view_->setCurrentPage(p);
  });
  add("act_next", QStringLiteral("下一頁"), [this] { go_to_page(current_page() + 1); });
  add("act_last", QStringLiteral("最後一頁"), [this] { go_to_page(report_.page_count()); });
  bar->addSeparator();
  find_box_ = new QLineEdit(this);
  find_box_->setObjectName("find_box");
  find_box_->setPlaceholderText(QStringLiteral("尋找"));
  find_box_->setMaximumWidth(160);
  group = "find";
  add_widget(find_box_);
  auto find = [this] {
    if (!find_box_->text().isEmpty() && !find_next(find_box_->text()))
      error_sink_(QStringLiteral("找不到「%1」").arg(find_box_->text()));
  };
  connect(find_box_, &QLineEdit::returnPressed, this, find);
  add("act_find", QStringLiteral("尋找下一個"), find);

  setProperty("buttons", buttons);
  if (!buttons.isEmpty())
    for (QAction* a : bar->actions())
      if (!a->isSeparator() && !buttons.contains(a->property("group").toString()))
        a->setVisible(false);

  export_xlsx_->setVisible(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(bar);
  layout->addWidget(view_, 1);

  error_sink_ = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };
  view_->setZoomMode(QPrintPreviewWidget::CustomZoom);
  set_zoom(zoom_percent / 100.0);
  view_->updatePreview();
}

int PreviewWindow::current_page() const {
  return view_->currentPage();
}

void PreviewWindow::go_to_page(int page) {
  view_->setCurrentPage(std::clamp(page, 1, std::max(1, report_.page_count())));
  update_page_label();
}

double PreviewWindow::zoom() const {
  return view_->zoomFactor();
}

void PreviewWindow::set_zoom(double factor) {
  view_->setZoomMode(QPrintPreviewWidget::CustomZoom);
  view_->setZoomFactor(factor);
}

bool PreviewWindow::find_next(const QString& text) {
  const int pages = report_.page_count();
  if (pages == 0) return false;
  for (int step = 1; step <= pages; ++step) {
    const int page = (current_page() - 1 + step) % pages;
    if (report_.page_text(page).contains(text, Qt::CaseInsensitive)) {
      go_to_page(page + 1);
      return true;
    }
  }
  return false;
}

void PreviewWindow::update_page_label() {
  page_count_->setText(QStringLiteral(" / %1 ").arg(report_.page_count()));
  const QSignalBlocker block(page_box_);
  page_box_->setValue(current_page());
}

void PreviewWindow::print_dialog() {
  QPrintDialog dialog(&printer_, this);
  dialog.setMinMax(1, std::max(1, report_.page_count()));
  if (dialog.exec() != QDialog::Accepted) return;
  try {
    const bool range = printer_.printRange() == QPrinter::PageRange;
    print_report(report_, printer_, progress_window(this, QStringLiteral("列印中…")),
                 range ? printer_.fromPage() : 0, range ? printer_.toPage() : 0);
  } catch (const std::exception& e) {
    error_sink_(QString::fromUtf8(e.what()));
  }
}

void PreviewWindow::page_setup() {
  QPageSetupDialog dialog(&printer_, this);
  if (dialog.exec() == QDialog::Accepted) view_->updatePreview();
}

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
      if (!workbook_) throw std::runtime_error("這份報表沒有試算表格式");
      bytes = workbook_();
      break;
  }
  if (!bytes) return false;
  save_document(path, *bytes);
  return true;
}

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
  report_ = PreparedReport::from_json(file.readAll());
  page_box_->setRange(1, std::max(1, report_.page_count()));
  view_->updatePreview();
  go_to_page(1);
}

namespace {
const char* const prepared_filter = "報表檔 (*.cuili-report)";
}

void PreviewWindow::save_dialog() {
  const QString path = QFileDialog::getSaveFileName(
      this, QStringLiteral("儲存"), title_ + ".cuili-report", QString::fromUtf8(prepared_filter));
  if (path.isEmpty()) return;
  try {
    save_to(path);
  } catch (const std::exception& e) {
    error_sink_(QStringLiteral("無法寫入 %1：%2").arg(path, QString::fromUtf8(e.what())));
  }
}

void PreviewWindow::load_dialog() {
  const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("開啟"), QString(),
                                                    QString::fromUtf8(prepared_filter));
  if (path.isEmpty()) return;
  try {
    load_from(path);
  } catch (const std::exception& e) {
    error_sink_(QStringLiteral("無法開啟 %1：%2").arg(path, QString::fromUtf8(e.what())));
  }
}

void PreviewWindow::export_dialog(ExportFormat format) {
  const char* filter = format == ExportFormat::pdf    ? "PDF (*.pdf)"
                       : format == ExportFormat::html ? "HTML (*.html *.htm)"
                       : format == ExportFormat::rtf  ? "RTF (*.rtf)"
                                                      : "Excel (*.xlsx)";
  const char* suffix = format == ExportFormat::pdf    ? ".pdf"
                       : format == ExportFormat::html ? ".html"
                       : format == ExportFormat::rtf  ? ".rtf"
                                                      : ".xlsx";
  const QString path = QFileDialog::getSaveFileName(
      this, QStringLiteral("匯出"), title_ + QLatin1String(suffix), QLatin1String(filter));
  if (path.isEmpty()) return;
  try {
    export_to(format, path, progress_window(this, QStringLiteral("匯出中…")));
  } catch (const std::exception& e) {
    error_sink_(QStringLiteral("無法寫入 %1：%2").arg(path, QString::fromUtf8(e.what())));
  }
}

}  // namespace report
