/*
 * Loads compiled translations and attaches them to the running application object, which therefore
 * has to exist before installTranslators is called. The program's own texts alone decide the
 * result.
 */
#include "translation.h"

#include "appfolder.h"
#include "log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QString translationsFolder()
{
    return appFolder() + QStringLiteral("/translations");
}

bool installTranslators(const QString &language, const QString &folder)
{
    if (language == QLatin1String("en"))
        return true;
    // Installing does not transfer ownership, so the application object is made the parent and
    // keeps the translator alive for later lookups; one that fails is deleted at once.
    auto *own = new QTranslator(QCoreApplication::instance());
    if (!own->load(QStringLiteral("tavro_") + language, folder)
        || !QCoreApplication::installTranslator(own)) {
        logText(QStringLiteral("[error] installTranslators() no texts for %1 in %2\n").arg(language, folder));
        delete own;
        return false;
    }
    // Missing toolkit texts only leave its standard buttons in English.
    auto *toolkit = new QTranslator(QCoreApplication::instance());
    if (toolkit->load(
            QStringLiteral("qtbase_") + language, QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(toolkit);
    else
        delete toolkit;
    return true;
}
