/*
 * Moves an index past the spaces at one end and copies the rest; text of spaces alone comes back
 * empty.
 */
#include "datamodule/trim_spaces.h"

QString trim_right_spaces(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && text[end - 1] == u' ') --end;
  return text.left(end);
}

QString trim_left_spaces(const QString& text) {
  qsizetype start = 0;
  while (start < text.size() && text[start] == u' ') ++start;
  return text.mid(start);
}

QString trim_spaces(const QString& text) {
  return trim_left_spaces(trim_right_spaces(text));
}
