#include "listwidget.h"

ListWidget::ListWidget(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("TAVRO"));
}
