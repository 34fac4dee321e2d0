#pragma once
// How a color is told to a screen reader's user, the same in every window: the HTML code
// first, then the components in German, e.g. "#FF33FF, Rot 255, Grün 51, Blau 255".
#include <QString>

namespace chromvis {

inline QString DescribeColor(const QString& htmlCode, const QString& red, const QString& green, const QString& blue)
{
    return QStringLiteral("%1, Rot %2, Grün %3, Blau %4").arg(htmlCode, red, green, blue);
}

}  // namespace chromvis
