#pragma once

#include <QMainWindow>

// Main window for one chip (placeholder until the window is built).
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(const QString &chipName, QWidget *parent = nullptr);
};
