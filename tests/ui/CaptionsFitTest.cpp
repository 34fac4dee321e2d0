// Every caption fits its control: the controls have fixed sizes, so a font that runs wider
// than the one the layout was made for would cut letters off.
#include "ui/frmChooseColor2.h"
#include "ui/frmHaupt.h"
#include "ui/frmInfo.h"
#include "FakeSystemFacts.h"
#include "RecordingHelpService.h"

#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace chromvis;

namespace {

QStringList ClippedCaptions(const QWidget* window)
{
    QStringList clipped;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;
        const QFontMetrics metrics(label->font());
        const QRect needed = label->wordWrap() ? metrics.boundingRect(QRect(0, 0, label->width(), 10000),
                                                                      Qt::TextWordWrap, label->text())
                                               : metrics.boundingRect(label->text());
        if (metrics.horizontalAdvance(label->text()) > label->width() && !label->wordWrap())
            clipped << label->objectName() + " (width)";
        else if (needed.height() > label->height() + 1 && (label->wordWrap() || metrics.height() > label->height() + 1))
            clipped << label->objectName() + " (height)";
    }
    for (const QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->text().isEmpty()) continue;
        if (QFontMetrics(button->font()).horizontalAdvance(button->text()) + 8 > button->width())
            clipped << button->objectName();
    }
    return clipped;
}

}  // namespace

class CaptionsFitTest : public QObject {
    Q_OBJECT

private slots:
    void arialIsAMetricTwin()
    {
        const QFontInfo info(QFont(QStringLiteral("Arial")));
        QVERIFY2(info.family() == QStringLiteral("Liberation Sans") || info.family() == QStringLiteral("Arial"),
                 qPrintable(info.family()));
    }

    void noCaptionIsClipped_data()
    {
        QTest::addColumn<std::uint64_t>("memoryBytes");
        QTest::addColumn<QString>("memoryFigure");
        // The widest figures of nine and of ten digits; ten from about 954 GiB on.
        QTest::newRow("9 digits") << std::uint64_t{999999999} * 1024 << QStringLiteral("999.999.999 kB");
        QTest::newRow("10 digits") << std::uint64_t{9999999999} * 1024 << QStringLiteral("9.999.999.999 kB");
        QTest::newRow("954 GiB") << (std::uint64_t{954} << 30) << QStringLiteral("1.000.341.504 kB");
    }

    void noCaptionIsClipped()
    {
        QFETCH(std::uint64_t, memoryBytes);
        QFETCH(QString, memoryFigure);
        testing::RecordingHelpService help;
        frmHaupt main(help, {});
        QCOMPARE(ClippedCaptions(&main).join(", "), QString());
        frmChooseColor2 palette(main);
        QCOMPARE(ClippedCaptions(&palette).join(", "), QString());
        // The facts as a typical computer has them, the memory figure at its widest.
        testing::FakeFactsStore store;
        testing::FakeMemory memory;
        memory.bytes = memoryBytes;
        frmInfo info(&main, help, store, memory, QLocale(QLocale::German, QLocale::Germany));
        const auto* figure = info.findChild<QLabel*>(QStringLiteral("lblTotalPhys"));
        QCOMPARE(figure->text(), memoryFigure);
        QCOMPARE(ClippedCaptions(&info).join(", "), QString());
        // The figure, right-aligned, must not run into the caption before it on the same line.
        const auto* caption = info.findChild<QLabel*>(QStringLiteral("lblAvailRamL"));
        const int captionEnd = caption->x() + QFontMetrics(caption->font()).horizontalAdvance(caption->text());
        const int figureStart = figure->geometry().right() + 1 -
                                QFontMetrics(figure->font()).horizontalAdvance(figure->text());
        QVERIFY2(
            captionEnd < figureStart,
            qPrintable(QStringLiteral("caption ends at %1, figure starts at %2").arg(captionEnd).arg(figureStart)));
    }
};

QTEST_MAIN(CaptionsFitTest)
#include "CaptionsFitTest.moc"
