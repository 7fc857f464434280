#pragma once

#include <QColor>

class QWidget;

// Editor fields: white when editable, pale yellow when read-only, blue text in both.
namespace editor_colors {
inline const QColor editable{255, 255, 255};
inline const QColor read_only{255, 255, 210};
inline const QColor text{0, 0, 255};
// Colours the field for its state; `editable` false also makes it read-only.
void apply(QWidget* field, bool editable);
}  // namespace editor_colors
