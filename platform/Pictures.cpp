#include "platform/Pictures.h"

#include <QGuiApplication>

namespace chromvis {

QPixmap LoadPicture(const QString& name)
{
    const QString base = QStringLiteral(":/pictures/") + name;
    if (qApp && qApp->devicePixelRatio() > 1.0) {
        QPixmap dense(base + QStringLiteral("@2x.png"));
        if (!dense.isNull()) {
            dense.setDevicePixelRatio(2.0);
            return dense;
        }
    }
    return QPixmap(base + QStringLiteral(".png"));
}

QIcon PaletteIcon()
{
    QIcon icon;
    for (const char* file : {"palette-icon.png", "palette-icon@2x.png", "palette-icon-48.png", "palette-icon-48@2x.png",
                             "palette-icon-128.png", "palette-icon-256.png"})
        icon.addFile(QStringLiteral(":/pictures/") + QLatin1String(file));
    return icon;
}

QCursor HandCursor()
{
    const QPixmap hand = LoadPicture(QStringLiteral("hand-cursor"));
    if (hand.isNull()) return QCursor(Qt::PointingHandCursor);
    return QCursor(hand, 0, 0);
}

}  // namespace chromvis
