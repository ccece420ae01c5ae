#pragma once

#include <QRect>
#include <QSize>
#include <QString>

// Menus and windows that suit the keyboard and the screen, as plain
// functions.

// The text of a menu entry with a mnemonic ("&System"). The letter is the
// first of a word, else any letter or digit, that no earlier entry of the
// same menu took (taken collects them, lower case). A translation without a
// usable Latin letter gets the source's letter after it in brackets
// ("系统(&S)"), as the desktop's own menus do. A text that already has one
// keeps it.
QString withMnemonic(const QString &shown, const QString &source, QString *taken);

// A window's minimum size on a screen: the wanted one, as far as the
// screen's available geometry (its panels left out) holds it with a title
// bar above.
QSize fittedMinimumSize(const QSize &wanted, const QRect &available);
