#pragma once

#include <QByteArray>

#include <sodium.h>

// SHA-256 of a stream of bytes, fed in pieces. The update package's files are
// checked with it as they are read; libsodium's implementation is about
// twice as fast as QCryptographicHash's, which set the pace of the check.
class Sha256
{
public:
    Sha256();
    void addData(const char *data, qint64 size);
    // The 32-byte digest; the hash is spent afterwards.
    [[nodiscard]] QByteArray result();

private:
    crypto_hash_sha256_state state;
};
