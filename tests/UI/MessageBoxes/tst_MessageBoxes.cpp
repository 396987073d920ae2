/*
 * Opens the program's real message boxes and checks their icon, text, selectable text and default
 * button. Opening a box blocks the test, so each test first starts a poll that inspects the box
 * from within its event loop and presses a key to close it. What the poll saw is compared once the
 * call returns.
 */
#include "UI/MessageBoxes/Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <functional>

using KeltoManager::UI::Dialogs;

// Lets the enum be stored in a QTest data column and fetched again; it has to stand at global
// scope.
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

namespace {

// Once a modal box shows, hands it to `look` and closes it with the key, as a user would.
void whenShown(const std::function<void(QMessageBox*)>& look, Qt::Key key)
{
    // On the heap because this function returns before the box opens; the timer deletes itself
    // once it has found one.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, look, key] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll->deleteLater();
        // Stopped before the key is sent, so no later timeout handles the box a second time.
        poll->stop();
        look(box);
        QTest::keyClick(box, key);
    });
    poll->start(5);
}

} // namespace

// The real boxes, offscreen.
class TestMessageBoxes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Addresses and paths in a box can be copied.
    void boxTextIsSelectable_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QMessageBox::Icon>("icon");
        // The number is the index into the `show` array of the test, so both must keep the same
        // order.
        QTest::newRow("critical") << 0 << QMessageBox::Critical;
        QTest::newRow("information") << 1 << QMessageBox::Information;
        QTest::newRow("warning") << 2 << QMessageBox::Warning;
    }

    void boxTextIsSelectable()
    {
        QFETCH(int, kind);
        QFETCH(QMessageBox::Icon, icon);
        // No row expects NoIcon, so the comparison fails if the box was never inspected.
        QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
        Qt::TextInteractionFlags flags;
        QString text;
        whenShown(
            [&](QMessageBox* box) {
                shownIcon = box->icon();
                flags = box->textInteractionFlags();
                text = box->text();
            },
            Qt::Key_Escape);
        const QString address = QStringLiteral("The page is at\n\nhttp://198.18.0.77/");
        KeltoManager::UI::I_Dialogs& dialogs = Dialogs::get();
        const std::function<void(const QString&, const QString&)> show[]
            = { [&](const QString& title, const QString& text) { dialogs.critical(title, text); },
                [&](const QString& title, const QString& text) { dialogs.information(title, text); },
                [&](const QString& title, const QString& text) { dialogs.warning(title, text); } };
        show[kind](QStringLiteral("Title"), address);
        QCOMPARE(shownIcon, icon);
        QCOMPARE(text, address);
        QVERIFY(flags.testFlag(Qt::TextSelectableByMouse));
        QVERIFY(flags.testFlag(Qt::TextSelectableByKeyboard));
    }

    // Enter answers a question with its default button.
    void questionDefault_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("defaultButton");
        QTest::newRow("no") << QMessageBox::No;
        QTest::newRow("yes") << QMessageBox::Yes;
    }

    void questionDefault()
    {
        QFETCH(QMessageBox::StandardButton, defaultButton);
        // Return is sent to the box without choosing a button, so the answer comes from the
        // default. Testing both No and Yes catches a default that ignores the argument.
        whenShown([](QMessageBox*) {}, Qt::Key_Return);
        const QMessageBox::StandardButton answer = Dialogs::get().question(
            nullptr, QStringLiteral("Load Device Config"), QStringLiteral("Take it?"), QMessageBox::Yes | QMessageBox::No, defaultButton);
        QCOMPARE(answer, defaultButton);
    }
};

QTEST_MAIN(TestMessageBoxes)
#include "tst_MessageBoxes.moc"
