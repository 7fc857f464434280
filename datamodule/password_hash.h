#pragma once

#include <QByteArrayView>
#include <QString>

// Argon2id password hashes (libsodium's self-describing string form) for the
// embedded database's sign-in accounts.
QString hash_password(const QString& password);
bool verify_password(const QString& stored_hash, QByteArrayView password_utf8);

// A PostgreSQL SCRAM-SHA-256 verifier of the password, so that a login role's
// password is set without the password itself crossing the connection.
QString scram_sha256_verifier(const QString& password);
