// Runs the real program in a scratch application folder.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// Starts the built programs as separate processes and judges them from outside: by exit status,
// output, the files they leave and the version in their database. The static helpers prepare a
// scratch folder, an environment and the database; the slots then start a program, wait with a
// time limit and compare. TAVRO_BUILD_DIR must name the build folder, since programs and data are
// taken from there.
class TestStartup : public QObject
{
    Q_OBJECT

    QString buildDir = qEnvironmentVariable("TAVRO_BUILD_DIR");

    // Puts a known version into a database before the program starts, so that a later change, or
    // the lack of one, can be seen.
    static bool setVersion(const QString &dbPath, const QString &version)
    {
        bool ok = false;
        {
            // The connection has a name of its own, so it does not replace the default connection
            // or clash with the one storedVersion() opens.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setter"));
            db.setDatabaseName(dbPath);
            if (db.open()) {
                QSqlQuery q(db);
                q.prepare(QStringLiteral("update mapTable set value=? where key='software_ver'"));
                q.addBindValue(version);
                // An update that matches no row still executes without error, so the affected row
                // is counted too: a database without the key gives false.
                ok = q.exec() && q.numRowsAffected() == 1;
            }
        }
        // Qt wants every QSqlDatabase and QSqlQuery on a connection gone before it is removed; the
        // inner block above ends their lives in time.
        QSqlDatabase::removeDatabase(QStringLiteral("setter"));
        return ok;
    }

    // Gives an empty string when the database cannot be opened or has no such row. Callers compare
    // with a real version, so either case counts as not matching.
    static QString storedVersion(const QString &dbPath)
    {
        QString result;
        {
            // Opened and removed anew on each call, so polling this function reads what the
            // running program has written in the meantime.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
            db.setDatabaseName(dbPath);
            if (db.open()) {
                QSqlQuery q(QStringLiteral("select value from mapTable where key='software_ver'"), db);
                if (q.next())
                    result = q.value(0).toString();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("probe"));
        return result;
    }

    // A copy of the built application folder: the program, its database
    // (writable, as a portable folder's is) and its translations.
    bool makeApp(const QString &dir) const
    {
        const QString bin = buildDir + QStringLiteral("/bin/");
        const QString db = dir + QStringLiteral("/data/tavro.db");
        // The chain stops at the first step that fails. Order matters: the folders must exist
        // before the copies, and the database must be copied before its permissions can be set.
        // QFile::copy does not overwrite, so dir has to be a fresh folder.
        return QDir(dir).mkpath(QStringLiteral("data")) && QDir(dir).mkpath(QStringLiteral("translations"))
            && QFile::copy(bin + QStringLiteral("tavro"), dir + QStringLiteral("/tavro"))
            && QFile::copy(bin + QStringLiteral("data/tavro.db"), db)
            && QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner)
            && QFile::copy(bin + QStringLiteral("translations/tavro_zh_CN.qm"),
                dir + QStringLiteral("/translations/tavro_zh_CN.qm"));
    }

