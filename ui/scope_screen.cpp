/*
 * Asks about an unsaved edit before an action goes on; a refused save returns false just as a
 * cancel does, so the caller must then stop.
 */
#include "ui/scope_screen.h"

#include "ui/dialogs.h"

namespace {
const QString unsaved_text = QStringLiteral("目前編輯中的資料尚未存檔，要存檔嗎？");
}  // namespace

bool settle_unsaved_edit(Dialogs& dialogs, ScopeScreen& screen) {
  if (!screen.has_unsaved_edit()) return true;
  switch (dialogs.ask_unsaved(unsaved_text)) {
    case Dialogs::Unsaved::save:
      return screen.save_edit();
    case Dialogs::Unsaved::discard:
      screen.discard_edit();
      return true;
    case Dialogs::Unsaved::cancel:
      break;
  }
  return false;
}
