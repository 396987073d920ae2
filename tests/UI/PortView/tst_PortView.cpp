/*
 * Drives the port view through the `_dlgl_` script functions and checks what comes of it: the
 * state the ports report, the pixels in a grab of the widget, and the events that mouse input
 * sends back. makeView runs a script that leaves the globals `L`, `row`, `view` and `sized`
 * behind, and later scripts of the same test work on those. Label texts, font sizes and tinting
 * are checked directly, without a view. Each test row has its own ScriptedList, while resources,
 * logging and fonts are set up once before the first test.
 */
#include "Application/ProcessServices.h"
#include "Logging/Logging.h"
#include "Manager/Manager.h"
#include "UI/Painting/TintedPixmaps.h"
#include "UI/PortView/DMXPort.h"
#include "UI/PortView/DMXPortView.h"
#include "UI/PortView/UniverseLabel.h"
#include "UI/ThemeManager/ThemeManager.h"
#include "common/LogCapture.h"
#include "common/ScriptedList.h"

#include <QGraphicsScene>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using KeltoManager::DisplayFormat;
using KeltoManager::UI::DMXPort;
using KeltoManager::UI::DMXPortView;
using KeltoTest::ScriptedList;
namespace UniverseLabel = KeltoManager::UI::UniverseLabel;

namespace {

// Where the test textures are opaque, as fractions of the picture: a point only the input
// arrow covers, one only the output arrow covers, and one inside the RDM indicator.
const QPointF kInputArrowOnly(0.40, 0.20);
const QPointF kOutputArrowOnly(0.60, 0.20);
const QPointF kRdmInside(0.15, 0.50);

// The port's rectangles, recomputed from its size as the port lays them out.
QRectF arrowRect(qreal w, qreal h) { return QRectF(0.075 * w, 0.075 * h, 2 * h / 4, h / 4); }
// Width and height both come from h, so the area keeps the ratio 2 to 1. For a 160 x 160 port it
// starts at (3, 112), since 120 - 12 / 1.5 = 112, and measures 80 x 40.
QRectF rdmRect(qreal w, qreal h) { return QRectF(0.075 * w / 4, 0.75 * h - 0.075 * h / 1.5, 2 * h / 4, h / 4); }

// Turns a fraction of a picture into port coordinates. On a 160 x 160 port the arrow area is 80 x
// 40 at (12, 12), so the output arrow's point (0.60, 0.20) lands on (60, 20).
QPointF at(const QRectF& rect, QPointF fraction)
{
    return QPointF(rect.left() + fraction.x() * rect.width(), rect.top() + fraction.y() * rect.height());
}

// Messages Qt writes while a check runs.
class QtMessages {
public:
    QtMessages() { previous = qInstallMessageHandler(&QtMessages::collect); }
    // Puts the former handler back even when a failed check returns from the test early.
    ~QtMessages() { qInstallMessageHandler(previous); }
    QStringList warnings() const { return collected(); }

private:
    // Static because a Qt message handler is a plain function: collect has no object to write to.
    static QStringList& collected()
    {
        static QStringList messages;
        return messages;
    }
    static void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        // Info messages are collected as well as warnings. Nothing is passed on to the former
        // handler, so a collected message is seen only when warnings() is compared.
        if (type != QtDebugMsg)
            collected().append(message);
    }
    QtMessageHandler previous;
};

} // namespace

// A macro rather than a function, because QVERIFY2 returns from the function it stands in and so
// has to expand inside the test itself. It fits only functions that return void, which is why
// makeView calls run directly. The reporter's texts become the failure message.
#define RUN(fixture, code) QVERIFY2((fixture).run(code), qPrintable((fixture).reporter.texts().join('\n')))

