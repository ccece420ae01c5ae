#include "shippeddatabase.h"

#include "dboperator.h"
#include "fixturedatabase.h"

#include <QTemporaryDir>

QString useShippedDatabase()
{
    static QTemporaryDir dir;
    static FixtureDatabase copy(dir.filePath(QStringLiteral("tavro.db")));
    // A table of rows that reads the catalogue may come first: listing the
    // rows with -datatags runs no initTestCase.
    static const QString error = [] {
        if (!dir.isValid())
            return QStringLiteral("cannot make a temporary folder: ") + dir.errorString();
        return copy.copyShipped() ? QString() : copy.errorString();
    }();
    if (error.isEmpty())
        DbOperator::setDatabasePath(copy.path());
    return error;
}
