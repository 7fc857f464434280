#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

// Integer columns take integer parameters. A text that is not a whole number
// binds as a typed NULL, so a lookup with it finds nothing instead of failing
// on a server that refuses the conversion.
inline QVariant integer_param(const QString& text) {
  bool ok = false;
  const qlonglong n = text.trimmed().toLongLong(&ok);
  return ok ? QVariant(n) : QVariant(QMetaType::fromType<qlonglong>());
}
