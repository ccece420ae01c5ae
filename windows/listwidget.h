#pragma once

#include <QWidget>

// Chip selection window (placeholder until the window is built).
class ListWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ListWidget(QWidget *parent = nullptr);
};
