// On a dense screen (run with QT_SCALE_FACTOR above 1) every picture is drawn from its
// twice-as-dense file, the palette's cells meet on whole device pixels, and the hand cursor
// is as dense as the screen.
#include "core/Palette.h"
#include "platform/Controls.h"
#include "platform/Twips.h"
#include "ui/frmChooseColor2.h"
#include "ui/frmHaupt.h"
#include "ui/frmInfo.h"

#include "platform/AutomaticDrag.h"
#include "ui/frmStart.h"
#include "FakeSystemFacts.h"
#include "RecordingHelpService.h"
#include "UiTestSupport.h"

#include <QDrag>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <cmath>
#include <memory>

using namespace chromvis;

namespace {

// Which compiled-in picture each picture control shows.
struct PictureControl {
    // One of the names that HighDpiTest::Window() turns into a window.
    const char* window;
    const char* control;  // nullptr: the window paints the picture itself
    // The file's base name: ":/pictures/<picture>.png" is the plain file and
    // ":/pictures/<picture>@2x.png" the dense one.
    const char* picture;
};
// Each entry becomes one data row. A picture control added to a window is only checked once it is
// listed here.
const PictureControl kPictureControls[] = {
    {"frmHaupt", "imgRobots", "palette-icon"},
    {"frmHaupt", "imgInfo", "info-sign"},
    {"frmHaupt", "imgLogo", "palette-icon"},
    {"frmHaupt", "picTitle", "title-wide"},
    {"frmChooseColor2", "imgRobots", "palette-icon"},
    {"frmChooseColor2", "imgTop", "title-narrow"},
    {"frmChooseColor2", "imgLogo", "palette-icon"},
    {"frmInfo", "imgIcon", "palette-icon"},
    {"frmStart", nullptr, "splash"},
};

// Covers the two kinds of control that hold a picture. For others the result is a null pixmap,
// which the caller's check reports.
QPixmap PictureOf(const QWidget* control)
{
    if (const auto* label = qobject_cast<const QLabel*>(control)) return label->pixmap();
    if (const auto* box = dynamic_cast<const PictureBox*>(control)) return box->Picture();
    return {};
}

// What the control itself puts on the screen: no background behind it, no controls on it.
QImage Rendered(QWidget* control, qreal ratio)
{
    // The image is sized in device pixels, and the ratio set on it lets the control paint in its
    // own units: a control of 100 x 40 at ratio 2 gives 200 x 80 pixels.
    QImage image(control->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage has undefined content; filled first, the places the control leaves unpainted
    // are transparent.
    image.fill(Qt::transparent);
    // The empty flags matter: by default render() also draws the window background and the child
    // widgets.
    control->render(&image, {}, {}, QWidget::RenderFlags());
    return image;
}

// Cuts off the frame, so that the picture starts at the image's top left corner. The contents
// rectangle is in the control's units and has to be scaled by the same ratio.
QImage ContentsOf(QWidget* control, qreal ratio)
{
    const QImage all = Rendered(control, ratio);
    const QRect inside = control->contentsRect();
    return all.copy(QRect(inside.topLeft() * ratio, inside.size() * ratio));
}

}  // namespace

// The three lasting windows are built once and shared by all the tests, which only look at them or
// drag from them. The splash window is made anew whenever it is asked for, because it does not
// stay. The windows are built on the fakes and the palette on the main window, so
// cleanupTestCase() takes them down in the reverse order.
class HighDpiTest : public QObject {
    Q_OBJECT

    testing::RecordingHelpService help;
    testing::FakeFactsStore store;
    testing::FakeMemory memory;
    std::unique_ptr<frmHaupt> main;
    std::unique_ptr<frmChooseColor2> palette;
    std::unique_ptr<frmInfo> info;
    QPointer<frmStart> splash;  // its timer unloads it after 1.5 seconds
    qreal ratio = 1;

