/*
 * Keeps a window's geometry and splitter positions in a per-user INI file. Saving and restoring
 * share the same keys, and a splitter is found by its object name, so renaming one loses its
 * stored position, and one without a name is neither saved nor restored.
 */
#include "ui/window_state.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QWidget>
#include <memory>

namespace window_state {
namespace {
// ~/.config/cuili/window.conf
std::unique_ptr<QSettings> store() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "cuili", "window");
}

QString splitter_key(const QSplitter* s) {
  return "splitters/" + s->objectName();
}

// Set on a window by restore().
constexpr char restored[] = "cuili_window_state_restored";

void restore_splitters(QWidget& window, const QSettings& settings) {
  for (QSplitter* s : window.findChildren<QSplitter*>())
    if (!s->objectName().isEmpty()) s->restoreState(settings.value(splitter_key(s)).toByteArray());
}
}  // namespace

void restore(QWidget& window) {
  const std::unique_ptr<QSettings> settings = store();
  if (!window.restoreGeometry(settings->value("geometry").toByteArray())) {
    // Fits a 1366×768 screen with its panel and the window frame.
    const QRect room =
        window.screen() ? window.screen()->availableGeometry() : QRect(0, 0, 1366, 768);
    // On a 1366×768 area this gives min(1280, 1346) by min(700, 728), so 1280×700.
    window.resize(qMin(1280, room.width() - 20), qMin(700, room.height() - 40));
  }
  restore_splitters(window, *settings);
  // Set even when nothing was stored, so that pages built later may still ask for their splitters.
  window.setProperty(restored, true);
}

void restore_splitters(QWidget& window) {
  if (window.property(restored).toBool()) restore_splitters(window, *store());
}

void save(const QWidget& window) {
  const std::unique_ptr<QSettings> settings = store();
  settings->setValue("geometry", window.saveGeometry());
  for (const QSplitter* s : window.findChildren<QSplitter*>())
    if (!s->objectName().isEmpty()) settings->setValue(splitter_key(s), s->saveState());
}
}  // namespace window_state
