#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A secret the tests look for in their own memory, kept only masked (each byte
// XOR a mask), so that the search itself holds no plain copy of it.
class MaskedSecret {
 public:
  static constexpr char mask = 0x5a;
  // The bytes of the secret, masked by the caller as it builds them.
  explicit MaskedSecret(QByteArray masked) : masked_(std::move(masked)) {}
  const QByteArray& masked() const { return masked_; }

 private:
  QByteArray masked_;
};

// Where a copy of the secret lies: its address and the mapping that holds it
// (the file, or [heap], [stack], or empty for anonymous memory).
struct MemoryHit {
  quintptr address = 0;
  QString region;
};

// Every copy of the secret in this process's readable memory, read through
// /proc/self/maps and /proc/self/mem.
QList<MemoryHit> find_in_memory(const MaskedSecret& secret);
QString describe(const QList<MemoryHit>& hits);
