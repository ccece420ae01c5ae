/*
 * Wraps libsodium's streaming SHA-256: construction starts the state, addData() feeds it and
 * result() ends it, once per object.
 */
#include "sha256.h"

Sha256::Sha256()
{
    crypto_hash_sha256_init(&state);
}

void Sha256::addData(const char *data, qint64 size)
{
    // A negative size cast to quint64 would become a huge length.
    if (size > 0)
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char *>(data), quint64(size));
}

QByteArray Sha256::result()
{
    QByteArray digest(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    crypto_hash_sha256_final(&state, reinterpret_cast<unsigned char *>(digest.data()));
    return digest;
}