    // An environment of the program's own: the user's folders in home, no
    // display unless offscreen is asked for, English unless lang says more.
    static QProcessEnvironment environment(
        const QString &home, bool offscreen, const QString &lang = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // These are removed first because inherited values would decide the result: LC_ALL and
        // LC_MESSAGES take precedence over LANG, and a developer's own display would hide a need
        // for one.
        for (const char *name :
            { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG" })
            env.remove(QLatin1String(name));
        if (offscreen)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // C.UTF-8 stands for a system without a language preference while keeping the output in
        // UTF-8, which the tests decode.
        env.insert(QStringLiteral("LANG"), lang.isEmpty() ? QStringLiteral("C.UTF-8") : lang);
        env.insert(QStringLiteral("HOME"), home);
        // Set as well as HOME, because inherited XDG folders would otherwise win over it and lead
        // the program to the real user's settings.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        return env;
    }

    static bool writeFile(const QString &path, const QByteArray &content)
    {
        QFile f(path);
        // Creates the parent folders first, as opening a file for writing does not. A short write
        // counts as failure too.
        return QDir().mkpath(QFileInfo(path).absolutePath()) && f.open(QIODevice::WriteOnly)
            && f.write(content) == content.size();
    }

private slots:
    void firstStartWritesConfigAndStampsVersion()
    {
        // This folder is built by hand without translations, to show that the first start works
        // without them.
        QTemporaryDir app;
        QVERIFY(QDir(app.path()).mkpath(QStringLiteral("data")));
        QVERIFY(QFile::copy(buildDir + QStringLiteral("/bin/tavro"), app.filePath(QStringLiteral("tavro"))));
        const QString db = app.filePath(QStringLiteral("data/tavro.db"));
        QVERIFY(QFile::copy(buildDir + QStringLiteral("/bin/data/tavro.db"), db));
        QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
        // The copy must begin at a version other than the one expected below; otherwise the wait
        // would succeed before the program had done anything.
        QVERIFY(setVersion(db, QStringLiteral("V2.0")));

        QProcess tavro;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        tavro.setProcessEnvironment(env);
        tavro.start(app.filePath(QStringLiteral("tavro")), QStringList());
        QVERIFY(tavro.waitForStarted());
        const QString config = app.filePath(QStringLiteral("data/config.xml"));
        // Polls the database for up to 15 seconds, because a start has no end that could be waited
        // for. The new version is the sign that the start got this far, so the configuration is
        // checked only after it.
        QTRY_VERIFY_WITH_TIMEOUT(storedVersion(db) == QLatin1String("V2.5"), 15000);
        QVERIFY(QFile::exists(config));
        // Stamping the version must not be followed by an exit; the program goes on running until
        // the test ends it.
        QCOMPARE(tavro.state(), QProcess::Running);
        tavro.terminate();
        QVERIFY(tavro.waitForFinished(10000));

        // Read only after the process has ended, so the file can no longer change under the test.
        QFile f(config);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(text.contains("<tavro version=\"V1.01\">"));
        QVERIFY(!text.contains("true"));
    }

    void withoutADisplayItSaysSo()
    {
        QProcess tavro;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // All three have to go: either display variable could provide a screen, and a platform
        // such as offscreen would need none.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        tavro.setProcessEnvironment(env);
        tavro.start(buildDir + QStringLiteral("/bin/tavro"), QStringList());
        QVERIFY(tavro.waitForFinished(10000));
        // Qt itself aborts when it finds no usable platform. A normal exit with status 1 and a
        // message shows that the program noticed the lack before that.
        QCOMPARE(tavro.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tavro.exitCode(), 1);
        QVERIFY(tavro.readAllStandardError().contains("no display"));
    }

    // Help and version need neither a display nor the application folder.
    void consoleAnswers_data()
    {
        // The setting column is the whole text of the user's settings file; an empty one means no
        // file is written.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<QString>("expected");

        const QString english = QStringLiteral("Configures radio transceiver chips");
        const QString chinese = QStringLiteral("配置无线收发器芯片");
        // An expected text that ends in a newline must be the complete output; without one it need
        // only occur in it. Version answers are therefore exact, while help may grow.
        QTest::newRow("--version") << QStringList { "--version" } << "" << QByteArray() << "tavro V2.5\n";
        QTest::newRow("-v") << QStringList { "-v" } << "" << QByteArray() << "tavro V2.5\n";
        QTest::newRow("--help") << QStringList { "--help" } << "" << QByteArray() << english;
        QTest::newRow("options") << QStringList { "-h" } << "" << QByteArray() << "--chip <part number>";
        QTest::newRow("Chinese system")
            << QStringList { "--help" } << "zh_CN.UTF-8" << QByteArray() << chinese;
        // The command line has to win over the system's language for the help text too.
        QTest::newRow("English asked for on a Chinese system")
            << QStringList { "--lang", "en", "--help" } << "zh_CN.UTF-8" << QByteArray() << english;
        // The language comes after --help here, so the whole line must be read before the help is
        // printed.
        QTest::newRow("Chinese asked for")
            << QStringList { "--help", "--lang=zh_CN" } << "" << QByteArray() << chinese;
        QTest::newRow("Chinese by the user's setting")
            << QStringList { "--help" } << "" << QByteArray("[General]\nlanguage=zh_CN\n") << chinese;
    }

    void consoleAnswers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, lang);
        QFETCH(QByteArray, setting);
        QFETCH(QString, expected);
        QTemporaryDir home;
        // Has to be in place before the start. The path matches the XDG_CONFIG_HOME that
        // environment() derives from the same home folder.
        if (!setting.isEmpty())
            QVERIFY(writeFile(home.filePath(QStringLiteral("config/tavro/tavro.conf")), setting));
        QProcess tavro;
        // With offscreen false there is neither a display nor a platform plugin to fall back on,
        // so an answer proves that none was needed.
        tavro.setProcessEnvironment(environment(home.path(), false, lang));
        tavro.start(buildDir + QStringLiteral("/bin/tavro"), arguments);
        QVERIFY(tavro.waitForFinished(10000));
        const QString out = QString::fromUtf8(tavro.readAllStandardOutput());
        QCOMPARE(tavro.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tavro.exitCode(), 0);
        if (expected.endsWith(QLatin1Char('\n')))
            QCOMPARE(out, expected);
        else
            QVERIFY2(out.contains(expected), qPrintable(out));
    }

    // The updater and the package tool answer the same way; the updater
    // prints nothing else.
    void otherPrograms_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("expected");

