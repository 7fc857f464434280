#pragma once

#include <QByteArrayView>
#include <QString>

// A password held for as long as a session needs it: one copy in UTF-8, in
// memory of its own (kept out of swap, wiped when it goes), shared with no
// QString. Built from the typed text without leaving a copy of its own behind.
class Secret {
 public:
  Secret() = default;
  explicit Secret(const QString& text);
  ~Secret() { clear(); }
  // A copy is a second buffer of its own, for work on another thread that may
  // outlive the holder.
  Secret(const Secret& other);
  Secret& operator=(const Secret&) = delete;
  Secret(Secret&& other) noexcept;
  Secret& operator=(Secret&& other) noexcept;

  bool empty() const { return size_ == 0; }
  QByteArrayView utf8() const { return {data_, static_cast<qsizetype>(size_)}; }
  // The text for an interface that takes a QString; the caller wipes it.
  QString to_qstring() const { return QString::fromUtf8(utf8()); }
  // Wipes and frees the copy.
  void clear();

 private:
  void assign(QByteArrayView bytes);
  char* data_ = nullptr;
  size_t size_ = 0;
};

// Zeroes the characters in place, in every holder of the same buffer (not a
// literal compiled into the program), then empties the text.
void wipe(QString& text);
void wipe(QByteArray& bytes);

// While one exists (on any thread), memory the process frees is overwritten
// (glibc's M_PERTURB); when it goes, the blocks its own thread keeps for
// reuse, which that setting does not reach, are wiped as well. Around a
// connect, this leaves nothing of the temporaries that Qt's driver and libpq
// make of a password. Elsewhere than on glibc it does nothing.
class FreedMemoryWipe {
 public:
  FreedMemoryWipe();
  ~FreedMemoryWipe();
  FreedMemoryWipe(const FreedMemoryWipe&) = delete;
  FreedMemoryWipe& operator=(const FreedMemoryWipe&) = delete;
};
