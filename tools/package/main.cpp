// tavro-package: signing keys and signed update packages.
//
//   tavro-package --help | --version | COMMAND --help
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
#include "version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

// A command that lacks one of the options it needs.
constexpr int kMissingOption = -1;

// Messages go to standard error, the success line of verify included; standard output carries only
// help and version texts.
void say(const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stderr);
}

// One command per run: the first positional argument chooses it, and its
// options are declared before the command line is parsed again.
struct Command
{
    // Compared with the first argument exactly, so case matters and abbreviations do not match.
    const char *name;
    const char *summary;
    QList<QCommandLineOption> options;
    QString positional; // "" for none
};

// These options are objects rather than bare names because each is used twice: copied into
// kCommands for parsing and help, and passed to value() by the command that reads it. They must
// stay above kCommands, since objects in one source file are initialised from top to bottom.
const QCommandLineOption kOutSecret(QStringLiteral("out-secret"),
    QStringLiteral("Secret key file to create (mode 0600)."), QStringLiteral("file"));
const QCommandLineOption kOutPublic(
    QStringLiteral("out-public"), QStringLiteral("Public key file to create."), QStringLiteral("file"));
const QCommandLineOption kKey(
    QStringLiteral("key"), QStringLiteral("Secret key file to sign with."), QStringLiteral("file"));
const QCommandLineOption kProduct(
    QStringLiteral("product"), QStringLiteral("Product name (tavro)."), QStringLiteral("name"));
const QCommandLineOption kVersion(QStringLiteral("version"),
    QStringLiteral("Version of the package, V2.6 for example."), QStringLiteral("version"));
const QCommandLineOption kFrom(QStringLiteral("from"),
    QStringLiteral("Folder laid out like the application folder."), QStringLiteral("folder"));
const QCommandLineOption kOut(
    QStringLiteral("out"), QStringLiteral("Package file to write."), QStringLiteral("file"));
const QCommandLineOption kFolder(QStringLiteral("folder"),
    QStringLiteral("Top-level folder inside the package (default: product-version)."),
    QStringLiteral("name"));
const QCommandLineOption kPublicKey(
    QStringLiteral("public-key"), QStringLiteral("Public key file to verify with."), QStringLiteral("file"));
const QCommandLineOption kInstalled(QStringLiteral("installed"),
    QStringLiteral("Version the package must be newer than."), QStringLiteral("version"));

// The order matters: main picks the function to run by position, 0 for keygen, 1 for build and
// anything else for verify. An entry inserted elsewhere than at the end would shift that mapping.
const Command kCommands[] = {
    { "keygen", "Makes an Ed25519 key pair.", { kOutSecret, kOutPublic }, QString() },
    { "build", "Builds a signed update package.", { kKey, kProduct, kVersion, kFrom, kOut, kFolder },
        QString() },
    { "verify", "Checks a package as the updater would.", { kPublicKey, kProduct, kInstalled },
        QStringLiteral("package") },
};

// The negative width pads names on the right to 8 characters, so the summaries line up: "build"
// gets three spaces, then the two of the format. A longer name would push its summary out of the
// column.
QString commandList()
{
    QString text = QStringLiteral("\n\nCommands (COMMAND --help lists a command's options):");
    for (const Command &command : kCommands)
        text += QStringLiteral("\n  %1  %2")
                    .arg(QLatin1String(command.name), -8)
                    .arg(QLatin1String(command.summary));
    return text;
}

// Returns 2, so that a caller can tell a wrong command line from a command that ran and failed,
// which gives 1.
int usageError(const QString &message, const QString &hint)
{
    say(QStringLiteral("tavro-package: %1\n%2").arg(message, hint));
    return 2;
}

// NewOnly makes the open fail when the path exists, so an earlier key is never overwritten. The
// permissions are narrowed while the file is still empty, before any secret byte is written to it.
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
    // QFile buffers writes, so write() alone can report success for bytes the disk later refuses;
    // flush() brings such an error out while it can still be returned.
    return file.write(content) == content.size() && file.flush();
}

// Returns the decoded key, or an empty array after saying why, so callers only have to stop.
// Trimming drops the newline that keygen puts after the digits.
QByteArray readHexKey(const QString &path, int bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("cannot read %1").arg(path));
        return QByteArray();
    }
    const QByteArray key = decodeHexKey(QString::fromLatin1(file.readAll().trimmed()), bytes);
    // The message counts hex digits, two for each byte: a key of 32 bytes is asked for as 64
    // digits.
    if (key.isEmpty())
        say(QStringLiteral("%1 does not hold a key of %2 hex digits").arg(path).arg(bytes * 2));
    return key;
}

// Both paths are checked before a pair is generated, so a missing option leaves no file behind.
int keygen(const QCommandLineParser &options)
{
    const QString secretPath = options.value(kOutSecret);
    const QString publicPath = options.value(kOutPublic);
    if (secretPath.isEmpty() || publicPath.isEmpty())
        return kMissingOption;
    KeyPair pair;
    if (!generateKeyPair(pair)) {
        say(QStringLiteral("cannot make a key pair"));
        return 1;
    }
    // The public file is attempted only once the secret one is completely written, so a public key
    // is not left without its secret half.
    if (!writeNewFile(secretPath, pair.seed.toHex() + '\n', true)
        || !writeNewFile(publicPath, pair.publicKey.toHex() + '\n', false))
        return 1;
    return 0;
}

