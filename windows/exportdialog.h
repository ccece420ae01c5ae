#pragma once

#include <QDialog>
#include <QString>

struct ChipInfo;
struct RegisterData;

// Export of a page's register data to a file: a .sbin image for the chip
// with cid 11, a C header for every other chip. The dialog itself is never
// shown; it parents the save dialog and the message boxes. Callers create it
// without parent right before an export and delete it afterwards.
// Where the folder of the last export is kept (QSettings).
constexpr char kExportFolderKey[] = "exportFolder";

class ExportDialog : public QDialog
{
    Q_OBJECT
public:
    ExportDialog();

    // Asks for a file name (proposing proposedExportName() in the folder of
    // the last export) and writes the file; a name without an extension gets
    // the format's. A failed write is reported
    // in a message box naming the file and the reason; data without
    // registers is refused with a message before any file is asked for.
    void exportConfig(const ChipInfo &chip, const RegisterData &data);

    // Both writers replace the file only once everything has been written,
    // so a failure leaves an older file untouched. On failure errorString()
    // tells why. Data without registers is refused and writes nothing.
    [[nodiscard]] bool writeHeaderFile(const QString &path, const RegisterData &data);
    [[nodiscard]] bool writeSbinFile(const QString &path, const RegisterData &data);

    QString errorString() const { return lastError; }

    // "kq3530a_rf_config.h", or "..._rf_config.sbin" for the chip of the
    // .sbin format.
    static QString proposedExportName(const ChipInfo &chip);
    // The path as chosen, with the format's extension added when it has none.
    static QString withExportSuffix(const QString &path, const ChipInfo &chip);

private:
    bool refuseEmpty(const QString &path, const RegisterData &data, const char *operation);
    bool writeAll(const QString &path, const QByteArray &bytes, const char *operation);
    void showWriteFailure(const QString &path);

    QString lastError;
};
