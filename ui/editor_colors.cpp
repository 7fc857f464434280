/*
 * Brings a field's palette and its ability to take input in line with one flag. The palette is
 * compared first and set only on a difference, whereas the read-only or enabled state is set on
 * every call.
 */
#include "ui/editor_colors.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <utility>

namespace editor_colors {

void apply(QWidget* field, bool editable) {
  // The parameter hides the constant of the same name, hence the qualified one.
  const QColor base = editable ? editor_colors::editable : read_only;
  const std::pair<QPalette::ColorRole, QColor> colors[] = {{QPalette::Base, base},
                                                           {QPalette::Button, base},
                                                           {QPalette::Text, text},
                                                           {QPalette::ButtonText, text}};
  // A field that has its colours already is left alone: a new palette makes
  // Qt polish the field again, and the editors are recoloured on every click.
  QPalette palette = field->palette();
  // A role counts as done only if all three groups set it explicitly to that colour; one differing
  // group has it written again for all.
  const auto has = [&palette](QPalette::ColorRole role, const QColor& color) {
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      if (!palette.isBrushSet(group, role) || palette.color(group, role) != color) return false;
    return true;
  };
  bool changed = false;
  for (const auto& [role, color] : colors) {
    if (has(role, color)) continue;
    // Going from editable to read-only changes Base and Button from (255, 255, 255) to (255, 255,
    // 210); both text roles are already blue and are skipped.
    palette.setColor(role, color);
    changed = true;
  }
  if (changed) field->setPalette(palette);
  field->setAutoFillBackground(true);
  // A combo box has no read-only state, so it is disabled instead. Other kinds of widget are only
  // coloured.
  if (auto* edit = qobject_cast<QLineEdit*>(field))
    edit->setReadOnly(!editable);
  else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
    plain->setReadOnly(!editable);
  else if (auto* rich = qobject_cast<QTextEdit*>(field))
    rich->setReadOnly(!editable);
  else if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
    spin->setReadOnly(!editable);
  else if (auto* combo = qobject_cast<QComboBox*>(field))
    combo->setEnabled(editable);
}

}  // namespace editor_colors