// Qt Test calls a `_data` function once before the rows of its test, and init and cleanup around
// each row. The `_data` functions therefore must not use `fx`, which is empty at that point.
class TestPortView : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedList> fx;

    // A node row with a port view of `flags` in a view of width x height.
    DMXPortView* makeView(int flags, int width, int height)
    {
        // `%1` stands in two places and arg fills both, so the view is created and sized with the
        // same flags. The variables are Lua globals on purpose: later scripts and fx->value or
        // fx->pointer read them.
        const QString code = QStringLiteral(R"(
            L = 'zenthraModularList'
            row = _ml_createItem(L, nil)
            view = _dlgl_createPortView(L, row, %1)
            sized = _dlgl_setPortViewSize(L, view, %2, %3, %1)
        )")
                                 .arg(flags)
                                 .arg(width)
                                 .arg(height);
        // A failed script gives null, which callers have to check before they use the view.
        if (!fx->run(code))
            return nullptr;
        // The lines expected in mouseEvents refer to the view by this name.
        fx->name("view");
        // The cast checks nothing: the global has to hold the address of a DMXPortView.
        return static_cast<DMXPortView*>(fx->pointer("view"));
    }

    // The view's pixel under a point of the first port's scene coordinates.
    static QColor pixel(DMXPortView* view, const QImage& image, QPointF portPoint)
    {
        // Goes from port to scene to viewport coordinates, rounded to a whole pixel. The result
        // indexes an image of the whole view, so viewport and view must share their top left
        // corner and the image must have one pixel per unit.
        const QPoint point = view->mapFromScene(view->ports().first()->mapToScene(portPoint));
        return image.pixelColor(point);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Resources linked in from a static library are not registered by themselves. Without this
        // the `:/` pictures the tests draw and compare might not be found.
        Q_INIT_RESOURCE(keltoresources);
        KeltoManager::Logging::initLogging(false);
        // Registers the embedded fonts, as at the program's start.
        KeltoManager::ProcessServices::themeManager();
    }

    // A new list for each row keeps port state and the manager's display format from leaking into
    // the next one.
    void init() { fx = std::make_unique<ScriptedList>(); }
    // Runs after a failed row too, so the old list is gone before init builds another.
    void cleanup() { fx.reset(); }

    void labels_data()
    {
        QTest::addColumn<QString>("universe");
        QTest::addColumn<DisplayFormat>("format");
        QTest::addColumn<QString>("label");

        // Letters count without a zero digit, A = 1 to Z = 26, and universe 0 has the label "0" to
        // itself. The rows sit on the steps where a letter is added: 26 + 676 = 702 is ZZ and 703
        // is AAA. CRXO is 3 * 17576 + 18 * 676 + 24 * 26 + 15 = 65535.
        const struct {
            const char* universe;
            const char* letters;
        } letters[] = { { "0", "0" },     { "1", "A" },     { "26", "Z" },     { "27", "AA" },   { "52", "AZ" },
                        { "53", "BA" },   { "676", "YZ" },  { "677", "ZA" },   { "702", "ZZ" },  { "703", "AAA" },
                        { "18278", "ZZZ" }, { "18279", "AAAA" }, { "65535", "CRXO" } };
        for (const auto& row : letters)
            QTest::newRow(qPrintable(QStringLiteral("letters %1").arg(row.universe)))
                << row.universe << DisplayFormat::Letters << row.letters;

        QTest::newRow("decimal keeps the text") << "256" << DisplayFormat::Decimal << "256";
        QTest::newRow("decimal keeps text that is no number") << "x1" << DisplayFormat::Decimal << "x1";
        QTest::newRow("hex 256") << "256" << DisplayFormat::Hex << "01.0.0";
        // The 16 bits are split into 8, 4 and 4: 4660 is 0x1234, which gives 12, 3 and 4. The
        // first part is padded to two digits, as 256 shows with 01.
        QTest::newRow("hex 0x1234") << "4660" << DisplayFormat::Hex << "12.3.4";
        QTest::newRow("hex of no number") << "x1" << DisplayFormat::Hex << "00.0.0";
        // 65536 is one more than 16 bits hold. It gives the same zero label as text that is no
        // number, not a wrapped or longer one.
        QTest::newRow("hex beyond 16 bits") << "65536" << DisplayFormat::Hex << "00.0.0";
        QTest::newRow("base 16 256") << "256" << DisplayFormat::Base16 << "01.0.0";
        // Base 16 splits the number as hex does but writes each part in decimal: 0x12 becomes 18,
        // and 0xABCD below becomes 171.12.13.
        QTest::newRow("base 16 0x1234") << "4660" << DisplayFormat::Base16 << "18.3.4";
        QTest::newRow("base 16 net 10") << "2560" << DisplayFormat::Base16 << "10.0.0";
        QTest::newRow("base 16 32767") << "32767" << DisplayFormat::Base16 << "127.15.15";
        QTest::newRow("base 16 0xABCD") << "43981" << DisplayFormat::Base16 << "171.12.13";
        // 256 = 9 * 26 + 22, the ninth and the twenty-second letter.
        QTest::newRow("letters 256") << "256" << DisplayFormat::Letters << "IV";
        QTest::newRow("letters of no number") << "x1" << DisplayFormat::Letters << "0";
        QTest::newRow("unknown format") << "256" << static_cast<DisplayFormat>(7) << "256";
    }

    void labels()
    {
        QFETCH(QString, universe);
        QFETCH(DisplayFormat, format);
        QFETCH(QString, label);
        QCOMPARE(UniverseLabel::text(universe, format), label);
    }

    // The longest label of each format stays inside the port's box at the port size the
    // device list uses: no light pixel of the label on the box's frame.
    void longestLabelsFit_data()
    {
        QTest::addColumn<QString>("universe");
        QTest::addColumn<DisplayFormat>("format");
        QTest::newRow("decimal 65535") << "65535" << DisplayFormat::Decimal;
        QTest::newRow("hex 65535") << "65535" << DisplayFormat::Hex;
        QTest::newRow("base 16 32767") << "32767" << DisplayFormat::Base16;
        QTest::newRow("base 16 65535") << "65535" << DisplayFormat::Base16;
        // ZZZ is the last label of three letters, and 65535 gives CRXO with four, so both lengths
        // are drawn.
        QTest::newRow("letters 18278") << "18278" << DisplayFormat::Letters;
        QTest::newRow("letters 65535") << "65535" << DisplayFormat::Letters;
    }

    void longestLabelsFit()
    {
        QFETCH(QString, universe);
        QFETCH(DisplayFormat, format);
        // Qt silently substitutes another font when the family is missing. The label widths
        // measured below would then be those of the wrong font.
        QVERIFY(QFontInfo(QFont(QStringLiteral("Source Code Pro"))).family().startsWith(QLatin1String("Source Code Pro")));
        // One port of 70 x 70 at (5, 5), as the device list places them.
        DMXPortView* view = makeView(1, 80, 80);
        QVERIFY(view);
        RUN(*fx, QStringLiteral("_dlgl_setPortBoxColor(L, view, 1, 0, 0, 0) _dlgl_setDir(L, view, 1, true) "
                                "_dlgl_setPortUni(L, view, 1, '%1')").arg(universe));
        // Has to come before the grab, which draws the label in the format set at that moment.
        fx->manager->setDisplayFormat(format);
        const QImage image = view->grab().toImage();
        DMXPort* port = view->ports().first();
        const qreal side = port->boundingRect().width();
        QCOMPARE(side, 70.0);

        // Rows of the label clear of the arrow above and the bottom line below. The frame is 6
        // of the box picture's 128 pixels, black here; its outermost pixel blends with the
        // background. The label is white over the box's light inside.
        const qreal frame = side * 6 / 128;
        int lit = 0;
        // On a port of side 70 the arrow area ends at 5.25 + 17.5 = 22.75 and the RDM area starts
        // at 52.5 - 3.5 = 49, so rows 24 to 47 lie between the two.
        for (int y = 24; y < 48; ++y) {
            for (int x = 1; x < int(side) - 1; ++x) {
                const qreal centre = x + 0.5;
                const int red = pixel(view, image, QPointF(centre, y + 0.5)).red();
                // With side 70 the frame is 70 * 6 / 128 = 3.28 wide. Of the columns walked, 1 and
                // 2 count as frame on the left, and 67 and 68, with centres above 66.72, on the
                // right.
                const bool onFrame = centre < frame || centre > side - frame;
                // The limit of 80 leaves room for smoothing at the frame's inner edge, while a
                // stroke of the white label there would be far brighter.
                QVERIFY2(!onFrame || red < 80, qPrintable(QStringLiteral("%1 reaches the frame at x %2, y %3")
                                                             .arg(UniverseLabel::text(universe, format)).arg(x).arg(y)));
                lit += red > 240 ? 1 : 0;
            }
        }
        // Without this count the test would also pass if no label were drawn at all.
        QVERIFY2(lit > 20, "the label is drawn");
    }

    // No two universes share a letters label.
    void lettersAreDistinct()
    {
        QSet<QString> seen;
        // The counter is wider than 16 bits so that it can reach 65536 and end the loop.
        for (quint32 universe = 0; universe <= 65535; ++universe)
            seen.insert(UniverseLabel::letters(universe));
        // Universes 0 to 65535 are 65536 values, and each label used twice would make the set
        // smaller by one.
        QCOMPARE(seen.size(), 65536);
    }

    void pointSizes_data()
    {
        QTest::addColumn<QString>("universe");
        QTest::addColumn<DisplayFormat>("format");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("points");
        // The expected sizes equal the height over a divisor that grows with the number of digits:
        // 70 / 3.5 = 20 for three, 90 / 4.5 = 20 for four and 70 / 5 = 14 for five.
        QTest::newRow("decimal, three digits") << "256" << DisplayFormat::Decimal << 70.0 << 20.0;
        QTest::newRow("decimal, four digits") << "1024" << DisplayFormat::Decimal << 90.0 << 20.0;
        QTest::newRow("decimal, five digits") << "10240" << DisplayFormat::Decimal << 70.0 << 14.0;
        QTest::newRow("hex") << "256" << DisplayFormat::Hex << 60.0 << 10.0;
        QTest::newRow("base 16") << "256" << DisplayFormat::Base16 << 75.0 << 10.0;
        // The characters named in this row and the next are those of the universe text, not of the
        // label: 26 is labelled Z and 256 is labelled IV.
        QTest::newRow("letters, two characters") << "26" << DisplayFormat::Letters << 70.0 << 20.0;
        QTest::newRow("letters, three characters") << "256" << DisplayFormat::Letters << 80.0 << 20.0;
        // Sizes stop at 1 point, here for a port 3 high and below for one without height. Qt
        // complains about fonts of zero points, and ports do exist at size 0 before they are laid
        // out.
        QTest::newRow("tiny port") << "256" << DisplayFormat::Hex << 3.0 << 1.0;
        QTest::newRow("no height") << "256" << DisplayFormat::Decimal << 0.0 << 1.0;
    }

    void pointSizes()
    {
        QFETCH(QString, universe);
        QFETCH(DisplayFormat, format);
        QFETCH(qreal, height);
        QFETCH(qreal, points);
        QCOMPARE(UniverseLabel::pointSize(universe, format, height), points);
    }

    void layout_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("perRow");
        // The flags are not a plain port count. Adding 0x80 to 6 keeps six ports but spreads them
        // over two rows, while 9 gives eight ports in two rows and 0x88 eight in one.
        QTest::newRow("0x86: 2 x 3") << 0x86 << 160 << 2 << 3;
        QTest::newRow("6: 1 x 6") << 6 << 80 << 1 << 6;
        QTest::newRow("16: 2 x 8") << 16 << 160 << 2 << 8;
        QTest::newRow("0x90: 2 x 8") << 0x90 << 160 << 2 << 8;
        QTest::newRow("9: 2 x 4") << 9 << 160 << 2 << 4;
        QTest::newRow("0x88: 1 x 8") << 0x88 << 80 << 1 << 8;
        QTest::newRow("1: 1 x 1") << 1 << 80 << 1 << 1;
        QTest::newRow("0: none") << 0 << 80 << 0 << 0;
    }

    // Ports are lettered in reading order, sized to the row height less 10 and placed 5 in.
    void layout()
    {
        QFETCH(int, flags);
        QFETCH(int, height);
        QFETCH(int, rows);
        QFETCH(int, perRow);
        DMXPortView* view = makeView(flags, 640, height);
        QVERIFY(view);
        QCOMPARE(fx->value("sized"), QStringLiteral("true"));
        QCOMPARE(view->ports().size(), rows * perRow);
        QCOMPARE(view->size(), QSize(640, height));
        // The view is the widget in column 1 of its tree row. The cast gives both sides of the
        // comparison the same type.
        QCOMPARE(fx->list().tree()->itemWidget(fx->row("row"), 1), static_cast<QWidget*>(view));
        // A view without ports has no rows to divide by. The loop below then does not run, so
        // perRow = 0 never becomes a divisor either.
        const qreal cell = rows ? qreal(height) / rows : 0;
        for (int i = 0; i < view->ports().size(); ++i) {
            DMXPort* port = view->ports().at(i);
            // Example for 2 x 3 ports in a height of 160: i = 4 is row 1, column 1, so port E
            // stands at (85, 85) and measures 70 x 70.
            const int r = i / perRow;
            const int j = i % perRow;
            QCOMPARE(port->portLetter(), QString(QChar('A' + i)));
            QCOMPARE(port->pos(), QPointF(5 + j * cell, 5 + r * cell));
            QCOMPARE(port->boundingRect(), QRectF(0, 0, cell - 10, cell - 10));
            // From here on these are the values of an untouched port, which the rows of
            // setters_data expect wherever a call changes nothing.
            QCOMPARE(port->universe(), QStringLiteral("0"));
            QCOMPARE(port->count(), QStringLiteral("-"));
            QVERIFY(!port->isInput());
            QCOMPARE(port->rdmColour(), QColor(128, 128, 128));
            QCOMPARE(port->arrowColour(), QColor(255, 32, 0));
        }
    }

    void layoutMismatch_data()
    {
        QTest::addColumn<int>("created");
        QTest::addColumn<int>("sized");
        QTest::addColumn<int>("placed");
        // The view has 8 ports and layout 0x86 has 2 x 3 places, so two ports stay unplaced. In
        // the next row 16 places meet 8 ports and all 8 are placed.
        QTest::newRow("fewer places than ports") << 8 << 0x86 << 6;
        QTest::newRow("more places than ports") << 8 << 16 << 8;
    }

    // Sizing with another layout than the view was made with places what both allow and says so.
    void layoutMismatch()
    {
        QFETCH(int, created);
        QFETCH(int, sized);
        QFETCH(int, placed);
        KeltoTest::LogCapture log("MODULARLIST");
        // makeView cannot be used here, because it passes the same flags to both calls.
        RUN(*fx, QStringLiteral(R"(
            L = 'zenthraModularList'
            row = _ml_createItem(L, nil)
            view = _dlgl_createPortView(L, row, %1)
            _dlgl_setPortViewSize(L, view, 640, 160, %2)
        )")
                     .arg(created)
                     .arg(sized));
        auto* view = static_cast<DMXPortView*>(fx->pointer("view"));
        // Ports are made with size 0, so an empty rectangle marks one that the sizing call did not
        // reach.
        int sizedPorts = 0;
        for (DMXPort* port : view->ports())
            sizedPorts += port->boundingRect().isEmpty() ? 0 : 1;
        QCOMPARE(sizedPorts, placed);
        // One warning for the whole call, not one for each port or place left over.
        QCOMPARE(log.messages(spdlog::level::warn).size(), 1);
    }

    void setters_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("port");

        QTest::newRow("box colour") << "_dlgl_setPortBoxColor(L, view, 2, 200, 10, 20)" << "true"
                                    << "box=#c80a14 universe=0 count=- input=no rdm=#808080 arrow=#ff2000";
        // A component above 255 makes the colour invalid, yet the call still counts as done and
        // returns true.
        QTest::newRow("box colour out of range") << "_dlgl_setPortBoxColor(L, view, 2, 300, 10, 20)" << "true"
                                                 << "box=invalid universe=0 count=- input=no rdm=#808080 arrow=#ff2000";
        QTest::newRow("universe as text") << "_dlgl_setPortUni(L, view, 2, '256')" << "true"
                                          << "box=#ffffff universe=256 count=- input=no rdm=#808080 arrow=#ff2000";
        QTest::newRow("universe as number") << "_dlgl_setPortUni(L, view, 2, 17)" << "true"
                                            << "box=#ffffff universe=17 count=- input=no rdm=#808080 arrow=#ff2000";
        QTest::newRow("device count 3") << "_dlgl_setPortDevCount(L, view, 2, 3)" << "true"
                                        << "box=#ffffff universe=0 count=3 input=no rdm=#00f000 arrow=#ff2000";
        // A count of 0 shows as "-" like an unset one, but the indicator turns green: RDM is there
        // and no device was found.
        QTest::newRow("device count 0") << "_dlgl_setPortDevCount(L, view, 2, 0)" << "true"
                                        << "box=#ffffff universe=0 count=- input=no rdm=#00f000 arrow=#ff2000";
        // The first call sets 3, because on a fresh port the result of 10000, "-" and grey, would
        // look the same as no change.
        QTest::newRow("device count 10000") << "_dlgl_setPortDevCount(L, view, 2, 3) _dlgl_setPortDevCount(L, view, 2, 10000)"
                                            << "true" << "box=#ffffff universe=0 count=- input=no rdm=#808080 arrow=#ff2000";
        QTest::newRow("input") << "_dlgl_setDir(L, view, 2, true)" << "none"
                               << "box=#ffffff universe=0 count=- input=yes rdm=#808080 arrow=#ff2000";
        QTest::newRow("output highlighted") << "_dlgl_setDirHighlight(L, view, 2, true)" << "none"
                                            << "box=#ffffff universe=0 count=- input=no rdm=#808080 arrow=#ffc800";
        QTest::newRow("input highlighted") << "_dlgl_setDir(L, view, 2, true) _dlgl_setDirHighlight(L, view, 2, true)"
                                           << "none" << "box=#ffffff universe=0 count=- input=yes rdm=#808080 arrow=#00b4ff";
        QTest::newRow("highlight off again")
            << "_dlgl_setDirHighlight(L, view, 2, true) _dlgl_setDirHighlight(L, view, 2, false)" << "none"
            << "box=#ffffff universe=0 count=- input=no rdm=#808080 arrow=#ff2000";
        // Setting an address turns an input back into an output, so the order of the two calls
        // matters.
        QTest::newRow("address makes an output") << "_dlgl_setDir(L, view, 2, true) _dlgl_setAddress(L, view, 2, 17)"
                                                 << "none" << "box=#ffffff universe=0 count=- input=no rdm=#808080 arrow=#ff2000";
        // Scripts number ports from 1. A refused call returns no value at all, which the result
        // column writes as "none".
        QTest::newRow("port 0 is refused") << "_dlgl_setPortBoxColor(L, view, 0, 1, 2, 3)" << "none"
                                           << "box=#ffffff universe=0 count=- input=no rdm=#808080 arrow=#ff2000";
        QTest::newRow("port 9 of 8 is refused") << "_dlgl_setPortUni(L, view, 9, '5')" << "none"
                                                << "box=#ffffff universe=0 count=- input=no rdm=#808080 arrow=#ff2000";
        QTest::newRow("negative port is refused") << "_dlgl_setPortDevCount(L, view, -1, 3)" << "none"
                                                  << "box=#ffffff universe=0 count=- input=no rdm=#808080 arrow=#ff2000";
        // The low 32 bits of 2^40 + 2 are 2, so a port number cut to 32 bits would change port 2,
        // the very one compared.
        QTest::newRow("huge port is refused") << "_dlgl_setDir(L, view, 2^40 + 2, true)" << "none"
                                              << "box=#ffffff universe=0 count=- input=no rdm=#808080 arrow=#ff2000";
        QTest::newRow("the list name is not used") << "_dlgl_setPortUni('unregistered', view, 2, '9')" << "true"
                                                   << "box=#ffffff universe=9 count=- input=no rdm=#808080 arrow=#ff2000";
    }

    // What each setter does to port 2 of an 8-port view, and the ports a setter may not address.
    void setters()
    {
        QFETCH(QString, call);
        QFETCH(QString, result);
        QFETCH(QString, port);
        DMXPortView* view = makeView(8, 640, 80);
        QVERIFY(view);
        // Puts a port's state into one line so that a single comparison covers it. An invalid
        // colour is spelled out, since its name() would read as black, #000000.
        const auto describe = [](DMXPort* p) {
            return QStringLiteral("box=%1 universe=%2 count=%3 input=%4 rdm=%5 arrow=%6")
                .arg(p->boxColour().isValid() ? p->boxColour().name() : QStringLiteral("invalid"), p->universe(),
                     p->count(), p->isInput() ? "yes" : "no", p->rdmColour().name(), p->arrowColour().name());
        };
        QStringList before;
        for (DMXPort* p : view->ports())
            before.append(describe(p));
        // The last call's results; the calls before it set the port up.
        const int last = call.lastIndexOf(QStringLiteral("_dlgl_"));
        // Only the last call is wrapped in table.pack; those before it run as plain statements.
        // The field `n` tells a call that returns nothing from one that returns nil, which a plain
        // assignment could not.
        RUN(*fx, QStringLiteral("%1\nlocal results = table.pack(%2)\nresult = results.n == 0 and 'none' or tostring(results[1])")
                     .arg(call.left(last), call.mid(last)));
        QCOMPARE(fx->value("result"), result);
        // Index 1 is the port that scripts call 2.
        QCOMPARE(describe(view->ports().at(1)), port);
        // The other seven ports must keep their state, which also catches a refused number that
        // lands on a neighbour.
        for (int i = 0; i < view->ports().size(); ++i) {
            if (i != 1)
                QCOMPARE(describe(view->ports().at(i)), before.at(i));
        }
    }

    void contextsThatAreNoView_data()
    {
        QTest::addColumn<QString>("context");
        QTest::newRow("nil") << "nil";
        // The context comes from a real call with a nil row, so the row also fixes that what this
        // call returns is taken as no view.
        QTest::newRow("null context of a nil row") << "_dlgl_createPortView(L, nil, 8)";
        QTest::newRow("deleted view") << "deleted";
        QTest::newRow("a row, not a view") << "row";
    }

    // Every setter takes a context that is no live view as nil: nothing happens, nothing returns.
    void contextsThatAreNoView()
    {
        QFETCH(QString, context);
        QVERIFY(makeView(8, 640, 80));
        RUN(*fx, R"(
            gone = _ml_createItem(L, nil)
            deleted = _dlgl_createPortView(L, gone, 8)
            _ml_deleteItem(L, gone)
        )");
        // Widgets given to deleteLater are removed by the event loop, which does not run inside a
        // test. Sending the pending deletions here makes the view really gone before its old
        // pointer is used.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!fx->host->handles().portView(fx->pointer("deleted")));
        // The context is evaluated once into a local, so an expression that calls createPortView
        // runs a single time. select('#', ...) counts the values returned, so a returned nil would
        // show as 1. Port 1 is a valid number, which leaves the context as the only ground for
        // refusal.
        RUN(*fx, QStringLiteral(R"(
            local context = %1
            results = {}
            for _, call in ipairs({
              function() return _dlgl_setPortViewSize(L, context, 80, 80, 1) end,
              function() return _dlgl_setPortBoxColor(L, context, 1, 1, 2, 3) end,
              function() return _dlgl_setPortUni(L, context, 1, '5') end,
              function() return _dlgl_setPortDevCount(L, context, 1, 5) end,
              function() return _dlgl_setDir(L, context, 1, true) end,
              function() return _dlgl_setDirHighlight(L, context, 1, true) end,
              function() return _dlgl_setAddress(L, context, 1, 5) end,
            }) do
              results[#results + 1] = tostring(select('#', call()))
            end
            results = table.concat(results, ',')
        )")
                     .arg(context));
        QCOMPARE(fx->value("results"), QStringLiteral("0,0,0,0,0,0,0"));
    }

    void arrowAndRdmColours_data()
    {
        QTest::addColumn<QString>("calls");
        QTest::addColumn<QString>("arrow");
        QTest::addColumn<QColor>("arrowColour");
        QTest::addColumn<QColor>("rdmColour");

        // An invalid colour stands for an RDM indicator that is not drawn.
        const QColor none;
        QTest::newRow("output") << "" << "out" << QColor(255, 32, 0) << QColor(128, 128, 128);
        QTest::newRow("output highlighted") << "_dlgl_setDirHighlight(L, view, 1, true)" << "out" << QColor(255, 200, 0)
                                            << QColor(128, 128, 128);
        QTest::newRow("output with RDM devices") << "_dlgl_setPortDevCount(L, view, 1, 4)" << "out"
                                                 << QColor(255, 32, 0) << QColor(0, 240, 0);
        QTest::newRow("output with RDM and none found") << "_dlgl_setPortDevCount(L, view, 1, 0)" << "out"
                                                        << QColor(255, 32, 0) << QColor(0, 240, 0);
        QTest::newRow("input") << "_dlgl_setDir(L, view, 1, true)" << "in" << QColor(255, 32, 0) << none;
        QTest::newRow("input highlighted") << "_dlgl_setDir(L, view, 1, true) _dlgl_setDirHighlight(L, view, 1, true)"
                                           << "in" << QColor(0, 180, 255) << none;
        QTest::newRow("address, then input") << "_dlgl_setAddress(L, view, 1, 17) _dlgl_setDir(L, view, 1, true)"
                                             << "in" << QColor(255, 32, 0) << none;
        // After an address is set the port reports itself as an output, as setters checks, yet it
        // is drawn with the input arrow and without the indicator, even with devices counted.
        QTest::newRow("address as output shows the input arrow")
            << "_dlgl_setPortDevCount(L, view, 1, 4) _dlgl_setAddress(L, view, 1, 17)" << "in" << QColor(255, 32, 0)
            << none;
    }

    // Colours read back from the drawn view: which arrow shows, in which colour, and whether
    // the RDM indicator shows.
    void arrowAndRdmColours()
    {
        QFETCH(QString, calls);
        QFETCH(QString, arrow);
        QFETCH(QColor, arrowColour);
        QFETCH(QColor, rdmColour);
        DMXPortView* view = makeView(1, 200, 200);
        QVERIFY(view);
        // A black box keeps the background apart from the arrow and indicator colours that are
        // looked for.
        RUN(*fx, "_dlgl_setPortBoxColor(L, view, 1, 0, 0, 0)\n" + calls);
        const QImage image = view->grab().toImage();
        const qreal side = view->ports().first()->boundingRect().width();
        const QRectF arrowArea = arrowRect(side, side);
        const QPointF shown = at(arrowArea, arrow == QLatin1String("in") ? kInputArrowOnly : kOutputArrowOnly);
        const QPointF hidden = at(arrowArea, arrow == QLatin1String("in") ? kOutputArrowOnly : kInputArrowOnly);
        QCOMPARE(pixel(view, image, shown), arrowColour);
        // Together with the line above this shows that exactly one arrow is drawn: the other one's
        // own area must not have the colour.
        QVERIFY(pixel(view, image, hidden) != arrowColour);
        const QColor rdm = pixel(view, image, at(rdmRect(side, side), kRdmInside));
        // When no indicator is expected, the pixel must be neither of its two colours, grey or
        // green.
        if (rdmColour.isValid())
            QCOMPARE(rdm, rdmColour);
        else
            QVERIFY(rdm != QColor(128, 128, 128) && rdm != QColor(0, 240, 0));
    }

    // A change of the display format redraws every port with the new label.
    void displayFormatRedraws()
    {
        DMXPortView* view = makeView(1, 200, 200);
        QVERIFY(view);
        RUN(*fx, "_dlgl_setPortUni(L, view, 1, '256') _dlgl_setPortBoxColor(L, view, 1, 0, 0, 0)");
        const QImage decimal = view->grab().toImage();
        fx->manager->setDisplayFormat(DisplayFormat::Letters);
        const QImage letters = view->grab().toImage();
        QVERIFY(letters != decimal);
        fx->manager->setDisplayFormat(DisplayFormat::Decimal);
        // Going back to decimal must give the first picture again, pixel for pixel, so the format
        // change leaves nothing else behind.
        QCOMPARE(view->grab().toImage(), decimal);
    }

    void mouseEvents()
    {
        DMXPortView* view = makeView(8, 640, 80);
        QVERIFY(view);
        // Drops whatever was recorded while the view was made, since the whole list is compared
        // below.
        fx->events.clear();
        // A graphics view receives its mouse input through the viewport, so the events have to be
        // sent there.
        QWidget* viewport = view->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(12, 34));
        // Built by hand because QTest::mouseMove takes whole pixels only. The fractions show the
        // rounding: 40.6 becomes 41, 34.4 becomes 34, and 30.5 below becomes 31. A move has no
        // button of its own, hence the 0 at the end of its event.
        QMouseEvent move(QEvent::MouseMove, QPointF(40.6, 34.4), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QMouseEvent moveOn(QEvent::MouseMove, QPointF(95.4, 30.5), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &moveOn);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(96, 31));
        QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, QPoint(3, 4));
        QCOMPARE(fx->events, (QStringList{ "main_deviceList:GLMousePress(view,12,34,1)",
                                           "main_deviceList:GLMouseMove(view,41,34,0)",
                                           "main_deviceList:GLMouseMove(view,95,31,0)",
                                           "main_deviceList:GLMouseRelease(view,96,31,1)",
                                           "main_deviceList:GLMousePress(view,3,4,2)" }));
        // The scene never sees the mouse.
        QCOMPARE(view->scene()->mouseGrabberItem(), nullptr);
    }

    // Tinting keeps each pixel's alpha, so a second tint equals a tint of the original, and
    // equal requests share one pixmap.
    void tinting()
    {
        KeltoManager::UI::TintedPixmaps cache;
        const QString box = QStringLiteral(":/textures/DMX_NODE_PORT_BORDER_BG.png");
        const QPixmap original = cache.original(box);
        QVERIFY(!original.isNull());
        // Red leaves nothing in green and blue, so a tint that multiplied colours would stay red
        // here. Equality with the direct white tint shows that the colour is replaced.
        const QPixmap redThenWhite = KeltoManager::UI::TintedPixmaps::tint(cache.tinted(box, Qt::red), Qt::white);
        QCOMPARE(redThenWhite.toImage(), cache.tinted(box, Qt::white).toImage());
        // Two pixmaps have the same cache key only when they share their data, so this tells a
        // cached picture from an equal one tinted anew.
        QCOMPARE(cache.tinted(box, QColor(1, 2, 3)).cacheKey(), cache.tinted(box, QColor(1, 2, 3)).cacheKey());
        const QImage white = cache.tinted(box, Qt::white).toImage();
        const QImage source = original.toImage();
        for (const QPoint point : { QPoint(1, 64), QPoint(64, 64), QPoint(0, 0) })
            QCOMPARE(white.pixelColor(point).alpha(), source.pixelColor(point).alpha());
        // A path without a picture gives a null pixmap, which callers have to expect.
        QVERIFY(cache.tinted(QStringLiteral(":/textures/none.png"), Qt::red).isNull());
    }

    // Ports made at size 0 (as the list makes them) and ports without their pictures draw
    // without complaint: no zero-point fonts, and a missing input arrow leaves the arrow area
    // at the width-to-height ratio 2, where the output arrow still shows.
    void missingTexturesAndZeroSize()
    {
        // Has to exist before the ports do, so that complaints from making them are collected too.
        QtMessages messages;
        // Both aliases have to be in place before anything is drawn with these pictures.
        fx->resources.aliases.insert(QStringLiteral(":/textures/DIR_IN.png"), QStringLiteral(":/textures/missing.png"));
        fx->resources.aliases.insert(QStringLiteral(":/textures/DMX_NODE_PORT_BORDER_BG.png"),
                                     QStringLiteral(":/textures/missing.png"));
        // A cache of its own holds no pictures loaded earlier. It is declared before the view, so
        // it is destroyed after it.
        KeltoManager::UI::TintedPixmaps pictures;
        DMXPortView view(fx->host.get());
        auto* port = new DMXPort(QPointF(0, 0), QSizeF(0, 0), fx->manager.get(), &fx->resources, pictures);
        auto* empty = new DMXPort(QPointF(0, 0), QSizeF(0, 0), fx->manager.get(), &fx->resources, pictures);
        view.addPort(port);
        view.addPort(empty);
        port->setInput(false);
        // Only this port gets a size; `empty` stays at 0 x 0 and is part of the same scene when
        // the view is drawn.
        port->setSize(QSizeF(160, 160));
        view.resize(200, 200);
        const QImage image = view.grab().toImage();
        // With no input picture to take a ratio from, the arrow area is still 80 x 40 at (12, 12),
        // and the sampled point is (60, 20).
        QCOMPARE(pixel(&view, image, at(arrowRect(160, 160), kOutputArrowOnly)), QColor(255, 32, 0));
        QCOMPARE(messages.warnings(), QStringList());
    }
};

// Creates the QApplication that the widgets and pixmaps need before any test runs.
QTEST_MAIN(TestPortView)
#include "tst_PortView.moc"
