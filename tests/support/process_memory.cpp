/*
 * Searches the process's own memory for plain copies of a secret that the caller holds only
 * masked, and formats the hits as text. The address ranges come from /proc/self/maps and their
 * bytes are read through /proc/self/mem, one chunk at a time. The buffer for them is mapped before
 * the ranges are listed, so that the search can tell it by its start address and leave it out.
 */
#include "support/process_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <cstring>

namespace {
struct Region {
  quintptr start;
  quintptr end;
  QString name;
};

QList<Region> readable_regions() {
  QList<Region> regions;
  QFile maps("/proc/self/maps");
  if (!maps.open(QIODevice::ReadOnly | QIODevice::Text)) return regions;
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    // A line for anonymous memory has only five fields. From the sixth on they are the path,
    // joined again because a path may contain spaces.
    if (fields.size() < 5 || !fields[1].startsWith('r')) continue;
    const QList<QByteArray> range = fields[0].split('-');
    const QString name = fields.size() > 5 ? QString::fromLocal8Bit(fields.mid(5).join(' ')) : "";
    if (name == "[vvar]" || name == "[vsyscall]") continue;
    regions.append({range[0].toULongLong(nullptr, 16), range[1].toULongLong(nullptr, 16), name});
  }
  return regions;
}
}  // namespace

QList<MemoryHit> find_in_memory(const MaskedSecret& secret) {
  QList<MemoryHit> hits;
  const QByteArray& masked = secret.masked();
  const qsizetype n = masked.size();
  if (n == 0) return hits;
  // Read into memory of its own, outside every region the search reads.
  constexpr size_t chunk = 1 << 20;
  void* mapped = mmap(nullptr, chunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return hits;
  auto* buffer = static_cast<unsigned char*>(mapped);
  const auto own_start = reinterpret_cast<quintptr>(mapped);
  const int mem = open("/proc/self/mem", O_RDONLY);
  const QList<Region> regions = readable_regions();
  // Only this one byte is unmasked, since memchr needs its plain value; the rest is compared by
  // masking the memory byte instead.
  const auto first = static_cast<unsigned char>(masked[0] ^ MaskedSecret::mask);
  for (const Region& r : regions) {
    if (r.start == own_start) continue;
    for (quintptr at = r.start; at < r.end;) {
      const size_t want = std::min<quintptr>(chunk, r.end - at);
      const ssize_t got = pread(mem, buffer, want, static_cast<off_t>(at));
      if (got <= 0) break;
      const auto size = static_cast<size_t>(got);
      for (size_t i = 0; i + static_cast<size_t>(n) <= size;) {
        // The count covers only starts that leave room for n bytes: with size 10, n 4 and i 0 it
        // is 7, for positions 0 to 6.
        const void* found = memchr(buffer + i, first, size - static_cast<size_t>(n) + 1 - i);
        if (!found) break;
        const size_t pos =
            static_cast<size_t>(static_cast<unsigned char*>(const_cast<void*>(found)) - buffer);
        bool same = true;
        for (qsizetype j = 1; j < n && same; ++j)
          same = (buffer[pos + static_cast<size_t>(j)] ^ MaskedSecret::mask) ==
                 static_cast<unsigned char>(masked[j]);
        if (same) hits.append({at + pos, r.name});
        i = pos + 1;
      }
      // Chunks overlap by the secret's length, so a copy across two is found once.
      if (size < static_cast<size_t>(n) || at + size >= r.end) break;
      // With n = 16 a full chunk moves on by 1048576 - 16 + 1 = 1048561, so 15 bytes are read
      // again: enough to complete a split copy, too few to hold a whole one twice.
      at += size - static_cast<size_t>(n) + 1;
    }
  }
  close(mem);
  // The buffer still holds plain bytes of the regions read, so it is cleared before it is
  // unmapped.
  std::memset(buffer, 0, chunk);
  munmap(mapped, chunk);
  return hits;
}

QString describe(const QList<MemoryHit>& hits) {
  QStringList lines;
  for (const MemoryHit& h : hits)
    lines << QString("0x%1 %2")
                 .arg(h.address, 0, 16)
                 .arg(h.region.isEmpty() ? "(anonymous)" : h.region);
  return lines.join("; ");
}
