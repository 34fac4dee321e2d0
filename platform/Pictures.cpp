#include "platform/Pictures.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QImageReader>
#include <QPixmapCache>

namespace chromvis {
namespace {

// A compiled-in PNG, read by Qt's own PNG reader. Left to guess the format, QImageReader
// first loads every image format plugin installed (GIF, ICO, JPEG and the JPEG library) only
// to find that none of them is for PNG. As with QPixmap(fileName), the picture is kept in
// QPixmapCache, so that the windows showing it share one copy.
QPixmap ReadPng(const QString& path)
{
    const QString key = QStringLiteral("chromvis:") + path;
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) return pixmap;
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    pixmap = QPixmap::fromImage(reader.read());
    if (!pixmap.isNull()) QPixmapCache::insert(key, pixmap);
    return pixmap;
}

}  // namespace

QPixmap LoadPicture(const QString& name)
{
    const QString base = QStringLiteral(":/pictures/") + name;
    if (qApp && qApp->devicePixelRatio() > 1.0) {
        QPixmap dense = ReadPng(base + QStringLiteral("@2x.png"));
        if (!dense.isNull()) {
            dense.setDevicePixelRatio(2.0);
            return dense;
        }
    }
    return ReadPng(base + QStringLiteral(".png"));
}

QIcon PaletteIcon()
{
    QIcon icon;
    for (const char* file : {"palette-icon.png", "palette-icon@2x.png", "palette-icon-48.png", "palette-icon-48@2x.png",
                             "palette-icon-128.png", "palette-icon-256.png"})
        icon.addPixmap(ReadPng(QStringLiteral(":/pictures/") + QLatin1String(file)));
    return icon;
}

namespace {
class NoPictureIconEngine : public QIconEngine {
public:
    void paint(QPainter*, const QRect&, QIcon::Mode, QIcon::State) override {}
    QPixmap pixmap(const QSize&, QIcon::Mode, QIcon::State) override { return {}; }
    QIconEngine* clone() const override { return new NoPictureIconEngine; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {}; }
    bool isNull() override { return false; }
};
}  // namespace

QIcon NoWindowIcon() { return QIcon(new NoPictureIconEngine); }

QCursor HandCursor()
{
    const QPixmap hand = LoadPicture(QStringLiteral("hand-cursor"));
    if (hand.isNull()) return QCursor(Qt::PointingHandCursor);
    return QCursor(hand, 0, 0);
}

}  // namespace chromvis
