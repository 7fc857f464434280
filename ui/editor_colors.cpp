#include "ui/editor_colors.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace editor_colors {

void apply(QWidget* field, bool editable) {
  QPalette palette = field->palette();
  const QColor base = editable ? editor_colors::editable : read_only;
  palette.setColor(QPalette::Base, base);
  palette.setColor(QPalette::Button, base);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::ButtonText, text);
  field->setPalette(palette);
  field->setAutoFillBackground(true);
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
