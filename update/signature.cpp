/*
 * Checks Ed25519 signatures against a list of hex keys. verifyWithAnyKey() turns each text into
 * bytes with decodeHexKey() and passes the well-formed ones to verifyDetached(), which readies
 * libsodium itself, so callers need no set-up call.
 */
#include "signature.h"

#include <sodium.h>

#include <QRegularExpression>

bool cryptoReady()
{
    // sodium_init() is thread-safe and returns 1 once it has already run.
    return sodium_init() >= 0;
}

QByteArray decodeHexKey(const QString &hex, int bytes)
{
    // For 32 bytes the pattern asks for 64 digits. The test comes first because fromHex() skips
    // characters that are not hex digits instead of failing.
    const QRegularExpression pattern(QStringLiteral("^[0-9A-Fa-f]{%1}$").arg(bytes * 2));
    if (!pattern.match(hex).hasMatch())
        return QByteArray();
    return QByteArray::fromHex(hex.toLatin1());
}

bool verifyDetached(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey)
{
    // libsodium takes bare pointers and reads fixed lengths from them, so a shorter array would be
    // read past its end.
    if (!cryptoReady() || signature.size() != crypto_sign_BYTES
        || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
               reinterpret_cast<const unsigned char *>(message.constData()),
               static_cast<unsigned long long>(message.size()),
               reinterpret_cast<const unsigned char *>(publicKey.constData()))
        == 0;
}

bool verifyWithAnyKey(
    const QByteArray &message, const QByteArray &signature, const QStringList &publicKeysHex, int *validKeys)
{
    int valid = 0;
    bool verified = false;
    for (const QString &hex : publicKeysHex) {
        const QByteArray key = decodeHexKey(hex.trimmed(), kPublicKeyBytes);
        if (key.isEmpty())
            continue;
        // The loop goes on after a match, so that validKeys counts the well-formed keys behind it
        // too.
        ++valid;
        if (!verified && verifyDetached(message, signature, key))
            verified = true;
    }
    if (validKeys)
        *validKeys = valid;
    return verified;
}
