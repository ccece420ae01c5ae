/*
 * Exports a chip's register data in one of two formats chosen by the chip's cid. exportConfig()
 * leads the user through it: it proposes a name, asks for the path, completes the extension and
 * calls writeHeaderFile() or writeSbinFile(). Both writers refuse data without registers through
 * refuseEmpty() and save through writeAll(). The reason for a failure travels in lastError, which
 * showWriteFailure() puts into its message and errorString() hands to other callers.
 */
#include "exportdialog.h"

#include "chipdatabase.h"
#include "dboperator.h"
#include "exportformat.h"
#include "log.h"
#include "records.h"
#include "registerdata.h"
#include "savefile.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QUrl>

ExportDialog::ExportDialog()
    : QDialog(nullptr)
{
}

void ExportDialog::exportConfig(const ChipInfo &chip, const RegisterData &data)
{
    // An empty rf_config[][2] initialiser does not compile, and an empty
    // .sbin sets nothing: neither is worth a file.
    if (data.registers.isEmpty()) {
        QMessageBox::warning(this, tr("Tips"),
            tr("The settings of %1 give no registers; there is nothing to export.").arg(chip.name));
        return;
    }
    const bool sbin = chip.cid == kSbinChipCid;
    QSettings settings;
    const QString folder = settings.value(QLatin1String(kExportFolderKey)).toString();
    // Without a remembered folder the bare name is proposed, and the file dialog chooses where to
    // start.
    const QString proposed = proposedExportName(chip);
    QString path = QFileDialog::getSaveFileName(this, tr("please save data config file"),
        folder.isEmpty() ? proposed : QDir(folder).filePath(proposed),
        sbin ? tr(".sbin(*.sbin)") : tr(".h(*.h)"));
    // An empty path means the user cancelled; the remembered folder then stays as it was.
    if (path.isEmpty())
        return;
    path = withExportSuffix(path, chip);
    // Kept before the write, so the next export starts in this folder even if this write fails.
    settings.setValue(QLatin1String(kExportFolderKey), QFileInfo(path).absolutePath());

    if (sbin) {
        if (!writeSbinFile(path, data))
            showWriteFailure(path);
        return;
    }

    if (!writeHeaderFile(path, data)) {
        showWriteFailure(path);
        return;
    }

    // Two plain buttons; Escape answers "Cancel", as in every question.
    QMessageBox box(QMessageBox::Warning, tr("Exit"),
        tr("Do you want to open %1").arg(QFileInfo(path).fileName()), QMessageBox::NoButton, this);
    // The action role makes a button neither the default nor the answer to Escape, so both are set
    // explicitly below.
    QPushButton *ok = box.addButton(tr("OK"), QMessageBox::ActionRole);
    QPushButton *cancel = box.addButton(tr("Cancel"), QMessageBox::ActionRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == ok)
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString ExportDialog::proposedExportName(const ChipInfo &chip)
{
    // The part number as a file name: letters, digits, '-' and '_' only.
    QString name;
    // Every other character becomes an underscore, so a slash cannot split the name into folders:
    // "KQ35/A" gives "kq35_a_rf_config.h".
    for (const QChar c : chip.name.toLower())
        name += c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') ? c : QLatin1Char('_');
    // The separator is added only after a name, so a chip without one gets "rf_config.h" with no
    // leading underscore.
    if (!name.isEmpty())
        name += QLatin1Char('_');
    return name + QLatin1String(chip.cid == kSbinChipCid ? "rf_config.sbin" : "rf_config.h");
}

QString ExportDialog::withExportSuffix(const QString &path, const ChipInfo &chip)
{
    // Any extension the user typed is kept: "out.txt" stays, while "out" becomes "out.h" or
    // "out.sbin". The format written depends on the chip and not on this extension.
    if (!QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1String(chip.cid == kSbinChipCid ? ".sbin" : ".h");
}

bool ExportDialog::writeHeaderFile(const QString &path, const RegisterData &data)
{
    // Refused before the database is opened, as the version is needed only for a file that will be
    // written.
    if (refuseEmpty(path, data, "writeHeaderFile"))
        return false;
    DbOperator db;
    const QString version = storedSoftwareVersion(db);
    return writeAll(path,
        rfConfigHeaderBytes(QFileInfo(path).fileName(), version, QDateTime::currentDateTime(), data),
        "writeHeaderFile");
}

bool ExportDialog::writeSbinFile(const QString &path, const RegisterData &data)
{
    if (refuseEmpty(path, data, "writeSbinFile"))
        return false;
    return writeAll(path, sbinBytes(data), "writeSbinFile");
}

bool ExportDialog::refuseEmpty(const QString &path, const RegisterData &data, const char *operation)
{
    // True means refused, so the writers return false on it. With registers present lastError is
    // left alone, and writeAll() clears it.
    if (!data.registers.isEmpty())
        return false;
    lastError = tr("there are no registers to write");
    logText(QStringLiteral("[error] ExportDialog::%1() refuses %2: no registers to write\n")
                .arg(QLatin1String(operation), path));
    return true;
}

bool ExportDialog::writeAll(const QString &path, const QByteArray &bytes, const char *operation)
{
    // Cleared first, so that errorString() does not report an earlier failure after a successful
    // write.
    lastError.clear();
    if (saveFile(path, bytes, &lastError))
        return true;
    logText(QStringLiteral("[error] ExportDialog::%1() cannot write %2[error:%3]\n")
                .arg(QLatin1String(operation), path, lastError));
    return false;
}

void ExportDialog::showWriteFailure(const QString &path)
{
    // Shows whatever lastError holds, so it has to be called right after the failed writer.
    QMessageBox::warning(
        this, tr("Exit"), tr("%1 could not be written: %2").arg(QDir::toNativeSeparators(path), lastError));
}
