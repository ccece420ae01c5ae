#include "mainwindow.h"

#include "printwidget.h"

MainWindow::MainWindow(const QString &chipName, QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(chipName);
    addDockWidget(Qt::BottomDockWidgetArea, PrintWidget::instance());
}
