#pragma once

#include <QString>
#include <QVariant>

// Values of the working scope and of keys typed or shown as text, bound with
// their columns' integer type. A text that is no number matches no row.
QVariant integer_value(const QString& text);
// The rule year for a row that is written: a year that is no number is refused.
int rule_year_to_write(const QString& rule_year);
