#pragma once

#include <QString>

class QCommandLineParser;
class QStringList;

// What the command line asks of the program at start.
struct StartOptions
{
    bool help = false;
    bool version = false;
    QString chip; // part number of the chip whose main window opens
    QString language; // "en" or "zh_CN" when the command line chose one
    QString settingsFile; // a settings file to open
};

// The key of the user's language preference in the program's QSettings
// ("en" or "zh_CN"; absent or empty: follow the system).
inline constexpr const char *kLanguageSettingKey = "language";

// Declares the program's options on parser. The descriptions go through the
// translation function, so a parser set up after the translators were
// installed shows them in the chosen language.
void addStartOptions(QCommandLineParser &parser);

// Parses the arguments (the program's name first) with a parser set up by
// addStartOptions. False for a usage error, with error saying what is wrong:
// an unknown option, an option without its value, a language the program has
// no texts for, more than one settings file. What was understood is filled in
// all the same.
[[nodiscard]] bool readStartOptions(
    QCommandLineParser &parser, const QStringList &arguments, StartOptions &options, QString &error);

// The catalogue's spelling of a part number given on the command line: the
// exact name, else the first name that matches ignoring case; empty when the
// catalogue has none.
[[nodiscard]] QString findPartNumber(const QString &wanted, const QStringList &partNumbers);

// "en" or "zh_CN" for a language name such as "zh_CN", "zh-CN", "zh", "en" or
// "en_GB"; an empty text for a language the program has no texts for.
[[nodiscard]] QString knownLanguage(const QString &name);

// The language of the program's texts: the command line's choice, else the
// user's setting when it names a known language, else the first of the
// system's languages (QLocale::uiLanguages, in the user's order of
// preference) that the program has texts for, else English.
[[nodiscard]] QString chooseLanguage(
    const QString &requested, const QString &setting, const QStringList &systemLanguages);
