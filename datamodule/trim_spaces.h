#pragma once

#include <QString>

// Drops leading and trailing space characters (U+0020 only): tabs, line breaks
// and full-width spaces stay.
QString trim_right_spaces(const QString& text);
QString trim_left_spaces(const QString& text);
QString trim_spaces(const QString& text);
