/*
 * Turns colours into luminances, luminances into contrast ratios, and a ratio into the choice
 * between a wanted colour and its fallback.
 */
#include "palettecolours.h"

#include <QPalette>

#include <cmath>

double relativeLuminance(const QColor &colour)
{
    // Undoes the sRGB gamma, because the weights below hold for linear light only.
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
        + 0.0722 * channel(colour.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // Larger over smaller makes the argument order irrelevant; white on black gives 1.05 / 0.05 =
    // 21.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

bool isDarkPalette(const QPalette &palette)
{
    return relativeLuminance(palette.color(QPalette::Window))
        < relativeLuminance(palette.color(QPalette::WindowText));
}

QColor readableColour(const QColor &wanted, const QColor &background, const QColor &fallback, double minimum)
{
    // A ratio equal to the minimum passes; fallback is returned without a check of its own.
    return contrastRatio(wanted, background) >= minimum ? wanted : fallback;
}

QString styleSheetColour(const QColor &colour)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}
