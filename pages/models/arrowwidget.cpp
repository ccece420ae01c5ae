/*
 * Paints a right-pointing arrow with QPainter from the widget's own size, line and colour fields.
 * The setters store a value and then either fix the widget's size again or ask for a repaint;
 * paintEvent derives the geometry from the fields each time.
 */
#include "arrowwidget.h"

#include <QLineF>
#include <QPainter>

ArrowWidget::ArrowWidget(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(width, height);
}

void ArrowWidget::setSize(int w, int h)
{
    width = w;
    height = h;
    setFixedSize(width, height);
}

void ArrowWidget::setWidth(int w)
{
    setSize(w, height);
}

void ArrowWidget::setHeight(int h)
{
    setSize(width, h);
}

void ArrowWidget::setLineWidth(int w)
{
    lineWidth = w;
    update();
}

void ArrowWidget::setArrowSize(int size)
{
    arrowSize = size;
    update();
}

void ArrowWidget::setColor(const QColor &c)
{
    color = c;
    update();
}

void ArrowWidget::setText(const QString &t)
{
    label = t;
    update();
}

void ArrowWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setPen(QPen(QBrush(color), lineWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setRenderHint(QPainter::Antialiasing, true);

    const int y = height / 2 - lineWidth / 2;
    // About six pixels per character centres a short label over the shaft.
    painter.drawText(QPoint(width / 2 - 3 * label.size(), height / 2 - lineWidth - 2), label);
    painter.drawLine(QPoint(-2, y), QPoint(width, y));
    // With the default 80 x 30, line width 1 and arrow size 10, the tip is at (80, 15) and the
    // barbs end near x = 74.1, at y = 20 and 10.
    const QPointF tip(width, y);
    const double back = width - arrowSize / 1.7;
    painter.drawLine(QLineF(tip, QPointF(back, y + arrowSize / 2)));
    painter.drawLine(QLineF(tip, QPointF(back, y - arrowSize / 2)));
}