// The folder name is the one option not required here; it goes into the recipe as given, possibly
// empty. The key is read only after the other options are known to be present.
int build(const QCommandLineParser &options)
{
    PackageRecipe recipe;
    recipe.product = options.value(kProduct);
    recipe.version = options.value(kVersion);
    recipe.fromDir = options.value(kFrom);
    recipe.topFolder = options.value(kFolder);
    const QString keyPath = options.value(kKey);
    const QString out = options.value(kOut);
    if (recipe.product.isEmpty() || recipe.version.isEmpty() || recipe.fromDir.isEmpty() || keyPath.isEmpty()
        || out.isEmpty())
        return kMissingOption;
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

// Returns 0 only for an accepted package; an unreadable key and a refused package both give 1. The
// installed version is optional and is passed on even when it was not given.
int verify(const QCommandLineParser &options, const QStringList &positional)
{
    const QString keyPath = options.value(kPublicKey);
    const QString product = options.value(kProduct);
    if (keyPath.isEmpty() || product.isEmpty() || positional.size() != 1)
        return kMissingOption;
    const QByteArray key = readHexKey(keyPath, kPublicKeyBytes);
    if (key.isEmpty())
        return 1;
    // The key was decoded first to check its form and length, then turned back into hex because
    // verifyPackage takes a list of keys as text.
    const PackageCheck check = verifyPackage(
        positional.first(), { QString::fromLatin1(key.toHex()) }, product, options.value(kInstalled));
    if (!check.ok) {
        say(QStringLiteral("refused: %1").arg(check.reason));
        return 1;
    }
    say(QStringLiteral("ok: %1 %2").arg(product, check.version));
    return 0;
}

} // namespace

// Exit status is 0 when the command succeeded or help or version was shown, 1 when the command
// failed, and 2 when the command line was wrong.
int main(int argc, char *argv[])
{
    QCoreApplication::setOrganizationName(QStringLiteral("tavro"));
    QCoreApplication::setApplicationName(QStringLiteral("tavro-package"));
    QCoreApplication::setApplicationVersion(QLatin1String(kSoftwareVersion));
    QCoreApplication app(argc, argv);

    // The command comes first; only then are its options known (build has a
    // --version of its own, the package's).
    const QStringList arguments = QCoreApplication::arguments();
    const Command *command = nullptr;
    for (const Command &candidate : kCommands) {
        // value(1) yields an empty string instead of failing when there is no argument, which
        // matches no command and leaves the pointer null.
        if (arguments.value(1) == QLatin1String(candidate.name))
            command = &candidate;
    }
    if (!command) {
        QCommandLineParser top;
        top.setApplicationDescription(
            QStringLiteral("Makes signing keys and signed TAVRO update packages.") + commandList());
        const QCommandLineOption help = top.addHelpOption();
        const QCommandLineOption version = top.addVersionOption();
        top.addPositionalArgument(QStringLiteral("command"), QStringLiteral("keygen, build or verify."),
            QStringLiteral("command [options]"));
        (void)top.parse(arguments);
        // The parse result is ignored on purpose: help and version are honoured even beside an
        // unknown option, and everything else in this branch ends in a usage error anyway.
        if (top.isSet(help)) {
            std::fputs(qPrintable(top.helpText()), stdout);
            return 0;
        }
        if (top.isSet(version)) {
            std::fputs(qPrintable(QStringLiteral("tavro-package %1\n").arg(QLatin1String(kSoftwareVersion))),
                stdout);
            return 0;
        }
        const QString given = top.positionalArguments().value(0);
        return usageError(given.isEmpty() ? QStringLiteral("no command given")
                                          : QStringLiteral("unknown command %1").arg(given),
            QStringLiteral("See tavro-package --help."));
    }

    // This parser gets no version option of Qt's own, because that would claim the name build uses
    // for the package's version.
    QCommandLineParser parser;
    parser.setApplicationDescription(QLatin1String(command->summary));
    const QCommandLineOption help = parser.addHelpOption();
    for (const QCommandLineOption &option : command->options)
        parser.addOption(option);
    // Declared so that the command's name appears in the usage line of the help. The parser also
    // returns it as the first positional argument, which is why it is skipped further down.
    parser.addPositionalArgument(QLatin1String(command->name), QStringLiteral("The command."));
    if (!command->positional.isEmpty())
        parser.addPositionalArgument(command->positional, QStringLiteral("The package to check."));
    const bool parsed = parser.parse(arguments);
    // Help is looked at before the parse error, so asking for it works even when the rest of the
    // line is wrong.
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    const QString hint = QStringLiteral("See tavro-package %1 --help.").arg(QLatin1String(command->name));
    if (!parsed)
        return usageError(parser.errorText(), hint);
    const QStringList positional = parser.positionalArguments().mid(1);
    // For "build extra" the positional arguments are build and extra; one is left after the
    // command where none is allowed, so it is rejected. Past this check verify has exactly one
    // package path.
    if (positional.size() != (command->positional.isEmpty() ? 0 : 1))
        return usageError(QStringLiteral("wrong number of arguments"), hint);
    int rc = 0;
    if (command == &kCommands[0])
        rc = keygen(parser);
    else if (command == &kCommands[1])
        rc = build(parser);
    else
        rc = verify(parser, positional);
    // The commands return 0, 1 or this marker. Translating it here keeps the hint text in one
    // place and keeps -1 from becoming the exit status.
    if (rc == kMissingOption)
        return usageError(QStringLiteral("an option this command needs is missing"), hint);
    return rc;
}
