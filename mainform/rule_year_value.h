#pragma once

#include <QString>
#include <QVariant>

// A year typed into the year box as the value of an integer year column: the
// number when the text is one (surrounding white space aside), otherwise a null
// integer, which equals no year, so the statement finds nothing.
QVariant rule_year_value(const QString& text);
