#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A horizontal arrow pointing right, with a short text above its shaft: on
// the KQ3530A page it shows where the demodulated data leaves the chip.
// The widget's size is fixed to width x height, taller where its font needs
// room for the label. It draws in its colour (black by default) wherever
// that reads on the palette's window, and in the palette's text colour where
// it does not (a dark palette).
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
    // The colour the arrow and its label are drawn in.
    QColor drawnColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int drawnHeight() const;
    void fit();

    int width = 80;
    int height = 30;
    int lineWidth = 1;
    int arrowSize = 10;
    QColor color = Qt::black;
    QString label;
};
