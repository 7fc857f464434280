#pragma once

#include <QString>

class QWidget;

// The caption of every message box. (Not the application's display name: Qt
// would append that to the main window's own caption.)
inline const QString dialog_caption = QStringLiteral("翠籬");

// Every message box of the client goes through this seam, so screens run
// offscreen in tests with a scripted implementation.
class Dialogs {
 public:
  enum class Kind { message, information, warning, error, question };
  virtual ~Dialogs() = default;
  // One kind, one icon: a plain box (no icon) for input checks and refusals;
  // information for a change that was made; warning for a change that was
  // not made because the data moved meanwhile; error for a failure.
  virtual void message(const QString& text) = 0;
  virtual void information(const QString& text) = 0;
  virtual void warning(const QString& text) = 0;
  virtual void error(const QString& text) = 0;
  // A Yes/No box without an icon; true for Yes.
  virtual bool question(const QString& text) = 0;
  // What to do with an edit that is not stored yet: 存檔 / 不存檔 / 取消.
  enum class Unsaved { save, discard, cancel };
  virtual Unsaved ask_unsaved(const QString& text) = 0;
  // A message, warning or error box whose details (shown on request) hold
  // `details`, such as a server's own text. (Without details of its own, the
  // plain box of that kind.)
  virtual void with_details(Kind kind, const QString& text, const QString& details);
  // The path of a file to write, from a save-file dialog; empty when cancelled.
  virtual QString save_path(const QString& caption, const QString& suggested,
                            const QString& filter);
};

// The application's implementation: real message boxes over `parent`.
class MessageBoxDialogs : public Dialogs {
 public:
  explicit MessageBoxDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void set_parent(QWidget* parent) { parent_ = parent; }
  void message(const QString& text) override;
  void information(const QString& text) override;
  void warning(const QString& text) override;
  void error(const QString& text) override;
  bool question(const QString& text) override;
  Unsaved ask_unsaved(const QString& text) override;
  void with_details(Kind kind, const QString& text, const QString& details) override;

 private:
  QWidget* parent_;
};