    // A name other than the first three gives the splash window. Each such call replaces the
    // splash before it, so a pointer from an earlier call must not be kept.
    QWidget* Window(const char* name)
    {
        const QByteArray n(name);
        if (n == "frmHaupt") return main.get();
        if (n == "frmChooseColor2") return palette.get();
        if (n == "frmInfo") return info.get();
        // The QPointer is null once the timer has removed the window, and deleting null does
        // nothing.
        delete splash;
        splash = new frmStart([] {});
        splash->show();
        // QVERIFY returns without a value and cannot be used in a function that returns a pointer,
        // so this failure ends the program.
        if (!QTest::qWaitForWindowExposed(splash)) qFatal("frmStart not exposed");
        return splash;
    }

private slots:
    void initTestCase()
    {
        ratio = qApp->devicePixelRatio();
        // An unset variable converts to 0 and fails the next check, so a run at normal density is
        // reported instead of passing without testing anything.
        const qreal asked = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
        QVERIFY2(asked > 1, "run with QT_SCALE_FACTOR above 1");
        // The factor is multiplied with the screen's own: asking for 1.5 on a screen that already
        // has 2 gives 3, and the run stops here.
        QCOMPARE(ratio, asked);
        main = std::make_unique<frmHaupt>(help, frmHaupt::ModalWindows{});
        palette = std::make_unique<frmChooseColor2>(*main);
        info = std::make_unique<frmInfo>(nullptr, help, store, memory);
        for (QWidget* window :
             std::initializer_list<QWidget*>{main.get(), palette.get(), info.get(), Window("frmStart")}) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QCOMPARE(window->devicePixelRatio(), ratio);
        }
    }
    void cleanupTestCase()
    {
        // The splash is held by a QPointer, which does not own it, so it has to be deleted by
        // hand.
        delete splash;
        info.reset();
        palette.reset();
        main.reset();
        testing::FailIfAWindowIsLeftOpen();
    }

