#pragma once

#include "registercompare.h"

#include <QDialog>
#include <QMap>

class QLabel;
class QStandardItemModel;
class QTableView;

// The registers in which the board differs from the page, with both values
// and the settings that drive each one. Shows the result of a comparison;
// the register table runs it.
class CompareDialog : public QDialog
{
    Q_OBJECT

public:
    // compared: how many registers of the page were compared; names: the
    // chip's register names by address.
    CompareDialog(const QString &chipName, const QVector<RegisterDifference> &differences, int compared,
        const QMap<int, QString> &names, QWidget *parent = nullptr);

    QSize sizeHint() const override;

private:
    QLabel *summaryLabel = nullptr;
    QTableView *table = nullptr;
    QStandardItemModel *model = nullptr;
};
