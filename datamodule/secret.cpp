#include "datamodule/secret.h"

#include <sodium.h>

#include <QStringEncoder>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
char* allocate(size_t size) {
  if (sodium_init() < 0) throw std::bad_alloc();
  // Guarded pages, locked against swapping where the system allows it; freed
  // with a wipe.
  auto* p = static_cast<char*>(sodium_malloc(size));
  if (!p) throw std::bad_alloc();
  return p;
}
}  // namespace

Secret::Secret(const QString& text) {
  if (text.isEmpty()) return;
  QStringEncoder encoder(QStringEncoder::Utf8);
  const qsizetype room = encoder.requiredSpace(text.size());
  data_ = allocate(static_cast<size_t>(room));
  char* end = encoder.appendToBuffer(data_, text);
  size_ = static_cast<size_t>(end - data_);
}

Secret::Secret(const Secret& other) {
  assign(other.utf8());
}

Secret::Secret(Secret&& other) noexcept : data_(other.data_), size_(other.size_) {
  other.data_ = nullptr;
  other.size_ = 0;
}

Secret& Secret::operator=(Secret&& other) noexcept {
  if (this != &other) {
    clear();
    data_ = other.data_;
    size_ = other.size_;
    other.data_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

void Secret::assign(QByteArrayView bytes) {
  if (bytes.isEmpty()) return;
  data_ = allocate(static_cast<size_t>(bytes.size()));
  memcpy(data_, bytes.data(), static_cast<size_t>(bytes.size()));
  size_ = static_cast<size_t>(bytes.size());
}

void Secret::clear() {
  if (data_) sodium_free(data_);  // wipes before it frees
  data_ = nullptr;
  size_ = 0;
}

void wipe(QString& text) {
  // Through the shared buffer itself: a detaching write would wipe a fresh
  // copy and leave the original.
  if (text.data_ptr().isMutable() && !text.isEmpty())
    sodium_memzero(const_cast<QChar*>(text.constData()),
                   static_cast<size_t>(text.size()) * sizeof(QChar));
  text.clear();
}

void wipe(QByteArray& bytes) {
  if (bytes.data_ptr().isMutable() && !bytes.isEmpty())
    sodium_memzero(const_cast<char*>(bytes.constData()), static_cast<size_t>(bytes.size()));
  bytes.clear();
}

namespace {
#ifdef __GLIBC__
std::mutex perturb_mutex;
int perturb_users = 0;
// What the environment asked for (MALLOC_PERTURB_), restored when the last wipe ends.
int environment_perturb() {
  const char* value = std::getenv("MALLOC_PERTURB_");
  return value ? std::atoi(value) : 0;
}

// The thread's cache of freed blocks (glibc's tcache: up to 7 blocks for each
// size up to 1032 bytes) is taken empty, each block wiped, and given back.
void wipe_thread_cache() {
  constexpr int sizes = 64;
  constexpr int per_size = 16;  // more than the cache keeps
  void* held[sizes * per_size];
  int count = 0;
  for (int i = 0; i < sizes; ++i)
    for (int k = 0; k < per_size; ++k)
      if (void* p = malloc(static_cast<size_t>(24 + 16 * i))) {
        sodium_memzero(p, malloc_usable_size(p));
        held[count++] = p;
      }
  for (int i = 0; i < count; ++i) free(held[i]);
}
#endif
}  // namespace

FreedMemoryWipe::FreedMemoryWipe() {
#ifdef __GLIBC__
  const std::lock_guard lock(perturb_mutex);
  if (perturb_users++ == 0) mallopt(M_PERTURB, 0xee);
#endif
}

FreedMemoryWipe::~FreedMemoryWipe() {
#ifdef __GLIBC__
  wipe_thread_cache();
  const std::lock_guard lock(perturb_mutex);
  if (--perturb_users == 0) mallopt(M_PERTURB, environment_perturb());
#endif
}