        QTest::newRow("update --version")
            << "bin/update/update" << QStringList { "--version" } << 0 << "update V2.5\n";
        QTest::newRow("update --help") << "bin/update/update" << QStringList { "--help" } << 0 << "[program]";
        // The expected text is not looked at when the exit code is not 0, so it stays empty in
        // such rows.
        QTest::newRow("update, unknown option")
            << "bin/update/update" << QStringList { "--bogus" } << 2 << "";
        QTest::newRow("package tool --version")
            << "tools/tavro-package" << QStringList { "--version" } << 0 << "tavro-package V2.5\n";
        QTest::newRow("package tool --help")
            << "tools/tavro-package" << QStringList { "--help" } << 0 << "verify";
        // build has a --version of its own, the package's.
        QTest::newRow("build --help")
            << "tools/tavro-package" << QStringList { "build", "--help" } << 0 << "--version <version>";
        QTest::newRow("package tool, no command") << "tools/tavro-package" << QStringList() << 2 << "";
        // The secret's file name x is given but the command is incomplete. It must fail before it
        // creates x, which the check of the folder at the end would find.
        QTest::newRow("package tool, missing option")
            << "tools/tavro-package" << QStringList { "keygen", "--out-secret", "x" } << 2 << "";
    }

    void otherPrograms()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, expected);
        QTemporaryDir work;
        QProcess process;
        // Relative names such as x resolve here, so whatever a program creates by mistake turns up
        // in this folder.
        process.setWorkingDirectory(work.path());
        process.start(buildDir + QLatin1Char('/') + program, arguments);
        QVERIFY(process.waitForFinished(10000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exitCode);
        // A usage error belongs on standard error alone: standard output must stay empty, so that
        // a script reading it gets no stray text.
        if (exitCode != 0)
            QVERIFY(out.isEmpty() && !process.readAllStandardError().isEmpty());
        else if (expected.endsWith(QLatin1Char('\n')))
            QCOMPARE(out, expected);
        else
            QVERIFY2(out.contains(expected), qPrintable(out));
        // Nothing was made: no key file, no package.
        QCOMPARE(QDir(work.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    // What the command line asks for cannot be done: a message and exit
    // status 2, no window.
    void usageErrors_data()
    {
        // The rows differ in how the mistake is found: some are plain parsing errors, while an
        // unknown chip can only be told with the catalogue at hand.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");

        QTest::newRow("unknown option") << QStringList { "--bogus" } << "Unknown option 'bogus'";
        QTest::newRow("unknown language") << QStringList { "--lang", "fr" } << "\"fr\"";
        QTest::newRow("two files") << QStringList { "a.tavro", "b.tavro" } << "one settings file";
        // The message must also list the known chips, beginning with KQ3530A, so the user can
        // correct the name.
        QTest::newRow("unknown chip") << QStringList { "--chip", "KQ9999" }
                                      << "There is no chip \"KQ9999\" in the catalogue. Known chips: KQ3530A";
        // The environment asks for no language, so the Chinese text can only come from --lang on
        // the same line as the mistake.
        QTest::newRow("in the chosen language")
            << QStringList { "--lang", "zh_CN", "--chip", "KQ9999" } << "芯片目录中没有“KQ9999”";
    }

    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        QTemporaryDir app;
        QTemporaryDir home;
        // A full copy is needed because the catalogue and the Chinese texts are looked up for some
        // of these messages.
        QVERIFY(makeApp(app.path()));
        QProcess tavro;
        // Offscreen is on, so a missing display cannot be the reason for the exit; that case ends
        // with status 1, not 2.
        tavro.setProcessEnvironment(environment(home.path(), true));
        tavro.start(app.filePath(QStringLiteral("tavro")), arguments);
        QVERIFY(tavro.waitForFinished(15000));
        const QString err = QString::fromUtf8(tavro.readAllStandardError());
        QCOMPARE(tavro.exitStatus(), QProcess::NormalExit);
        // Status 2 is what the other programs return for a wrong command line as well.
        QCOMPARE(tavro.exitCode(), 2);
        QVERIFY2(err.contains(expected), qPrintable(err));
    }

    // A file manager's "Open With" shows no standard error: a settings file
    // the start cannot use does not end the program, and a pipe nobody
    // writes, which a reader would wait on for ever, does not hold it. The
    // window the start shows without a file comes up with a box (the window
    // tests check the box), and standard error says why as well.
    void refusedFileStartsWithoutIt()
    {
        QTemporaryDir app;
        QTemporaryDir home;
        QVERIFY(makeApp(app.path()));
        const QString path = app.filePath(QStringLiteral("pipe.tavro"));
        // Nothing ever opens the pipe for writing, so a plain blocking open for reading would
        // hang. The start has to look at the kind of file first.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QProcess tavro;
        tavro.setProcessEnvironment(environment(home.path(), true));
        tavro.start(app.filePath(QStringLiteral("tavro")), { path });
        QVERIFY(tavro.waitForStarted());
        // The path is part of the expected text, so the message must name the file that was
        // refused.
        const QByteArray expected
            = QStringLiteral("tavro: %1 cannot be read: it is a pipe (FIFO), not a file").arg(path).toUtf8();
        QByteArray err;
        // Each read empties the buffer, so the pieces are added up until the message is complete.
        // The second condition ends the wait early if the program has stopped, and the check after
        // it then shows what was printed.
        QTRY_VERIFY_WITH_TIMEOUT(
            (err += tavro.readAllStandardError()).contains(expected) || tavro.state() != QProcess::Running,
            30000);
        QVERIFY2(err.contains(expected), err.constData());
        // Unlike a usage error, a refused file must leave the program running.
        QCOMPARE(tavro.state(), QProcess::Running);
        tavro.terminate();
        QVERIFY(tavro.waitForFinished(10000));
    }

    // An installed folder (the marker; root could write there) is never
    // written to: the configuration, the lock and the site settings that
    // override the installed ones live in the user's folders, and the
    // installed database keeps its version. The main window that --chip opens
    // shows itself by its server probe, which reaches the server the user's
    // copy of the site settings names.
    void installedReadOnlyStartsInTheUsersFolders()
    {
        // The test waits for the program's server probe, and that needs a working ping. Where ping
        // is absent or not permitted, the test is skipped rather than failed, since the program
        // would not be at fault.
        QProcess ping;
        ping.start(QStringLiteral("ping"), { "-c", "1", "-W", "2", "127.0.0.1" });
        if (!ping.waitForFinished(10000) || ping.exitCode() != 0)
            QSKIP("ping to the loopback address does not work here; the probe needs it");

        QTemporaryDir app;
        QTemporaryDir home;
        QVERIFY(makeApp(app.path()));
        // The marker alone makes the folder count as installed. It stays writable, so the checks
        // below show that the program refrains from writing, not that it was prevented.
        QVERIFY(writeFile(app.filePath(QStringLiteral(".installed")), "installed\n"));
        const QString db = app.filePath(QStringLiteral("data/tavro.db"));
        // An older version on purpose: in a portable folder the first start would raise it to
        // V2.5.
        QVERIFY(setVersion(db, QStringLiteral("V2.0")));

        QTcpServer server;
        // Without a port argument the system picks a free one, so parallel runs do not collide;
        // the chosen port goes into the site settings below.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // Set up before the program starts, so no connection can be missed.
        QSignalSpy probed(&server, &QTcpServer::newConnection);
        // The user's copy names this test's server, and the intranet address is left empty. A
        // connection therefore proves that the file in the user's folder was the one read.
        QVERIFY(writeFile(home.filePath(QStringLiteral("config/tavro/tavro.ini")),
            QStringLiteral("[servers]\npublicAddress=127.0.0.1\npublicPort=%1\nintranetAddress=\n")
                .arg(server.serverPort())
                .toUtf8()));

        QProcess tavro;
        tavro.setProcessEnvironment(environment(home.path(), true));
        // Lower case on purpose: the part number is found in any case.
        tavro.start(app.filePath(QStringLiteral("tavro")), { "--chip", "kq3530a" });
        QVERIFY(tavro.waitForStarted());
        // wait() runs the event loop, which the server needs to notice a connection. It returns as
        // soon as one arrives, or false after 30 seconds.
        QVERIFY2(probed.wait(30000), tavro.readAllStandardError().constData());

        // A size above 0 is asked for, so an empty file left by a failed write does not pass.
        QVERIFY(QFileInfo(home.filePath(QStringLiteral("config/tavro/config.xml"))).size() > 0);
        QVERIFY(QFileInfo::exists(home.filePath(QStringLiteral("cache/tavro/tavro.lock"))));
        // The same files must be absent from the application folder; finding them in the user's
        // folders does not rule out a second copy there.
        QVERIFY(!QFileInfo::exists(app.filePath(QStringLiteral("data/config.xml"))));
        QVERIFY(!QFileInfo::exists(app.filePath(QStringLiteral(".tavro.lock"))));
        // Read while the program is still running, after the main window's probe, so the start has
        // already passed the point of interest.
        QCOMPARE(storedVersion(db), QStringLiteral("V2.0"));
        QCOMPARE(tavro.state(), QProcess::Running);
        tavro.terminate();
        QVERIFY(tavro.waitForFinished(10000));
    }
};

// The test process needs an event loop for its server and processes but no display; the program it
// starts brings its own platform setting.
QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
