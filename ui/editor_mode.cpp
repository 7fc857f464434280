/*
 * Holds the behaviour the editors share: which buttons are enabled, whether the fields take input,
 * and what their texts were before an edit. Fields are read and written as plain text whatever
 * their widget, which lets one list of strings serve for both restoring and detecting changes. The
 * mode and the found flag are only read here; the screen that owns the pattern sets them.
 */
#include "ui/editor_mode.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ui/dialogs.h"
#include "ui/editor_colors.h"

void EditorButtons::browse() const {
  add->setEnabled(true);
  upd->setEnabled(true);
  del->setEnabled(true);
  sure->setEnabled(false);
  cls->setEnabled(false);
}

void EditorButtons::edit() const {
  add->setEnabled(false);
  upd->setEnabled(false);
  del->setEnabled(false);
  sure->setEnabled(true);
  cls->setEnabled(true);
}

QString field_text(const QWidget* field) {
  if (auto* edit = qobject_cast<const QLineEdit*>(field)) return edit->text();
  if (auto* combo = qobject_cast<const QComboBox*>(field)) return combo->currentText();
  if (auto* plain = qobject_cast<const QPlainTextEdit*>(field)) return plain->toPlainText();
  // A field of another kind reads as empty, so its changes go unnoticed.
  return {};
}

void set_field_text(QWidget* field, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(field))
    edit->setText(text);
  else if (auto* combo = qobject_cast<QComboBox*>(field)) {
    // The item of that text; a combo that takes typed text takes it as typed
    // when no item has it.
    combo->setCurrentIndex(combo->findText(text));
    // findText gives -1 for an unknown text, which leaves a combo without typed input with nothing
    // selected.
    if (combo->isEditable() && combo->currentIndex() < 0) combo->setEditText(text);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
    plain->setPlainText(text);
}

// Texts are matched to fields by position, so take the snapshot after attach() and before the user
// can type.
void EditorPattern::snapshot() {
  snapshot_.clear();
  for (const QWidget* field : fields_) snapshot_ << field_text(field);
}

void EditorPattern::restore() const {
  for (qsizetype i = 0; i < fields_.size() && i < snapshot_.size(); ++i)
    set_field_text(fields_[i], snapshot_[i]);
}

bool EditorPattern::has_unsaved_changes() const {
  if (mode != EditMode::adding && mode != EditMode::changing) return false;
  // value(i) gives an empty string past the snapshot's end, so without a snapshot any filled field
  // counts as changed.
  for (qsizetype i = 0; i < fields_.size(); ++i)
    if (field_text(fields_[i]) != snapshot_.value(i)) return true;
  return false;
}

void EditorPattern::set_editable(bool editable) const {
  for (QWidget* field : fields_) {
    // Lock::disabled also greys the field out and takes it out of the focus order; the colours are
    // applied either way.
    if (lock_ == Lock::disabled) field->setEnabled(editable);
    editor_colors::apply(field, editable);
  }
}

namespace {
bool refuse_unless(bool allowed, Dialogs& dialogs, const QString& text) {
  if (!allowed) dialogs.message(text);
  return allowed;
}
}  // namespace

bool EditorPattern::may_change(Dialogs& dialogs) const {
  return refuse_unless(found, dialogs, editor_texts::nothing_to_change);
}

bool EditorPattern::may_delete(Dialogs& dialogs) const {
  return refuse_unless(found, dialogs, editor_texts::nothing_to_delete);
}

bool EditorPattern::may_move(Dialogs& dialogs) const {
  return refuse_unless(found, dialogs, editor_texts::nothing_to_move);
}

bool EditorPattern::may_browse(Dialogs& dialogs) const {
  // Depends on the mode alone: every mode but idle refuses, deleting included.
  return refuse_unless(mode == EditMode::idle, dialogs, editor_texts::editing_in_progress);
}
