#pragma once
// How a color is told to a screen reader's user, the same in every window: the HTML code
// first, then the components in German, e.g. "#FF33FF, Rot 255, Grün 51, Blau 255".
#include "core/ColorCodes.h"
#include "core/ColorState.h"

#include <QString>

namespace chromvis {

inline QString DescribeColor(const QString& htmlCode, const QString& red, const QString& green, const QString& blue)
{
    return QStringLiteral("%1, Rot %2, Grün %3, Blau %4").arg(htmlCode, red, green, blue);
}

// The color the preview shows: the stored components, and the code that belongs to them.
inline QString DescribeColor(const ColorState& color)
{
    return DescribeColor(QString::fromStdString(HtmlCodeOf(color.Red, color.Green, color.Blue)),
                         QString::number(color.Red), QString::number(color.Green), QString::number(color.Blue));
}

}  // namespace chromvis
