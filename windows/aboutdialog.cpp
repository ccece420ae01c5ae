/*
 * Builds the whole about box in its constructor: the version is read from the chip database, then
 * the picture is set beside a column of texts that ends with the Ok button. The widgets are made
 * without a parent and get the dialog as theirs when the outer layout takes in the rows.
 */
#include "aboutdialog.h"

#include "chipdatabase.h"
#include "dboperator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
{
    DbOperator db;
    const QString version = storedSoftwareVersion(db);

    auto *picture = new QLabel;
    // Only the width is given and the height follows in proportion: 256 by 128 pixels would become
    // 128 by 64.
    picture->setPixmap(
        QPixmap(QStringLiteral(":/images/tavro.png")).scaledToWidth(128, Qt::FastTransformation));

    auto *okBtn = new QPushButton(tr("Ok"));
    connect(okBtn, &QPushButton::clicked, this, &QDialog::close);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(okBtn);

    auto *textColumn = new QVBoxLayout;
    // The line break at the end of a label's text leaves an empty line before the next one.
    textColumn->addWidget(new QLabel(tr("TAVRO %1\n").arg(version)));
    textColumn->addWidget(new QLabel(tr("Copyright (c) 2026 Kelma")));
    textColumn->addWidget(new QLabel(tr("All rights reserved.\n")));
    textColumn->addWidget(new QLabel(tr("https://www.kelma.example\n")));
    textColumn->addLayout(buttonRow);

    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(picture);
    row->addLayout(textColumn);
    row->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addLayout(row);
    layout->addStretch();
}
