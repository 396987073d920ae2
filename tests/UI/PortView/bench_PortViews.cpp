#include "Logging/Logging.h"
#include "UI/PortView/DMXPortView.h"
#include "common/ScriptedList.h"

#include <QFile>
#include <QScrollBar>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using KeltoTest::ScriptedList;

namespace {

constexpr int kNodes = 500;

// Resident memory of the process in KiB.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

} // namespace

// 500 nodes of 8 ports in one list, built as the device-list script builds them: a header row
// and a port row holding the node's port view (640 x 80). Figures: the memory the port views
// take, one pass that gives every port a new box colour through the host function, and
// scrolling the whole list from top to bottom with each position drawn.
class BenchPortViews : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedList> fx;

    void run(const QString& code) { QVERIFY2(fx->run(code), qPrintable(fx->reporter.texts().join('\n'))); }

    void scrollTopToBottom(int step)
    {
        QTreeWidget* tree = fx->list().tree();
        QScrollBar* bar = tree->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        int positions = 0;
        QBENCHMARK {
            positions = 0;
            for (int value = 0; value <= bar->maximum(); value += step) {
                bar->setValue(value);
                tree->viewport()->repaint();
                ++positions;
            }
            bar->setValue(0);
        }
        qInfo("%d positions of %d px over %d px", positions, step, bar->maximum());
    }

private Q_SLOTS:
    void initTestCase()
    {
        Q_INIT_RESOURCE(keltoresources);
        KeltoManager::Logging::initLogging(false);
        fx = std::make_unique<ScriptedList>();
        run(QStringLiteral(R"(
            L = 'zenthraModularList'
            _ml_setColumnCount(L, 3)
            _ml_setColumnSize(L, 0, 120)
            _ml_setColumnSize(L, 1, 660)
            headers, portRows, views = {}, {}, {}
            for n = 1, %1 do
              headers[n] = _ml_createItem(L, nil)
              _ml_setItemColumnText(L, headers[n], 0, 'Node ' .. n)
              portRows[n] = _ml_createItem(L, headers[n])
              _ml_setItemHeight(L, portRows[n], 90)
              _ml_expand(headers[n])
            end
        )")
                .arg(kNodes));
        QCoreApplication::processEvents();
        const long before = residentKiB();
        run(R"(
            for n = 1, #portRows do
              views[n] = _dlgl_createPortView(L, portRows[n], 8)
              _dlgl_setPortViewSize(L, views[n], 640, 80, 8)
              for p = 1, 8 do
                _dlgl_setPortUni(L, views[n], p, tostring(n * 8 + p))
                _dlgl_setPortDevCount(L, views[n], p, p % 3 == 0 and 10000 or p)
                _dlgl_setPortBoxColor(L, views[n], p, 200, 200, 200)
              end
            end
        )");
        QCoreApplication::processEvents();
        const long after = residentKiB();
        qInfo("port views: %ld KiB for %d views of 8 ports (%.1f KiB a view)", after - before, kNodes,
              double(after - before) / kNodes);
    }

    void cleanupTestCase() { fx.reset(); }

    // Every port gets a box colour other than the one it has; two colours take turns.
    void retintAllPorts()
    {
        run(R"(
            colours = { { 0, 200, 0 }, { 200, 0, 0 } }
            turn = 0
            function retint()
              turn = turn % 2 + 1
              local c = colours[turn]
              for n = 1, #views do
                for p = 1, 8 do _dlgl_setPortBoxColor(L, views[n], p, c[1], c[2], c[3]) end
              end
            end
        )");
        QBENCHMARK {
            run(QStringLiteral("retint()"));
        }
    }

    void scrollByPages() { scrollTopToBottom(fx->list().tree()->viewport()->height()); }

    void scrollBy30Pixels() { scrollTopToBottom(30); }
};

QTEST_MAIN(BenchPortViews)
#include "bench_PortViews.moc"
