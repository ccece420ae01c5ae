/*
 * Hands painting to QStyledItemDelegate with the focus flag removed from the item's state.
 */
#include "nofocusdelegate.h"

void NoFocusDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The option is const, so a copy is changed; selection and other state flags stay.
    QStyleOptionViewItem plain(option);
    if (plain.state & QStyle::State_HasFocus)
        plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);
}
