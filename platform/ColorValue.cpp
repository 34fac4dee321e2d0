#include "platform/ColorValue.h"

#include <QGuiApplication>
#include <QPalette>

namespace chromvis {

QColor ToQColor(std::uint32_t colorValue)
{
    if (colorValue & 0x80000000u) {
        // Of the system colors only button text is used.
        return QGuiApplication::palette().color(QPalette::ButtonText);
    }
    return QColor(colorValue & 0xFF, (colorValue >> 8) & 0xFF, (colorValue >> 16) & 0xFF);
}

}  // namespace chromvis
