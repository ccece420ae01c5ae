// tavro-package: signing keys and signed update packages.
//
//   tavro-package keygen --out-secret FILE --out-public FILE
//   tavro-package build --key SECRET --product tavro --version V2.6 --from DIR --out PKG.zip [--folder NAME]
//   tavro-package verify --public-key FILE --product tavro [--installed V2.5] PKG.zip
//
// Keys are hex text files. The secret file is created readable by its owner
// only and must never be committed; the public key goes into [update]
// publicKey (or publicKey2) of data/tavro.ini.

#include "packagebuilder.h"
#include "packagecheck.h"
#include "signature.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QStringList>

#include <cstdio>

namespace {

void say(const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stderr);
}

int usage()
{
    say(QStringLiteral(
        "usage:\n"
        "  tavro-package keygen --out-secret FILE --out-public FILE\n"
        "  tavro-package build --key SECRET --product NAME --version V2.6 --from DIR --out PKG.zip [--folder "
        "NAME]\n"
        "  tavro-package verify --public-key FILE --product NAME [--installed VERSION] PKG.zip"));
    return 2;
}

// Options as --name value pairs; anything else goes to positional.
bool parseOptions(const QStringList &args, QHash<QString, QString> &options, QStringList &positional)
{
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i).startsWith(QLatin1String("--"))) {
            if (i + 1 >= args.size())
                return false;
            options.insert(args.at(i).mid(2), args.at(i + 1));
            ++i;
        } else {
            positional.append(args.at(i));
        }
    }
    return true;
}

bool writeNewFile(const QString &path, const QByteArray &content, bool secret)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        say(QStringLiteral("cannot create %1: %2").arg(path, file.errorString()));
        return false;
    }
    if (secret && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        say(QStringLiteral("cannot restrict %1").arg(path));
        return false;
    }
    return file.write(content) == content.size() && file.flush();
}

QByteArray readHexKey(const QString &path, int bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("cannot read %1").arg(path));
        return QByteArray();
    }
    const QByteArray key = decodeHexKey(QString::fromLatin1(file.readAll().trimmed()), bytes);
    if (key.isEmpty())
        say(QStringLiteral("%1 does not hold a key of %2 hex digits").arg(path).arg(bytes * 2));
    return key;
}

int keygen(const QHash<QString, QString> &options)
{
    const QString secretPath = options.value(QStringLiteral("out-secret"));
    const QString publicPath = options.value(QStringLiteral("out-public"));
    if (secretPath.isEmpty() || publicPath.isEmpty())
        return usage();
    KeyPair pair;
    if (!generateKeyPair(pair)) {
        say(QStringLiteral("cannot make a key pair"));
        return 1;
    }
    if (!writeNewFile(secretPath, pair.seed.toHex() + '\n', true)
        || !writeNewFile(publicPath, pair.publicKey.toHex() + '\n', false))
        return 1;
    return 0;
}

int build(const QHash<QString, QString> &options)
{
    PackageRecipe recipe;
    recipe.product = options.value(QStringLiteral("product"));
    recipe.version = options.value(QStringLiteral("version"));
    recipe.fromDir = options.value(QStringLiteral("from"));
    recipe.topFolder = options.value(QStringLiteral("folder"));
    const QString keyPath = options.value(QStringLiteral("key"));
    const QString out = options.value(QStringLiteral("out"));
    if (recipe.product.isEmpty() || recipe.version.isEmpty() || recipe.fromDir.isEmpty() || keyPath.isEmpty()
        || out.isEmpty())
        return usage();
    const QByteArray seed = readHexKey(keyPath, kSecretSeedBytes);
    if (seed.isEmpty())
        return 1;
    QString error;
    if (!buildPackage(recipe, seed, out, error)) {
        say(error);
        return 1;
    }
    return 0;
}

int verify(const QHash<QString, QString> &options, const QStringList &positional)
{
    const QString keyPath = options.value(QStringLiteral("public-key"));
    const QString product = options.value(QStringLiteral("product"));
    if (keyPath.isEmpty() || product.isEmpty() || positional.size() != 1)
        return usage();
    const QByteArray key = readHexKey(keyPath, kPublicKeyBytes);
    if (key.isEmpty())
        return 1;
    const PackageCheck check = verifyPackage(positional.first(), { QString::fromLatin1(key.toHex()) },
        product, options.value(QStringLiteral("installed")));
    if (!check.ok) {
        say(QStringLiteral("refused: %1").arg(check.reason));
        return 1;
    }
    say(QStringLiteral("ok: %1 %2").arg(product, check.version));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    QHash<QString, QString> options;
    QStringList positional;
    if (!parseOptions(args, options, positional))
        return usage();
    if (command == QLatin1String("keygen") && positional.isEmpty())
        return keygen(options);
    if (command == QLatin1String("build") && positional.isEmpty())
        return build(options);
    if (command == QLatin1String("verify"))
        return verify(options, positional);
    return usage();
}
