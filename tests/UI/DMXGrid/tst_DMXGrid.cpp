/*
 * Checks the channel cells, the grid that lays out 512 of them and the overlay text item. Colours,
 * labels and rectangles are read straight from the items. What is drawn is checked by painting an
 * item into an image and counting pixels that match neither its fill nor the background.
 * Repainting and stretching depend on a real view, so those tests show one and wait for the event
 * loop before they compare.
 */
#include "UI/DMXGrid/DMXChannel.h"
#include "UI/DMXGrid/DmxGrid.h"
#include "UI/DMXGrid/GraphicsTextItem.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

using KeltoManager::UI::DMXChannel;
using KeltoManager::UI::GraphicsTextItem;
namespace DmxGrid = KeltoManager::UI::DmxGrid;

namespace {

// Must differ from the cell colours and the text colour, or textPixels() would miscount.
const QColor kBackground(1, 2, 3);

// The item painted alone at `scale` onto a plain background.
QImage render(QGraphicsItem& item, qreal scale)
{
    // The item is painted without a scene, so its position plays no part. Its bounding rectangle
    // must start at (0, 0), since the painter is scaled but not shifted. The two extra pixels keep
    // edges that round outward inside the image.
    const QRectF bounds = item.boundingRect();
    QImage image(qCeil(bounds.width() * scale) + 2, qCeil(bounds.height() * scale) + 2, QImage::Format_RGB32);
    image.fill(kBackground);
    QPainter painter(&image);
    painter.scale(scale, scale);
    QStyleOptionGraphicsItem option;
    option.exposedRect = bounds;
    item.paint(&painter, &option, nullptr);
    return image;
}

// Pixels in the (scaled) area that are neither the item's fill nor the background: text.
int textPixels(const QImage& image, const QRectF& area, qreal scale, const QColor& fill)
{
    // Clipped to the image because an area may reach past the item: for a cell 100 wide the number
    // area runs from x = 10 to 110. Reading a pixel outside the image is not valid.
    const QRect pixels = QRectF(area.topLeft() * scale, area.size() * scale).toAlignedRect() & image.rect();
    int count = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            // Blended edge pixels of the letters count too, so callers should ask only whether the
            // result is zero. The image is RGB32, so alpha is opaque on both sides of the
            // comparison.
            const QRgb rgb = image.pixel(x, y);
            if (rgb != fill.rgb() && rgb != kBackground.rgb())
                ++count;
        }
    return count;
}

// Counts how often the view paints it.
class CountingCell : public DMXChannel {
public:
    explicit CountingCell(qreal x = 0) : DMXChannel(x, 0, 20, 20) {}
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override
    {
        // Counted before the real painting is passed on, so the cell still looks and behaves as
        // usual. The tests reset the counter themselves.
        ++paints;
        DMXChannel::paint(painter, option, widget);
    }
    int paints = 0;
};

} // namespace

