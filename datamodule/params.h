#pragma once

#include <QString>
#include <QVariant>
#include <optional>

// Texts typed or shown on screen (years, ids, keys) bound against integer
// columns. A text that is no whole number binds as a typed NULL, which equals
// nothing: a lookup with it finds no row instead of failing on a server that
// refuses the conversion.
QVariant integer_param(const QString& text);

// A finite decimal number typed on screen (surrounding white space allowed).
std::optional<double> number_from_text(const QString& text);

// Values of a row about to be written: a text that is no number is refused
// with DbError naming `what`, so nothing is written with it.
qlonglong required_integer(const QString& text, const QString& what);
double required_number(const QString& text, const QString& what);
// The rule year of a row about to be written; also refuses a year below 1.
int rule_year_to_write(const QString& rule_year);
