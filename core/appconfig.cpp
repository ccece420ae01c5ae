/*
 * Loads the program's switches from an XML file, first replacing a missing, empty, unreadable or
 * outdated one with a default document. The check and the reading are separate passes that each
 * open and parse the file anew. The check has to come first, because it may delete the file and
 * the reading pass does not look at the version.
 */
#include "appconfig.h"

#include "appfolder.h"
#include "log.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {
const QString kMinVersion = QStringLiteral("V1.01");
const QString kTrue = QStringLiteral("true");
} // namespace

AppConfig *AppConfig::instance()
{
    // A function-local static is initialised once even when threads race to the first call. The
    // object is never deleted, and later edits of the file do not reach it.
    static AppConfig *config = [] {
        qDebug() << appFolder();
        const QString path = configFilePath();
        // The user's folder may not exist yet; the application folder's data
        // folder is never created, a missing one leaves the switches false.
        if (isInstalledReadOnly())
            QDir().mkpath(QFileInfo(path).absolutePath());
        return new AppConfig(load(path));
    }();
    return config;
}

AppConfig AppConfig::load(const QString &path)
{
    AppConfig config;
    // A failed write is not reported here; with no file to read, the switches keep their false
    // defaults.
    if (!isValidFile(path))
        writeDefaultFile(path);
    config.readSwitches(path);
    return config;
}

bool AppConfig::isValidFile(const QString &path)
{
    QFileInfo info(path);
    if (!info.exists() || info.size() == 0)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        file.remove();
        return false;
    }
    QXmlStreamReader xml(&file);
    // The first tavro element decides. Malformed text before it ends the loop, and the file stays
    // in place for writeDefaultFile() to truncate.
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("tavro"))
            continue;
        // A plain text comparison: the file format has always ordered its
        // versions that way.
        const QString version = xml.attributes().value(QStringLiteral("version")).toString();
        // Against V1.01, V1.1 passes because its fourth character sorts higher, and V1.00 fails. A
        // missing attribute reads as empty text and fails too.
        if (version.compare(kMinVersion, Qt::CaseSensitive) >= 0)
            return true;
        file.close();
        file.remove();
        return false;
    }
    return false;
}

void AppConfig::writeDefaultFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument(QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("tavro"));
    xml.writeAttribute(QStringLiteral("version"), kMinVersion);
    // readSwitches() finds a leaf by its element name alone, so the name attribute and the
    // enclosing group do not affect reading.
    auto leaf = [&xml](const char *element, const char *name) {
        xml.writeStartElement(QLatin1String(element));
        xml.writeAttribute(QStringLiteral("name"), QLatin1String(name));
        xml.writeCharacters(QStringLiteral("false"));
        xml.writeEndElement();
    };
    xml.writeStartElement(QStringLiteral("menu"));
    leaf("test", "show");
    leaf("help", "dataUpdate");
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("debug"));
    leaf("mainTest", "mainTest");
    leaf("widget", "show");
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("itemEdit"));
    leaf("eid", "show");
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
}

void AppConfig::readSwitches(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = xml.name();
        bool *target = nullptr;
        if (name == QLatin1String("eid"))
            target = &showItemId;
        else if (name == QLatin1String("widget"))
            target = &showDebugConsole;
        else if (name == QLatin1String("mainTest"))
            target = &mainTest;
        else if (name == QLatin1String("test"))
            target = &showTestMenu;
        else if (name == QLatin1String("help"))
            target = &showDataUpdate;
        if (!target)
            continue;
        // A nested element is an error here: it ends the loop with this switch unchanged and
        // earlier ones kept. Only the exact text "true" switches on, and a repeated element
        // overrides the one before.
        const QString text = xml.readElementText();
        if (xml.hasError())
            break;
        *target = (text == kTrue);
    }
    if (xml.hasError())
        logText(QStringLiteral("XML读取错误：") + xml.errorString() + QLatin1Char('\n'));
}
