#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A horizontal arrow pointing right, with a short text above its shaft: on
// the KQ3530A page it shows where the demodulated data leaves the chip.
// The widget's size is fixed to width x height.
class ArrowWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ArrowWidget(QWidget *parent = nullptr);

    void setSize(int w, int h);
    void setWidth(int w);
    void setHeight(int h);
    void setLineWidth(int w);
    void setArrowSize(int size);
    void setColor(const QColor &c);
    void setText(const QString &t);
    QString text() const { return label; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int width = 80;
    int height = 30;
    int lineWidth = 1;
    int arrowSize = 10;
    QColor color = Qt::black;
    QString label;
};
