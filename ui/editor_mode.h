#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QPushButton;
class QWidget;
class Dialogs;

// The modes of every editor.
enum class EditMode { idle = 0, adding = 1, changing = 2, deleting = 3 };

// Texts every editor shows.
namespace editor_texts {
inline const QString nothing_to_change = QStringLiteral("目前無修改資料!!");
inline const QString nothing_to_delete = QStringLiteral("目前無刪除資料!!");
inline const QString nothing_to_move = QStringLiteral("目前無移動科目!!");
inline const QString editing_in_progress =
    QStringLiteral("目前正在編緝中，請按『確定』編緝或『取消』編緝");
}  // namespace editor_texts

struct EditorButtons {
  QPushButton* add = nullptr;
  QPushButton* upd = nullptr;
  QPushButton* del = nullptr;
  QPushButton* sure = nullptr;
  QPushButton* cls = nullptr;
  // Browsing: add, change and delete enabled; confirm and cancel disabled.
  void browse() const;
  // Editing: the reverse.
  void edit() const;
};

// The pattern the program, subject-line and group editors share: the mode,
// the found flag that guards change, delete and the order buttons, the two
// button sets, the fields locked and unlocked with the editor colours, and a
// snapshot of the fields' texts that cancelling a change restores.
class EditorPattern {
 public:
  enum class Lock { read_only, disabled };
  EditorPattern() = default;
  EditorPattern(EditorButtons buttons, QList<QWidget*> fields, Lock lock = Lock::read_only) {
    attach(buttons, std::move(fields), lock);
  }
  // For a screen that builds its widgets after its members.
  void attach(EditorButtons buttons, QList<QWidget*> fields, Lock lock = Lock::read_only) {
    buttons_ = buttons;
    fields_ = std::move(fields);
    lock_ = lock;
  }

  EditMode mode = EditMode::idle;
  bool found = false;

  void browse() const { buttons_.browse(); }
  void edit() const { buttons_.edit(); }
  void lock() const { set_editable(false); }
  void unlock() const { set_editable(true); }
  void snapshot();
  void restore() const;
  // Adding or changing, with a field that differs from the last snapshot
  // (taken when the edit began).
  bool has_unsaved_changes() const;

  // Each shows its refusal and answers false when the action may not start.
  bool may_change(Dialogs& dialogs) const;
  bool may_delete(Dialogs& dialogs) const;
  bool may_move(Dialogs& dialogs) const;
  // A grid click shows another row only while nothing is being edited.
  bool may_browse(Dialogs& dialogs) const;

 private:
  void set_editable(bool editable) const;

  EditorButtons buttons_;
  QList<QWidget*> fields_;
  Lock lock_ = Lock::read_only;
  QStringList snapshot_;
};

// The text a field shows and takes, whatever its kind (line edit, combo box
// with typed text, plain text edit).
QString field_text(const QWidget* field);
void set_field_text(QWidget* field, const QString& text);