class TestDMXGrid : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newCellBeforeAndAfterItsFirstValue()
    {
        DMXChannel cell(0, 0, 36.57143f, 36.57143f);
        // Until the first value arrives the cell shows pure green, channel 512 and value 255. The
        // first setValue() moves it to the normal scale, where even 255 gives (44, 200, 44).
        QCOMPARE(cell.colour(), QColor(0, 255, 0));
        QCOMPARE(cell.channelNumberText(), QStringLiteral("512"));
        QCOMPARE(cell.valueLabel(), QStringLiteral("255"));
        cell.setValue(0);
        QCOMPARE(cell.colour(), QColor(44, 44, 44));
        QCOMPARE(cell.valueLabel(), QStringLiteral("0"));
    }

    // Green is 44 + value * 156 / 255, rounded down; red and blue stay at 44. For 2 that is 45.2,
    // so 45; for 128 it is 122.3, so 122.
    void colourFollowsTheValue_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("green");
        QTest::newRow("0") << 0 << 44;
        QTest::newRow("1") << 1 << 44;
        QTest::newRow("2") << 2 << 45;
        QTest::newRow("128") << 128 << 122;
        QTest::newRow("254") << 254 << 199;
        QTest::newRow("255") << 255 << 200;
    }

    void colourFollowsTheValue()
    {
        QFETCH(int, value);
        QFETCH(int, green);
        DMXChannel cell(0, 0, 10, 10);
        // Takes the cell out of its initial state, whose value is already 255, so that the last
        // row is a real change of value.
        cell.setValue(0);
        cell.setValue(quint8(value));
        QCOMPARE(cell.colour(), QColor(44, green, 44));
    }

    // Mode 0 is decimal, 1 is upper-case hex without padding, 2 is percent and 3 shows nothing;
    // the two rows outside that range fall back to decimal. Percent is value * 100 / 255 rounded
    // down, so 3 gives 1.18, shown as 1, and 2 gives 0.78, shown as 0.
    void valueLabels_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("label");
        QTest::newRow("decimal") << 0 << 10 << "10";
        QTest::newRow("hex 10") << 1 << 10 << "A";
        QTest::newRow("hex 0") << 1 << 0 << "0";
        QTest::newRow("hex 255") << 1 << 255 << "FF";
        QTest::newRow("hex 15") << 1 << 15 << "F";
        QTest::newRow("percent 3") << 2 << 3 << "1";
        QTest::newRow("percent 2 truncates") << 2 << 2 << "0";
        QTest::newRow("percent 128") << 2 << 128 << "50";
        QTest::newRow("percent 255") << 2 << 255 << "100";
        QTest::newRow("none") << 3 << 200 << "";
        QTest::newRow("unknown mode 4 is decimal") << 4 << 77 << "77";
        QTest::newRow("negative mode is decimal") << -1 << 77 << "77";
    }

    void valueLabels()
    {
        QFETCH(int, mode);
        QFETCH(int, value);
        QFETCH(QString, label);
        DMXChannel cell(0, 0, 10, 10);
        cell.setValue(quint8(value));
        cell.setDisplayMode(mode);
        QCOMPARE(cell.valueLabel(), label);
    }

    // A cell on screen is repainted only when its value differs from the one shown.
    void anUnchangedValueIsNotRepainted()
    {
        QGraphicsScene scene;
        QGraphicsView view(&scene);
        // The scene takes ownership in addItem(), so neither cell is deleted here. The scene is
        // declared before the view and therefore outlives it.
        auto* cell = new CountingCell;
        // Repainted on demand, well apart from the cell: once it is, any repaint the cell had
        // asked for before has been done too.
        auto* marker = new CountingCell(100);
        scene.addItem(cell);
        scene.addItem(marker);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(cell->paints > 0);
        QTRY_VERIFY(marker->paints > 0);

        // Showing the window may paint a cell more than once, so counting starts afresh after the
        // first paint.
        cell->paints = 0;
        cell->setValue(7);
        QTRY_COMPARE(cell->paints, 1);
        cell->paints = 0;
        marker->paints = 0;
        cell->setValue(7);
        // Waiting a fixed time could not show that no repaint is pending. The marker's own repaint
        // gives a definite moment at which to check the cell.
        marker->update();
        QTRY_VERIFY(marker->paints > 0);
        QCOMPARE(cell->paints, 0);
        QCOMPARE(cell->value(), quint8(7));
    }

    void geometry()
    {
        DMXChannel cell(5, 6, 100, 50);
        // The position holds the place in the scene while the rectangles stay in the cell's own
        // coordinates, starting at (0, 0).
        QCOMPARE(cell.pos(), QPointF(5, 6));
        QCOMPARE(cell.boundingRect(), QRectF(0, 0, 100, 50));
        QCOMPARE(cell.shape().boundingRect(), QRectF(0, 0, 100, 50));
        const QRectF number = cell.channelNumberRect();
        QVERIFY(qAbs(number.x() - 10) < 1e-4);
        QVERIFY(qAbs(number.y() - 4) < 1e-4);
        // The number area is as wide as the cell but starts 10 in, so it reaches past the right
        // edge. It covers y from 4 to 14 and stays clear of the value area, which begins at 22.5.
        QCOMPARE(number.size(), QSizeF(100, 10));
        const QRectF value = cell.valueTextRect();
        QCOMPARE(value.x(), 0.0);
        QVERIFY(qAbs(value.y() - 50 * 0.45) < 1e-4);
        QVERIFY(qAbs(value.height() - 50 * 0.55) < 1e-4);
        // Top and height may each be slightly off, but together they must end on the cell's lower
        // edge, as this comparison is far tighter than 1e-4.
        QCOMPARE(value.bottom(), 50.0);
    }

    // The number needs the cell shown larger than 0.85 of its size and the owner's consent;
    // the value is drawn in every mode but "none".
    void whatIsPainted_data()
    {
        QTest::addColumn<bool>("showNumber");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("numberDrawn");
        QTest::addColumn<bool>("valueDrawn");
        QTest::newRow("full size") << true << 1.0 << 0 << true << true;
        QTest::newRow("0.9") << true << 0.9 << 0 << true << true;
        QTest::newRow("0.8: too small for the number") << true << 0.8 << 0 << false << true;
        QTest::newRow("numbers off") << false << 1.0 << 0 << false << true;
        QTest::newRow("numbers off, zoomed in") << false << 2.0 << 1 << false << true;
        QTest::newRow("values off") << true << 1.0 << 3 << true << false;
    }

    void whatIsPainted()
    {
        QFETCH(bool, showNumber);
        QFETCH(qreal, scale);
        QFETCH(int, mode);
        QFETCH(bool, numberDrawn);
        QFETCH(bool, valueDrawn);
        // A side of 120 gives whole pixels at each scale used: 96, 108, 120 and 240. The cell's
        // edge then leaves no blended pixels that could be counted as text.
        DMXChannel cell(0, 0, 120, 120);
        cell.setValue(200);
        cell.setChannelText(QStringLiteral("88"));
        cell.setShowChannelNumber(showNumber);
        cell.setDisplayMode(mode);
        const QImage image = render(cell, scale);
        QCOMPARE(image.pixelColor(1, qRound(60 * scale)), cell.colour()); // filled, left of any text
        QCOMPARE(textPixels(image, cell.channelNumberRect(), scale, cell.colour()) > 0, numberDrawn);
        QCOMPARE(textPixels(image, cell.valueTextRect(), scale, cell.colour()) > 0, valueDrawn);
    }

    void gridLayout()
    {
        QGraphicsScene scene;
        QGraphicsView view(&scene);
        // 800 by 400 has the scene's own 2:1 shape, so the later resize to 500 by 700 is what
        // shows that the scene is stretched and does not keep its proportions.
        view.resize(800, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QList<DMXChannel*> cells = DmxGrid::build(scene, view);
        QCOMPARE(cells.size(), 512);
        // Nothing but the cells may be in the scene after the build.
        QCOMPARE(scene.items().size(), 512);
        QCOMPARE(scene.sceneRect(), QRectF(0, 0, 1280, 640));
        for (int i = 0; i < cells.size(); ++i) {
            QCOMPARE(cells[i]->channelNumberText(), QString::number(i + 1));
            QCOMPARE(cells[i]->value(), quint8(0));
            QCOMPARE(cells[i]->colour(), QColor(44, 44, 44));
        }
        QCOMPARE(cells[0]->pos(), QPointF(9.5, 6.5));
        QCOMPARE(cells[31]->pos().y(), 6.5);
        // Channel 33 opens the second row.
        QCOMPARE(cells[32]->pos().x(), 9.5);
        // The rows are 39.57143 apart, a cell of 36.57143 and a gap of 3, so the second row starts
        // at 6.5 + 39.57143.
        QVERIFY(qAbs(cells[32]->pos().y() - 46.07143) < 1e-4);
        const QRectF last = cells[511]->sceneBoundingRect();
        // The last cell is in column 32 and row 16: 9.5 + 31 * 39.57143 + 36.57143 = 1272.79, and
        // in the same way 6.5 + 15 * 39.57143 + 36.57143 = 636.64.
        QVERIFY(qAbs(last.right() - 1272.8) < 0.05);
        QVERIFY(qAbs(last.bottom() - 636.6) < 0.05);
        QVERIFY(scene.sceneRect().contains(last));

        // The whole scene is stretched over the view (within the view's small margin), now
        // and after the window is resized.
        const auto fillsTheView = [&view] {
            const QRect shown = view.mapFromScene(view.sceneRect()).boundingRect();
            const QRect viewport = view.viewport()->rect();
            return qAbs(shown.left() - viewport.left()) <= 3 && qAbs(shown.top() - viewport.top()) <= 3
                && qAbs(shown.right() - viewport.right()) <= 3 && qAbs(shown.bottom() - viewport.bottom()) <= 3;
        };
        // Checked at once, since the build itself has to fit the view. After the resize below the
        // check is retried, because the resize may take effect only once events are processed.
        QVERIFY(fillsTheView());
        view.resize(500, 700);
        QTRY_VERIFY(fillsTheView());
    }

    void textItem()
    {
        GraphicsTextItem single(QStringLiteral("GENERATOR"));
        GraphicsTextItem twoLines(QStringLiteral("GENERATOR\nSTOPPED"));
        QFont font;
        font.setPointSize(30);
        single.setFont(font);
        twoLines.setFont(font);
        QCOMPARE(twoLines.pos(), QPointF(0, 0));
        QCOMPARE(twoLines.boundingRect().topLeft(), QPointF(0, 0));
        // The line break must make a real second line. The limit of 1.5 leaves room for line
        // spacing that does not exactly double the height.
        QVERIFY(twoLines.boundingRect().height() > 1.5 * single.boundingRect().height());
        QCOMPARE(twoLines.shape().boundingRect(), twoLines.boundingRect());
        twoLines.setPosition(12.5f, 3);
        QCOMPARE(twoLines.pos(), QPointF(12.5, 3));

        twoLines.setColour(Qt::red);
        // The item has no fill of its own, so the background is passed as the fill and any other
        // pixel counts as text. The position set above does not shift the image, as render()
        // ignores it.
        QVERIFY(textPixels(render(twoLines, 1), twoLines.boundingRect(), 1, kBackground) > 0);
        twoLines.setTextVisible(false);
        QCOMPARE(textPixels(render(twoLines, 1), twoLines.boundingRect(), 1, kBackground), 0);
        // Hiding the text only stops the drawing; the item itself stays visible to the scene.
        QVERIFY(twoLines.isVisible());
    }
};

// The views are widgets, so these tests need the full QApplication that this main creates.
QTEST_MAIN(TestDMXGrid)
#include "tst_DMXGrid.moc"
