#pragma once

#include <QString>

class QPushButton;

// The pattern every editor follows: an integer mode held beside the window,
// a browse and an edit button set, and a found flag ("true"/"false").
namespace editor_mode {
inline constexpr int idle = 0;
inline constexpr int adding = 1;
inline constexpr int changing = 2;
inline constexpr int deleting = 3;
}  // namespace editor_mode

inline const QString found_true = QStringLiteral("true");
inline const QString found_false = QStringLiteral("false");

// Texts every editor shows.
namespace editor_texts {
inline const QString nothing_to_change = QStringLiteral("目前無修改資料!!");
inline const QString nothing_to_delete = QStringLiteral("目前無刪除資料!!");
inline const QString editing_in_progress =
    QStringLiteral("目前正在編緝中，請按『確定』編緝或『取消』編緝");
}  // namespace editor_texts

struct EditorButtons {
  QPushButton* add;
  QPushButton* upd;
  QPushButton* del;
  QPushButton* sure;
  QPushButton* cls;
  // Browsing: add, change and delete enabled; confirm and cancel disabled.
  void browse() const;
  // Editing: the reverse.
  void edit() const;
};
