#pragma once

#include "report/engine/preview_window.h"
#include "ui/dialogs.h"

// A preview of the client tells its outcome and asks for file names through
// the client's message boxes, as every screen does.
inline void use_dialogs(report::PreviewWindow& preview, Dialogs& dialogs) {
  preview.set_dialogs({
      [&dialogs](const QString& text) { dialogs.message(text); },
      [&dialogs](const QString& text) { dialogs.information(text); },
      [&dialogs](const QString& text) { dialogs.error(text); },
      [&dialogs](const QString& caption, const QString& suggested, const QString& filter) {
        return dialogs.save_path(caption, suggested, filter);
      },
  });
}
