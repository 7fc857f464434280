/*
 * Finds out whether a port accepts stream connections without speaking the database protocol. The
 * host text is split at its commas; an entry goes either to a Unix socket path or to name
 * resolution, and both ways end in one non-blocking connect that is closed at once. The first
 * entry that accepts ends the search, so the time-out counts for a single address and the waits of
 * several add up.
 */
#include "datamodule/server_probe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QStringList>
#include <cerrno>
#include <cstring>

namespace {

// libpq's socket folder when neither the settings nor PGHOST name one.
constexpr const char* default_socket_folder = "/var/run/postgresql";

// Connects without blocking longer than `timeout_ms`, then closes again.
bool connects(int family, const sockaddr* address, socklen_t length, int timeout_ms) {
  const int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = connect(fd, address, length) == 0;
  // A non-blocking connect may still be under way here. The socket turns writable when the attempt
  // ends, whether it succeeded or failed, so SO_ERROR must be read to tell the two apart.
  if (!ok && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, timeout_ms) == 1) {
      int error = 0;
      socklen_t size = sizeof error;
      ok = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
  }
  close(fd);
  return ok;
}

bool socket_folder_listens(const QString& folder, int port, int timeout_ms) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = (folder + "/.s.PGSQL." + QString::number(port)).toLocal8Bit();
  // One byte must stay free for the closing zero, which the zero-initialised struct supplies; a
  // longer path counts as not listening.
  if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return false;
  std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
  return connects(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), sizeof address, timeout_ms);
}

bool host_listens(const QString& host, int port, int timeout_ms) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints,
                  &found) != 0)
    return false;
  bool ok = false;
  for (const addrinfo* a = found; a && !ok; a = a->ai_next)
    ok = connects(a->ai_family, a->ai_addr, a->ai_addrlen, timeout_ms);
  freeaddrinfo(found);
  return ok;
}

}  // namespace

bool server_listens(const QString& host, int port, int timeout_ms) {
  QString hosts = host;
  if (hosts.isEmpty()) hosts = qEnvironmentVariable("PGHOST", default_socket_folder);
  for (const QString& h : hosts.split(',', Qt::SkipEmptyParts)) {
    const QString name = h.trimmed();
    if (name.startsWith('/') ? socket_folder_listens(name, port, timeout_ms)
                             : host_listens(name, port, timeout_ms))
      return true;
  }
  return false;
}
