#pragma once

#include <QColor>
#include <QString>

class QPalette;

// Colours drawn on a palette, chosen or checked against it, as plain
// functions: the same views must read under a light and a dark palette.

// WCAG's figures: text needs 4.5, lines and frames 3.
constexpr double kTextContrast = 4.5;
constexpr double kGraphicContrast = 3.0;

// The relative luminance of a colour (0 black to 1 white).
double relativeLuminance(const QColor &colour);
// The contrast ratio of two colours (1 to 21) by their relative luminance.
double contrastRatio(const QColor &a, const QColor &b);
// A palette whose window is darker than its text.
bool isDarkPalette(const QPalette &palette);
// wanted when it reads on background with at least the minimum contrast,
// otherwise fallback (the palette's own text colour, as a rule).
QColor readableColour(const QColor &wanted, const QColor &background, const QColor &fallback, double minimum);
// "rgb(r,g,b)" for a style sheet.
QString styleSheetColour(const QColor &colour);
