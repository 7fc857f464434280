/*
 * Derives two kinds of stored password proof with libsodium: a salted Argon2id string, which
 * verify_password checks later, and a SCRAM-SHA-256 verifier built from repeated HMACs. Each
 * public function initialises the library first, and both functions that make a proof wipe their
 * own UTF-8 copy of the password.
 */
#include "datamodule/password_hash.h"

#include <sodium.h>

#include <QByteArray>
#include <algorithm>
#include <array>
#include <stdexcept>

namespace {
void ensure_sodium() {
  // Repeated calls are fine: sodium_init returns 1 when already initialised, and only a negative
  // result means failure.
  if (sodium_init() < 0) throw std::runtime_error("無法初始化 libsodium");
}
}  // namespace

QString hash_password(const QString& password) {
  ensure_sodium();
  QByteArray utf8 = password.toUtf8();
  char out[crypto_pwhash_STRBYTES];
  const int rc =
      crypto_pwhash_str(out, utf8.constData(), static_cast<size_t>(utf8.size()),
                        crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
  // Wiped before the result is tested, so the copy is also cleared when hashing fails.
  sodium_memzero(utf8.data(), static_cast<size_t>(utf8.size()));
  if (rc != 0) throw std::runtime_error("計算密碼雜湊時記憶體不足");
  return QString::fromLatin1(out);
}

bool verify_password(const QString& stored_hash, QByteArrayView password_utf8) {
  ensure_sodium();
  const QByteArray hash = stored_hash.toLatin1();
  // An empty stored hash matches no password. Salt and cost limits are read from the hash string
  // itself, so hashes made with other limits still verify.
  return !hash.isEmpty() &&
         crypto_pwhash_str_verify(hash.constData(), password_utf8.data(),
                                  static_cast<unsigned long long>(password_utf8.size())) == 0;
}

namespace {
using Digest = std::array<unsigned char, crypto_auth_hmacsha256_BYTES>;

// The init, update, final form takes a key of any length, which the password needs when it serves
// as the key.
Digest hmac(const unsigned char* key, size_t key_len, const unsigned char* msg, size_t msg_len) {
  Digest out;
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, key, key_len);
  crypto_auth_hmacsha256_update(&state, msg, msg_len);
  crypto_auth_hmacsha256_final(&state, out.data());
  return out;
}

QByteArray bytes(const Digest& d) {
  return QByteArray(reinterpret_cast<const char*>(d.data()), static_cast<int>(d.size()));
}
}  // namespace

QString scram_sha256_verifier(const QString& password) {
  ensure_sodium();
  constexpr int iterations = 4096;
  unsigned char salt[16];
  randombytes_buf(salt, sizeof salt);
  QByteArray pw = password.toUtf8();
  const auto* key = reinterpret_cast<const unsigned char*>(pw.constData());

  // PBKDF2-HMAC-SHA-256 with one output block.
  unsigned char first[sizeof salt + 4];
  std::copy(salt, salt + sizeof salt, first);
  // The salt is followed by the block number 1 as four big-endian bytes. One block is enough,
  // since the 32 bytes wanted are exactly one SHA-256 output.
  first[sizeof salt] = 0;
  first[sizeof salt + 1] = 0;
  first[sizeof salt + 2] = 0;
  first[sizeof salt + 3] = 1;
  Digest u = hmac(key, static_cast<size_t>(pw.size()), first, sizeof first);
  Digest salted = u;
  // Starts at 1 because the first HMAC is already in salted; 4095 more rounds are XORed in, making
  // 4096.
  for (int i = 1; i < iterations; ++i) {
    u = hmac(key, static_cast<size_t>(pw.size()), u.data(), u.size());
    for (size_t j = 0; j < salted.size(); ++j) salted[j] ^= u[j];
  }
  static const char client_text[] = "Client Key";
  static const char server_text[] = "Server Key";
  const Digest client_key =
      hmac(salted.data(), salted.size(), reinterpret_cast<const unsigned char*>(client_text),
           sizeof client_text - 1);
  // The minus one leaves out the literal's terminating NUL, which would change the key.
  const Digest server_key =
      hmac(salted.data(), salted.size(), reinterpret_cast<const unsigned char*>(server_text),
           sizeof server_text - 1);
  Digest stored_key;
  crypto_hash_sha256(stored_key.data(), client_key.data(), client_key.size());
  sodium_memzero(salted.data(), salted.size());
  // key points into pw, so this wipe has to follow the last HMAC keyed with the password.
  sodium_memzero(pw.data(), static_cast<size_t>(pw.size()));

  // Base64 text contains no percent sign, so an inserted value cannot be mistaken for a later
  // placeholder.
  return QString("SCRAM-SHA-256$%1:%2$%3:%4")
      .arg(iterations)
      .arg(QString::fromLatin1(
          QByteArray(reinterpret_cast<const char*>(salt), sizeof salt).toBase64()))
      .arg(QString::fromLatin1(bytes(stored_key).toBase64()),
           QString::fromLatin1(bytes(server_key).toBase64()));
}
