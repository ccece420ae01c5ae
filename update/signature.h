#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Ed25519 with detached signatures (the one-shot scheme, not the pre-hashed
// multi-part one), as the package tool signs manifests.

inline constexpr int kPublicKeyBytes = 32;
inline constexpr int kSignatureBytes = 64;

// Prepares the crypto library; false if it cannot be used. Safe to call often.
[[nodiscard]] bool cryptoReady();

// The bytes of a hex text of exactly `bytes` bytes (upper or lower case), or
// an empty array for anything else.
[[nodiscard]] QByteArray decodeHexKey(const QString &hex, int bytes);

// True when signature is a valid signature of message by publicKey.
[[nodiscard]] bool verifyDetached(
    const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey);

// True when one of the hex keys verifies the signature. validKeys tells how
// many of them were well-formed keys.
[[nodiscard]] bool verifyWithAnyKey(const QByteArray &message, const QByteArray &signature,
    const QStringList &publicKeysHex, int *validKeys = nullptr);
