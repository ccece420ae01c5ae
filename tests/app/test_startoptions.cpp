// The program's command line, its choice of language and its translators,
// without a window.
#include "startoptions.h"
#include "translation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QtTest>

// Qt Test runs the private slots in the order they are declared and calls a slot once per row of
// the slot with the same name plus _data. The table slots feed plain functions, so only the
// translator test leaves anything behind in the process.
class TestStartOptions : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        // The column names must match the QFETCH names in parse(), and the column types must match
        // what the rows stream in. Qt Test stores a plain string literal as a QString, so "" fits
        // the text columns.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("file");

        // No arguments is a valid start: every option stays empty and no error text is left.
        QTest::newRow("nothing") << QStringList() << true << ""
                                 << ""
                                 << ""
                                 << "";
        QTest::newRow("chip") << QStringList { "--chip", "KQ3510A" } << true << ""
                              << "KQ3510A"
                              << ""
                              << "";
        // The joined form must give the same result as the two separate arguments of the row
        // above.
        QTest::newRow("chip with =") << QStringList { "--chip=KQ3570" } << true << ""
                                     << "KQ3570"
                                     << ""
                                     << "";
        QTest::newRow("language") << QStringList { "--lang", "zh_CN" } << true << ""
                                  << ""
                                  << "zh_CN"
                                  << "";
        // The spelling with a hyphen is accepted, but the option holds the underscore form, so
        // later code has one spelling to compare.
        QTest::newRow("language, other spelling") << QStringList { "--lang", "zh-CN" } << true << ""
                                                  << ""
                                                  << "zh_CN"
                                                  << "";
        QTest::newRow("file") << QStringList { "radio.tavro" } << true << ""
                              << ""
                              << ""
                              << "radio.tavro";
        // The file name contains a space and stays whole, because the arguments arrive as a list
        // and are not split again.
        QTest::newRow("all") << QStringList { "--lang", "en", "--chip", "KQ3530A", "a b.tavro" } << true << ""
                             << "KQ3530A"
                             << "en"
                             << "a b.tavro";
        // For failing rows the error column holds only a fragment of the message, so the wording
        // around it may change.
        QTest::newRow("unknown option") << QStringList { "--bogus" } << false << "bogus"
                                        << ""
                                        << ""
                                        << "";
        QTest::newRow("chip without its value") << QStringList { "--chip" } << false << "chip"
                                                << ""
                                                << ""
                                                << "";
        // A value of one blank is refused like a missing one, and the message names the option it
        // belongs to.
        QTest::newRow("empty chip") << QStringList { "--chip", " " } << false << "--chip"
                                    << ""
                                    << ""
                                    << "";
        QTest::newRow("unknown language") << QStringList { "--lang", "fr" } << false << "\"fr\""
                                          << ""
                                          << ""
                                          << "";
        // Only simplified Chinese is on offer, so another Chinese variant is an error here and is
        // not mapped to zh_CN.
        QTest::newRow("traditional Chinese") << QStringList { "--lang", "zh_TW" } << false << "zh_TW"
                                             << ""
                                             << ""
                                             << "";
        // The first file stays in the options although the call fails.
        QTest::newRow("two files") << QStringList { "a.tavro", "b.tavro" } << false << "one settings file"
                                   << ""
                                   << ""
                                   << "a.tavro";
        // Understood beside the mistake: the error is shown in this language.
        QTest::newRow("language beside an error")
            << QStringList { "--lang", "zh_CN", "--bogus" } << false << "bogus"
            << ""
            << "zh_CN"
            << "";
    }

    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        QFETCH(QString, chip);
        QFETCH(QString, language);
        QFETCH(QString, file);
        QCommandLineParser parser;
        addStartOptions(parser);
        StartOptions options;
        QString text;
        // QCommandLineParser takes the first entry as the program name; without it the first real
        // argument would be swallowed.
        arguments.prepend(QStringLiteral("tavro"));
        QCOMPARE(readStartOptions(parser, arguments, options, text), ok);
        // An empty error column demands an empty message, not just any message; otherwise the
        // fragment must occur in it.
        if (error.isEmpty())
            QVERIFY2(text.isEmpty(), qPrintable(text));
        else
            QVERIFY2(text.contains(error), qPrintable(text));
        // These are compared for failing rows too, so the tables also fix what the options hold
        // after an error.
        QCOMPARE(options.chip, chip);
        QCOMPARE(options.language, language);
        QCOMPARE(options.settingsFile, file);
        // No row asks for help or version, so neither flag may be set, whatever the outcome.
        QVERIFY(!options.help && !options.version);
    }

    void helpAndVersionBesideAMistake()
    {
        // A caller has to be able to answer a request for help or version even when the rest of
        // the line is wrong. Both calls must therefore return false and still set the flag,
        // whether the mistake is an unknown option or an unknown language.
        QCommandLineParser parser;
        addStartOptions(parser);
        StartOptions options;
        QString error;
        QVERIFY(
            !readStartOptions(parser, { "tavro", "-platform", "offscreen", "--version" }, options, error));
        QVERIFY(options.version);
        QVERIFY(!readStartOptions(parser, { "tavro", "--lang", "xx", "-h" }, options, error));
        QVERIFY(options.help);
    }

    void chooseLanguage_data()
    {
        // The three sources stand in order of precedence: command line, stored setting, then the
        // system's list of languages.
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QString>("language");

        QTest::newRow("English system") << ""
                                        << "" << QStringList { "en-US" } << "en";
        QTest::newRow("Chinese system") << ""
                                        << "" << QStringList { "zh-CN", "zh" } << "zh_CN";
        // Singapore's Chinese is served by the zh_CN texts, while Taiwan's in the next row falls
        // back to English.
        QTest::newRow("Singapore Chinese") << ""
                                           << "" << QStringList { "zh-SG" } << "zh_CN";
        QTest::newRow("Taiwan Chinese: no texts, English") << ""
                                                           << "" << QStringList { "zh-TW" } << "en";
        QTest::newRow("C locale") << ""
                                  << "" << QStringList { "C" } << "en";
        QTest::newRow("nothing known") << ""
                                       << "" << QStringList { "fr-FR", "de" } << "en";
        // The French entry is skipped, and zh-CN wins over en because it comes earlier in the
        // list, not because of any ranking between the two.
        QTest::newRow("first known in the user's order")
            << ""
            << "" << QStringList { "fr-FR", "zh-CN", "en" } << "zh_CN";
        QTest::newRow("setting over system") << ""
                                             << "en" << QStringList { "zh-CN" } << "en";
        // An unusable setting does not lead straight to English; the search goes on with the
        // system's list.
        QTest::newRow("unknown setting is passed over") << ""
                                                        << "klingon" << QStringList { "zh-CN" } << "zh_CN";
        QTest::newRow("command line over all") << "zh_CN"
                                               << "en" << QStringList { "en-US" } << "zh_CN";
    }

    void chooseLanguage()
    {
        QFETCH(QString, requested);
        QFETCH(QString, setting);
        QFETCH(QStringList, system);
        QFETCH(QString, language);
        // The leading :: is needed: inside the class the plain name finds the test slot, which
        // takes no arguments.
        QCOMPARE(::chooseLanguage(requested, setting, system), language);
    }

    void findPartNumber_data()
    {
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<QString>("found");
        QTest::newRow("exact") << "KQ3530A"
                               << "KQ3530A";
        QTest::newRow("any case") << "kq3530a"
                                  << "KQ3530A";
        // In the list below KQ3510A stands before kq3510a, so a search that ignored case from the
        // start would stop at the wrong one.
        QTest::newRow("exact before any case") << "kq3510a"
                                               << "kq3510a";
        QTest::newRow("unknown") << "KQ9999"
                                 << "";
        // KQ35 begins the upper-case entries of the list but equals none, so the result is empty,
        // as for an unknown name.
        QTest::newRow("a prefix is not a name") << "KQ35"
                                                << "";
    }

    void findPartNumber()
    {
        QFETCH(QString, wanted);
        QFETCH(QString, found);
        QCOMPARE(::findPartNumber(wanted, { "KQ3530A", "KQ3510A", "kq3510a" }), found);
    }

    // Runs last: the translators stay installed for the rest of the process.
    void translatorsOfTheBuild()
    {
        // The compiled translations come from the build folder, so TAVRO_BUILD_DIR must be set for
        // this test.
        const QString folder = qEnvironmentVariable("TAVRO_BUILD_DIR") + QStringLiteral("/bin/translations");
        const QString json = QStringLiteral(
            "{\"cmd\": \"10\",\"data\":[],\"len\": 0,\"result\": \"255\",\"user\": \"admin\"}");
        // English succeeds and leaves the source texts as they are.
        QVERIFY(installTranslators(QStringLiteral("en"), folder));
        QCOMPARE(QCoreApplication::translate("MainWindow", "Select Chips"), QStringLiteral("Select Chips"));
        // A folder without translations must report failure and leave the texts untranslated. This
        // has to be checked before the Chinese texts are installed, or the next comparison would
        // meet those.
        QVERIFY(!installTranslators(QStringLiteral("zh_CN"), folder + QStringLiteral("/missing")));
        QCOMPARE(QCoreApplication::translate("MainWindow", "Select Chips"), QStringLiteral("Select Chips"));

        QVERIFY(installTranslators(QStringLiteral("zh_CN"), folder));
        // Two contexts are sampled, because a text is looked up by its context together with its
        // source.
        QCOMPARE(QCoreApplication::translate("MainWindow", "Select Chips"), QStringLiteral("选择芯片"));
        QCOMPARE(QCoreApplication::translate("UpdateDialog", "Tips"), QStringLiteral("提示"));
        // Texts that are not for display keep their bytes in every language.
        QCOMPARE(QCoreApplication::translate("CheckNetworkThread", qPrintable(json)), json);
        // The placeholders must survive as well, since arg() fills them in afterwards.
        QCOMPARE(QCoreApplication::translate("CheckNetworkThread", "http://%1:%2%3"),
            QStringLiteral("http://%1:%2%3"));
        QCOMPARE(QCoreApplication::translate("KQ3530A", "Uart Tx"), QStringLiteral("Uart Tx"));
    }
};

// Creates a QCoreApplication only, so the test runs without a display. The moc include below is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestStartOptions)
#include "test_startoptions.moc"
