// The translations against the sources: lupdate run over the program's
// folders into a copy of each .ts must find every text translated, none gone
// from the sources, and each translation fit to stand in for its text.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>

namespace {

// One message element of a .ts file, joined with the name of the context it stands under. An empty
// type marks a finished translation, the only state the test lets through to its checks of the
// text.
struct Message
{
    QString context;
    QString source;
    QString translation;
    QString type; // "unfinished", "vanished", "obsolete" or empty
};

// Returns the messages in file order. The error is written only when the file cannot be opened or
// its XML is malformed, so the caller must pass in an empty string and look at it before using the
// list, which may hold the messages read up to the fault.
QVector<Message> readTs(const QString &path, QString &error)
{
    QVector<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Message current;
    while (!xml.atEnd()) {
        // A message is stored at its end tag, when its source and translation have both been read;
        // other tokens that are not start tags are passed over.
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            if (xml.isEndElement() && xml.name() == QLatin1String("message"))
                messages.append(current);
            continue;
        }
        if (xml.name() == QLatin1String("name")) {
            // The context's name comes once, ahead of its messages, so it is kept from one message
            // to the next.
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            // Starts from blank fields, so a message that lacks a translation element does not
            // inherit the one before it.
            current = Message();
            current.context = context;
        } else if (xml.name() == QLatin1String("source")) {
            current.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // The attributes belong to the start tag, so they are taken before readElementText
            // moves the reader on to the end tag.
            current.type = xml.attributes().value(QStringLiteral("type")).toString();
            current.translation = xml.readElementText();
        }
    }
    if (xml.hasError())
        error = xml.errorString();
    return messages;
}

// The markers are sorted so that a translation may reorder them: "%1 of %2" and "%2: %1" both give
// %1, %2. Repeats are kept, so a text using %1 twice does not equal one using it once.
QStringList placeholders(const QString &text)
{
    static const QRegularExpression marker(QStringLiteral("%\\d+"));
    QStringList found;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        found.append(it.next().captured());
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void everyTextTranslatedAndFit_data()
    {
        QTest::addColumn<QString>("ts");
        const QDir folder(qEnvironmentVariable("TAVRO_SOURCE_DIR") + QStringLiteral("/translations"));
        const QStringList files = folder.entryList({ QStringLiteral("*.ts") }, QDir::Files);
        // An unset TAVRO_SOURCE_DIR or an empty folder fails here instead of leaving the test
        // without rows.
        QVERIFY(!files.isEmpty());
        for (const QString &name : files)
            QTest::newRow(qPrintable(name)) << folder.filePath(name);
    }

    void everyTextTranslatedAndFit()
    {
        QFETCH(QString, ts);
        QTemporaryDir work;
        const QString copy = work.filePath(QStringLiteral("copy.ts"));
        QVERIFY(QFile::copy(ts, copy));
        // The copy takes over the permissions of its original, and lupdate must be able to write
        // to it even where the sources are read-only.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);

        QProcess lupdate;
        lupdate.setWorkingDirectory(qEnvironmentVariable("TAVRO_SOURCE_DIR"));
        lupdate.setProcessChannelMode(QProcess::MergedChannels);
        // The build passes the arguments as one string joined by "|", so no single argument may
        // contain that character.
        QStringList arguments = QStringLiteral(TAVRO_LUPDATE_ARGUMENTS).split(QLatin1Char('|'));
        arguments << QStringLiteral("-ts") << copy;
        lupdate.start(QStringLiteral(TAVRO_LUPDATE), arguments);
        // Waits up to two minutes. A program that does not start also ends here, and the merged
        // channels put its error output into the message.
        QVERIFY2(lupdate.waitForFinished(120000) && lupdate.exitCode() == 0, lupdate.readAll().constData());

        QString error;
        const QVector<Message> messages = readTs(copy, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(!messages.isEmpty());

        // Texts that keep their form in every language: the server protocol,
        // URL patterns, file dialog patterns, an option text the chip database
        // holds, the product's name beside a version or a chip.
        const QRegularExpression fixed(
            QStringLiteral("^(\\{\"cmd\"|https?:|\\.\\w+\\(\\*|Uart Tx$|TAVRO \\(%1\\)$|TAVRO %1)"));
        // Faults are gathered over the whole file, at most one for each message, so one run shows
        // them all.
        QStringList faults;
        for (const Message &m : messages) {
            const QString where = m.context + QStringLiteral(" \"") + m.source + QLatin1Char('"');
            if (m.type == QLatin1String("unfinished"))
                faults << where + QStringLiteral(": not translated (or changed since)");
            else if (!m.type.isEmpty())
                faults << where + QStringLiteral(": no longer in the sources");
            else if (m.translation.isEmpty())
                faults << where + QStringLiteral(": empty translation");
            else if (placeholders(m.source) != placeholders(m.translation))
                faults << where + QStringLiteral(": the translation's %n markers differ");
            else if (m.source.endsWith(QLatin1Char('\n')) != m.translation.endsWith(QLatin1Char('\n')))
                faults << where + QStringLiteral(": the translation's line end differs");
            else if (fixed.match(m.source).hasMatch() && m.translation != m.source)
                faults << where + QStringLiteral(": this text keeps its form in every language");
        }
        // Both values go into one arg() call because the faults quote source texts: a "%1" inside
        // them would be replaced by a second, chained call.
        QVERIFY2(faults.isEmpty(),
            qPrintable(QStringLiteral("%1 (see translations/README.md):\n  %2")
                           .arg(QFileInfo(ts).fileName(), faults.join(QStringLiteral("\n  ")))));
    }
};

QTEST_GUILESS_MAIN(TestTranslations)
#include "test_translations.moc"