    void everyPictureIsAtLeastAsDenseAsTheScreen_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("picture");
        // A null control name arrives in the QString column as an empty text, which the test takes
        // as the window itself.
        for (const PictureControl& each : kPictureControls)
            QTest::addRow("%s %s", each.window, each.control ? each.control : "itself")
                << each.window << each.control << each.picture;
    }
    void everyPictureIsAtLeastAsDenseAsTheScreen()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, picture);
        QWidget* top = Window(window.toLatin1());
        QWidget* target = control.isEmpty() ? top : top->findChild<QWidget*>(control);
        QVERIFY(target);
        const QImage plain(QStringLiteral(":/pictures/%1.png").arg(picture));
        const QImage dense(QStringLiteral(":/pictures/%1@2x.png").arg(picture));
        // Compared in pixels, so the dense file has exactly four pixels for each one of the plain
        // file.
        QCOMPARE(dense.size(), plain.size() * 2);

        if (!control.isEmpty()) {
            const QPixmap shown = PictureOf(target);
            QVERIFY(!shown.isNull());
            // At least as dense, not equal: at a ratio of 1.5 the picture still comes from the
            // file with ratio 2.
            QVERIFY2(shown.devicePixelRatio() >= ratio, qPrintable(QString::number(shown.devicePixelRatio())));
            QCOMPARE(shown.deviceIndependentSize(), QSizeF(plain.size()));  // the layout's size
            // QImage's comparison also looks at the format, so both sides are brought to the same
            // one and only the pixels decide.
            QCOMPARE(shown.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                     dense.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        }
        // Where the screen has exactly the dense file's pixels, they arrive one to one.
        if (ratio == 2) {
            // The control may be larger than its picture, so only the part from the top left
            // corner in the dense file's size is compared.
            const QImage drawn = ContentsOf(target, ratio).copy(QRect(QPoint(0, 0), dense.size()));
            QCOMPARE(drawn, dense.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        }
    }

    void theHandCursorIsAsDenseAsTheScreen_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::newRow("Farbe wählen") << "frmHaupt"
                                      << "lblChooseColor";
        QTest::newRow("Abbrechen") << "frmChooseColor2"
                                   << "lblCancel";
        QTest::newRow("Tamiro link") << "frmInfo"
                                     << "lblProduktion";
    }
    void theHandCursorIsAsDenseAsTheScreen()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        const QWidget* target = Window(window.toLatin1())->findChild<QWidget*>(control);
        QVERIFY(target);
        const QPixmap hand = target->cursor().pixmap();
        // A cursor made from one of the standard shapes has no pixmap, so this also tells that the
        // control has a picture as its cursor.
        QVERIFY(!hand.isNull());
        QVERIFY2(hand.devicePixelRatio() >= ratio, qPrintable(QString::number(hand.devicePixelRatio())));
        // The density must not change the size on the screen: with the ratio divided out, the hand
        // is as large as the plain file.
        QCOMPARE(hand.deviceIndependentSize(), QSizeF(QImage(QStringLiteral(":/pictures/hand-cursor.png")).size()));
        QCOMPARE(target->cursor().hotSpot(), QPoint(0, 0));
    }

    void theDraggedCassetteIsAsDenseAsTheScreen()
    {
        QPixmap dragged;
        // The pixmap is copied out while the hook has the drag, since the checks come after the
        // drag is over.
        SetAutomaticDragHook([&](QDrag& drag) { dragged = drag.pixmap(); });
        QWidget* icon = info->findChild<QWidget*>(QStringLiteral("imgIcon"));
        const QPoint from = testing::Centre(icon);
        testing::Press(icon, Qt::LeftButton, from);
        // Two pixels more than the distance the platform sets for telling a drag from a click.
        testing::MoveTo(icon, from + QPoint(QApplication::startDragDistance() + 2, 0));
        testing::Release(icon, Qt::LeftButton, from + QPoint(QApplication::startDragDistance() + 2, 0));
        // The hook refers to the local `dragged`, so it is removed before this function ends, and
        // ahead of the checks, which may return early.
        SetAutomaticDragHook({});
        QVERIFY(!dragged.isNull());
        QVERIFY2(dragged.devicePixelRatio() >= ratio, qPrintable(QString::number(dragged.devicePixelRatio())));
    }

    // Each cell is one solid rectangle of exactly its color, and the cells meet on whole
    // device pixels within half a pixel of where the twips put the edge: no seam, no blend.
    void thePaletteCellsMeetOnWholeDevicePixels()
    {
        QWidget* grid = palette->findChild<QWidget*>(QStringLiteral("picColor"));
        QVERIFY(grid);
        const QImage window = palette->grab().toImage();
        QCOMPARE(window.devicePixelRatio(), ratio);
        const QPointF origin = QPointF(grid->mapTo(palette.get(), QPoint(0, 0))) * ratio;
        const QSizeF size = QSizeF(grid->size()) * ratio;
        // At a fractional ratio this can fail by the layout alone: an offset of 3 pixels at ratio
        // 1.5 is 4.5 device pixels. Without whole numbers the copy below would cut through a
        // pixel.
        QVERIFY2(origin == origin.toPoint() && size == size.toSize(),
                 "the grid does not start and end on whole device pixels");
        const QImage cells = window.copy(QRect(origin.toPoint(), size.toSize()));

        // The edges as drawn, read off the top row and the left column, then checked.
        const auto edgesAlong = [&](int count, int step, int length, auto pixelAt) {
            // An edge is wherever the color changes from one pixel to the next, plus both ends, so
            // `count` cells give count + 1 edges. An empty list stands for a wrong number of edges
            // or one in the wrong place.
            QList<int> edges{0};
            for (int at = 1; at < length; ++at)
                if (pixelAt(at) != pixelAt(at - 1)) edges << at;
            edges << length;
            if (edges.size() != count + 1) return QList<int>{};
            // Edge k belongs at k * step twips, turned into device pixels. With cells 15 pixels
            // wide at ratio 1.5, edge 3 belongs at 67.5, so 67 and 68 both pass and 69 does not.
            for (int k = 0; k <= count; ++k)
                if (std::abs(edges[k] - k * step / double(kTwipsPerPixel) * ratio) > 0.5) return QList<int>{};
            return edges;
        };
        // One line of pixels is enough to find the edges, provided neighbouring cells differ in
        // color; two alike would lose an edge and give the empty list.
        const QList<int> columns = edgesAlong(kPaletteColumns, kPaletteCellWidth, cells.width(),
                                              [&](int x) { return cells.pixel(x, 0); });
        const QList<int> rows = edgesAlong(kPaletteRows, kPaletteCellHeight, cells.height(),
                                           [&](int y) { return cells.pixel(0, y); });
        QVERIFY2(
            !columns.isEmpty(),
            "the column edges are not where the layout puts them: a seam or a blend adds edges, a shift moves them");
        QVERIFY2(!rows.isEmpty(),
                 "the row edges are not where the layout puts them: a seam or a blend adds edges, a shift moves them");

        for (int row = 0; row < kPaletteRows; ++row)
            for (int column = 0; column < kPaletteColumns; ++column) {
                // The same row-by-row numbering as the palette's: the index grows by one per
                // column and by kPaletteColumns per row.
                const PaletteCell cell = GetPaletteCell(row * kPaletteColumns + column);
                const QRgb color = qRgb(cell.Red, cell.Green, cell.Blue);
                // The ranges leave out their upper edge, which is where the next cell begins, so
                // each pixel of the grid is compared once and with one cell only.
                for (int y = rows[row]; y < rows[row + 1]; ++y)
                    for (int x = columns[column]; x < columns[column + 1]; ++x)
                        if (cells.pixel(x, y) != color)
                            QFAIL(qPrintable(QStringLiteral("cell %1 has %2 at device pixel %3,%4, not %5")
                                                 .arg(cell.Index)
                                                 .arg(QColor(cells.pixel(x, y)).name())
                                                 .arg(x)
                                                 .arg(y)
                                                 .arg(QColor(color).name())));
            }
    }
};

// The application object made here reads QT_SCALE_FACTOR as it starts, before initTestCase() runs,
// so the variable has to be set outside the program.
QTEST_MAIN(HighDpiTest)
#include "HighDpiTest.moc"
