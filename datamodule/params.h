#pragma once

#include <QString>
#include <QVariant>

// Texts typed or shown on screen (years, ids, keys) bound against integer
// columns. A text that is no whole number binds as a typed NULL, which equals
// nothing: a lookup with it finds no row instead of failing on a server that
// refuses the conversion.
QVariant integer_param(const QString& text);

// The rule year of a row about to be written; a year that is no number is
// refused with DbError, so nothing is written under it.
int rule_year_to_write(const QString& rule_year);
