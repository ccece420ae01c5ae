#pragma once

#include <QStyledItemDelegate>

// Paints cells without the focus frame, so a table reads as a plain list.
class NoFocusDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(
        QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
