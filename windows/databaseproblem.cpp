/*
 * Builds a warning about the chip database and opens it without waiting for an answer.
 */
#include "databaseproblem.h"

#include "dboperator.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>

void showDatabaseProblem(QWidget *parent, const QString &reason)
{
    // Both values go in with one arg() call, so a "%2" inside the path is not taken for a
    // placeholder.
    const QString text = QCoreApplication::translate("DatabaseProblem",
        "The chip database %1 is busy or cannot be read:\n%2\n\n"
        "Close other programs that use it, or repair or replace the file, then try again.")
                             .arg(QDir::toNativeSeparators(DbOperator::databasePath()), reason);
    auto *box = new QMessageBox(QMessageBox::Warning, QCoreApplication::translate("DatabaseProblem", "Tips"),
        text, QMessageBox::Ok, parent);
    // The box outlives this function and therefore deletes itself once closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
