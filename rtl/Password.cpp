/*
 * Turns passwords into self-contained hash strings and checks passwords against them; the string
 * carries its own salt and cost settings, so verifying needs nothing else stored, and both
 * directions initialise libsodium first.
 */
#include "Password.h"

#include <sodium.h>

#include <stdexcept>

namespace qen {

namespace {
void initSodium() {
    static const int ok = sodium_init();
    if (ok < 0) throw std::runtime_error("libsodium cannot be initialised");
}
}  // namespace

QString HashPassword(const QString& password) {
    initSodium();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), pw.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool VerifyPassword(const QString& storedHash, const QString& password) {
    initSodium();
    const QByteArray h = storedHash.toLatin1();
    // crypto_pwhash_STRBYTES counts the closing zero, so a string of that length or more cannot be
    // a hash.
    if (h.isEmpty() || h.size() >= crypto_pwhash_STRBYTES) return false;
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), pw.size()) == 0;
}

}  // namespace qen
