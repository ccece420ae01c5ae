/*
 * Turns the command line into a StartOptions value and matches part numbers and language names
 * against those the program knows. A parser has to go through addStartOptions before
 * readStartOptions, because the latter looks options up by the names declared there. knownLanguage
 * is the common filter for languages: readStartOptions uses it to refuse a --lang value, and
 * chooseLanguage passes each candidate through it.
 */
#include "startoptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLocale>
#include <QStringList>

namespace {

const QString kChip = QStringLiteral("chip");
const QString kLang = QStringLiteral("lang");

} // namespace

void addStartOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QCoreApplication::translate("StartOptions",
        "Configures radio transceiver chips and writes their registers to an evaluation board."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(QCommandLineOption(kChip,
        QCoreApplication::translate("StartOptions",
            "Opens the main window for the chip with this part number instead of the chip list."),
        QCoreApplication::translate("StartOptions", "part number")));
    parser.addOption(QCommandLineOption(kLang,
        QCoreApplication::translate("StartOptions",
            "Shows the program in this language: en or zh_CN (default: the language setting, else the "
            "system's)."),
        QCoreApplication::translate("StartOptions", "language")));
    parser.addPositionalArgument(QStringLiteral("file"),
        QCoreApplication::translate("StartOptions", "A settings file to open."), QStringLiteral("[file]"));
}

bool readStartOptions(
    QCommandLineParser &parser, const QStringList &arguments, StartOptions &options, QString &error)
{
    options = StartOptions();
    // The same options and error may go through two parses in a row, so leftovers of the first are
    // dropped; the result below also depends on error starting empty.
    error.clear();
    // Everything that was understood is kept even beside a mistake: help and
    // version are answered all the same, and the language shows the error.
    const bool parsed = parser.parse(arguments);
    options.help = parser.isSet(QStringLiteral("help"));
    options.version = parser.isSet(QStringLiteral("version"));
    const QString language = parser.value(kLang);
    options.language = knownLanguage(language);
    options.chip = parser.value(kChip).trimmed();
    const QStringList files = parser.positionalArguments();
    if (!files.isEmpty())
        options.settingsFile = files.first();

    // Only the first mistake found is reported. The isSet tests tell an option with an unusable
    // value from one left out: a --chip of blanks is trimmed to nothing and refused, while no
    // --chip at all is fine.
    if (!parsed)
        error = parser.errorText();
    else if (parser.isSet(kLang) && options.language.isEmpty())
        error = QCoreApplication::translate(
            "StartOptions", "The program has no texts in the language \"%1\"; it knows en and zh_CN.")
                    .arg(language);
    else if (parser.isSet(kChip) && options.chip.isEmpty())
        error = QCoreApplication::translate("StartOptions", "The option --chip needs a part number.");
    else if (files.size() > 1)
        error
            = QCoreApplication::translate("StartOptions", "Only one settings file can be opened at a time.");
    return error.isEmpty();
}

QString findPartNumber(const QString &wanted, const QStringList &partNumbers)
{
    // A separate exact pass lets an exact name win over an earlier one differing in case: "ab1" in
    // the list "AB1", "ab1" gives "ab1", not "AB1".
    for (const QString &name : partNumbers) {
        if (name == wanted)
            return name;
    }
    for (const QString &name : partNumbers) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return name;
    }
    return QString();
}

QString knownLanguage(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QString();
    // A name QLocale cannot interpret becomes the C locale, which fails both language tests and
    // ends as an empty text.
    const QLocale locale(trimmed);
    if (locale.language() == QLocale::English)
        return QStringLiteral("en");
    // "zh" resolves to the simplified script and passes; "zh_TW" resolves to the traditional one
    // and counts as unknown.
    if (locale.language() == QLocale::Chinese && locale.script() != QLocale::TraditionalChineseScript)
        return QStringLiteral("zh_CN");
    return QString();
}

QString chooseLanguage(const QString &requested, const QString &setting, const QStringList &systemLanguages)
{
    // An unknown choice is skipped, not an error: with nothing requested, a setting of "fr" and
    // system languages "de-DE", "zh-CN", the result is "zh_CN".
    for (const QString &choice : { requested, setting }) {
        const QString language = knownLanguage(choice);
        if (!language.isEmpty())
            return language;
    }
    for (const QString &choice : systemLanguages) {
        const QString language = knownLanguage(choice);
        if (!language.isEmpty())
            return language;
    }
    return QStringLiteral("en");
}
