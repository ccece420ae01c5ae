#pragma once

#include <QDialog>

// The about box: program name and version, the maker's notice and the
// program's picture. The version is read from the chip database, where
// start-up stamped it.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);
};
