/*
 * Draws a right-pointing arrow with a label above its shaft in a widget of fixed size. Setters
 * that affect the size go through fit(), which sets it and repaints; the others just ask for a
 * repaint. Sizing and painting both take the height from drawnHeight(), so the shaft stays in the
 * middle when the font makes the widget taller.
 */
#include "arrowwidget.h"

#include "palettecolours.h"

#include <QEvent>
#include <QLineF>
#include <QPainter>

ArrowWidget::ArrowWidget(QWidget *parent)
    : QWidget(parent)
{
    fit();
}

// An ascent of 20 with a line width of 1 gives 2 * (20 + 1 + 2) = 46 in place of the default 30.
int ArrowWidget::drawnHeight() const
{
    // The label stands on the shaft: a font whose letters rise higher than
    // half the height makes the arrow taller instead of losing their tops.
    return qMax(height, 2 * (fontMetrics().ascent() + lineWidth + 2));
}

QColor ArrowWidget::drawnColor() const
{
    return readableColour(
        color, palette().color(QPalette::Window), palette().color(QPalette::WindowText), kGraphicContrast);
}

void ArrowWidget::fit()
{
    setFixedSize(width, drawnHeight());
    update();
}

void ArrowWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fit();
}

void ArrowWidget::setSize(int w, int h)
{
    width = w;
    height = h;
    fit();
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
    fit();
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
    painter.setPen(QPen(QBrush(drawnColor()), lineWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setRenderHint(QPainter::Antialiasing, true);

    const int h = drawnHeight();
    const int y = h / 2 - lineWidth / 2;
    // Centred by the font's own widths, which a larger font widens.
    const int textX = qMax(0, width / 2 - fontMetrics().horizontalAdvance(label) / 2);
    painter.drawText(QPoint(textX, h / 2 - lineWidth - 2), label);
    painter.drawLine(QPoint(-2, y), QPoint(width, y));
    const QPointF tip(width, y);
    // With the defaults the barbs end at x = 80 - 10 / 1.7, about 74.1, 5 pixels above and below
    // the shaft; arrowSize / 2 is an integer division, so 11 gives 5 too.
    const double back = width - arrowSize / 1.7;
    painter.drawLine(QLineF(tip, QPointF(back, y + arrowSize / 2)));
    painter.drawLine(QLineF(tip, QPointF(back, y - arrowSize / 2)));
}
