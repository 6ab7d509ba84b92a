#pragma once
// Salted slow password hashes (libsodium's Argon2id string form). No clear password is stored.

#include <QString>

namespace qen {

QString HashPassword(const QString& password);
bool VerifyPassword(const QString& storedHash, const QString& password);

}  // namespace qen
