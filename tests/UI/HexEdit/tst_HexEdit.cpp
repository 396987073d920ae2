/*
 * Drives a real HexEdit widget with simulated keys and mouse presses, then compares its bytes with
 * what each case expects. Key input goes through typeScript, which turns a short script into
 * single key events, so a table row can state a whole editing session as one string. The key cases
 * also count dataChanged signals, which makes a digit typed over itself differ from a real change.
 * Each test builds its own editor, so no cursor position or content carries over.
 */
#include "UI/HexEdit/HexEdit.h"
#include "common/GuiTestMain.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

using KeltoManager::UI::HexEdit;

namespace {

// Types a key script into the editor: plain characters are typed, names in angle brackets
// are keys (<Right>, <Left>, <Up>, <Down>, <Home>, <End>, <CtrlHome>, <CtrlEnd>, <PgDn>,
// <PgUp>, <Backspace>, <Delete>).
void typeScript(QWidget* widget, const QString& script)
{
    // Key name to key and modifier. Ctrl is part of the name, as in CtrlHome, because a script has
    // no other way to hold a modifier.
    static const QMap<QString, QPair<Qt::Key, Qt::KeyboardModifiers>> keys = {
        { "Right", { Qt::Key_Right, Qt::NoModifier } },       { "Left", { Qt::Key_Left, Qt::NoModifier } },
        { "Up", { Qt::Key_Up, Qt::NoModifier } },             { "Down", { Qt::Key_Down, Qt::NoModifier } },
        { "Home", { Qt::Key_Home, Qt::NoModifier } },         { "End", { Qt::Key_End, Qt::NoModifier } },
        { "CtrlHome", { Qt::Key_Home, Qt::ControlModifier } }, { "CtrlEnd", { Qt::Key_End, Qt::ControlModifier } },
        { "PgDn", { Qt::Key_PageDown, Qt::NoModifier } },     { "PgUp", { Qt::Key_PageUp, Qt::NoModifier } },
        { "Backspace", { Qt::Key_Backspace, Qt::NoModifier } }, { "Delete", { Qt::Key_Delete, Qt::NoModifier } },
    };
    // The bracketed name is tried first, so "<Right>f" gives the key Right and then the character
    // f. A "<" that starts no such name falls to the second alternative and is typed as it stands.
    static const QRegularExpression token(QStringLiteral("<([A-Za-z]+)>|(.)"));
    auto it = token.globalMatch(script);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedLength(1) > 0) {
            // On an unknown name this returns from the helper only: the rest of the script is not
            // typed, and the calling test goes on although it is already marked as failed.
            QVERIFY2(keys.contains(match.captured(1)), qPrintable(match.captured(1)));
            const auto key = keys.value(match.captured(1));
            QTest::keyClick(widget, key.first, key.second);
        } else {
            QTest::keyClicks(widget, match.captured(2));
        }
    }
}

} // namespace

class TestHexEdit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keysOverwriteDigits_data()
    {
        QTest::addColumn<QByteArray>("initial");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("changes");

        const QByteArray four(4, '\0');
        // Twenty bytes make one full line of sixteen and a short second line of four, which the
        // line and page movements need.
        const QByteArray twenty(20, '\0');
        // The first digit goes to the high half (00 to a0), the second to the low half (a0 to ab),
        // so a byte typed in full reports two changes.
        QTest::newRow("two digits fill a byte") << four << false << "ab" << QByteArray::fromHex("ab000000") << 2;
        QTest::newRow("a third digit starts the next byte") << four << false << "abc" << QByteArray::fromHex("abc00000") << 3;
        // Four bytes take eight digits. The leading 0 replaces a 0 and reports nothing, which
        // leaves 7 changes; the 8 and the 9 find no byte and are dropped.
        QTest::newRow("typing past the end neither grows nor wraps")
            << four << false << "0123456789" << QByteArray::fromHex("01234567") << 7;
        QTest::newRow("upper-case digits") << four << false << "FE" << QByteArray::fromHex("fe000000") << 2;
        QTest::newRow("low digit overwritten, high kept") << QByteArray::fromHex("1234") << false << "<Right>f"
                                                          << QByteArray::fromHex("1f34") << 1;
        // Two steps right reach the 3 and one step left returns to the 2, so 12 becomes 19.
        QTest::newRow("left steps back one digit") << QByteArray::fromHex("1234") << false << "<Right><Right><Left>9"
                                                   << QByteArray::fromHex("1934") << 1;
        QTest::newRow("the same value is no change") << QByteArray::fromHex("ab") << false << "ab"
                                                     << QByteArray::fromHex("ab") << 0;
        QTest::newRow("keys that are no hex digit") << four << false << "xyz g!-" << four << 0;
        QTest::newRow("control chords type nothing") << four << false << "<CtrlHome>" << four << 0;
        QTest::newRow("read-only takes no digit") << QByteArray::fromHex("1234") << true << "ff<Right>00"
                                                  << QByteArray::fromHex("1234") << 0;
        // Down keeps the column, so the 1 lands on the high digit of byte 16. The two adjacent
        // literals are joined by the compiler; each stands for one line of the editor.
        QTest::newRow("down is sixteen bytes on") << twenty << false << "<Down>1" << QByteArray::fromHex("00000000000000000000000000000000" "10000000") << 1;
        // The first Down reaches byte 16. The second has no line below it and moves past the last
        // byte, so the 1 has nowhere to go; a cursor left on byte 16 would have changed it.
        QTest::newRow("down past the last line stops at the end") << twenty << false << "<Down><Down>1" << twenty << 0;
        QTest::newRow("up returns to the first line") << twenty << false << "<Down><Up>e"
                                                      << QByteArray::fromHex("e0000000000000000000000000000000" "00000000") << 1;
        // End stops on the low digit of byte 15, not behind it, so the 5 gives 05.
        QTest::newRow("end is the line's last digit") << twenty << false << "<End>5"
                                                      << QByteArray::fromHex("00000000000000000000000000000005" "00000000") << 1;
        // After 12 the cursor is on byte 1. Home brings it back and the 3 replaces only the 1,
        // giving 32 and a third change.
        QTest::newRow("home is the line's first digit") << four << false << "12<Home>3" << QByteArray::fromHex("32000000") << 3;
        // One step left from the end is the low digit of byte 19, hence 07.
        QTest::newRow("ctrl+end is past the last byte") << twenty << false << "<CtrlEnd><Left>7"
                                                        << QByteArray::fromHex("00000000000000000000000000000000" "00000007") << 1;
        QTest::newRow("page down stays inside the data") << twenty << false << "<PgDn><PgDn>1" << twenty << 0;
        QTest::newRow("backspace and delete neither remove nor clear")
            << QByteArray::fromHex("abcd") << false << "<Right><Right><Backspace><Delete>" << QByteArray::fromHex("abcd") << 0;
        QTest::newRow("nothing to type into") << QByteArray() << false << "12" << QByteArray() << 0;
    }

    void keysOverwriteDigits()
    {
        QFETCH(QByteArray, initial);
        QFETCH(bool, readOnly);
        QFETCH(QString, keys);
        QFETCH(QByteArray, expected);
        QFETCH(int, changes);

        HexEdit editor;
        editor.resize(editor.sizeHint());
        editor.setData(initial);
        editor.setReadOnly(readOnly);
        // The spy is attached after the data is loaded, so only what the keys do is counted.
        QSignalSpy changed(&editor, &HexEdit::dataChanged);
        typeScript(&editor, keys);
        // Compared as hex text, so that a failure prints readable digits instead of raw bytes.
        QCOMPARE(editor.data().toHex(), expected.toHex());
        QCOMPARE(changed.count(), changes);
    }

    // A new array starts editing at its first digit, and loading it is no user change.
    void setDataStartsAtTheFirstDigit()
    {
        HexEdit editor;
        editor.setData(QByteArray(4, '\0'));
        QSignalSpy changed(&editor, &HexEdit::dataChanged);
        // Moves the cursor away from the start. Without this step the f below would land on the
        // first digit even if setData left the cursor where it was.
        typeScript(&editor, QStringLiteral("<CtrlEnd>"));
        editor.setData(QByteArray::fromHex("1122"));
        // Checked before the f is typed, because that digit is a real change and would be counted.
        QCOMPARE(changed.count(), 0);
        typeScript(&editor, QStringLiteral("f"));
        QCOMPARE(editor.data().toHex(), QByteArray("f122"));
    }

    void linesShowSixteenLowerCasePairs()
    {
        HexEdit editor;
        QByteArray data;
        for (int i = 0; i < 20; ++i)
            data.append(char(0xa0 + i));
        editor.setData(data);
        QCOMPARE(editor.hexText(0), QStringLiteral("a0 a1 a2 a3 a4 a5 a6 a7 a8 a9 aa ab ac ad ae af"));
        QCOMPARE(editor.hexText(1), QStringLiteral("b0 b1 b2 b3"));
        QCOMPARE(editor.hexText(2), QString());
    }

    // A click puts the cursor on the digit under the mouse: blank, high digit, low digit,
    // the text column.
    void clickPicksTheDigit_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("character"); // characters from the start of the hex column
        QTest::addColumn<bool>("inTextColumn");
        QTest::addColumn<QByteArray>("expected");

        const QByteArray zeros(18, '\0');
        QByteArray highOf17 = zeros;
        highOf17[17] = char(0xf0);
        QByteArray lowOf17 = zeros;
        lowOf17[17] = char(0x0f);
        QByteArray highOf2 = zeros;
        highOf2[2] = char(0xf0);
        QTest::newRow("high digit") << 1 << 3 << false << highOf17;
        QTest::newRow("low digit") << 1 << 4 << false << lowOf17;
        QTest::newRow("blank after a pair counts as its low digit") << 1 << 5 << false << lowOf17;
        QTest::newRow("text column") << 0 << 2 << true << highOf2;
        QTest::newRow("beyond the last byte") << 1 << 9 << false << zeros;
    }

    void clickPicksTheDigit()
    {
        QFETCH(int, line);
        QFETCH(int, character);
        QFETCH(bool, inTextColumn);
        QFETCH(QByteArray, expected);

        HexEdit editor;
        editor.resize(editor.sizeHint());
        editor.setData(QByteArray(18, '\0'));
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // Layout: one blank, four address digits, one blank, then 16 pairs each followed by
        // a blank, one more blank, then the text column.
        const QFontMetrics metrics(editor.font());
        const int cw = metrics.horizontalAdvance(QLatin1Char('0'));
        const int hexLeft = 6 * cw;
        // The text column starts 49 characters after the hex column: 16 pairs of three characters,
        // and one more blank.
        const int left = inTextColumn ? hexLeft + 49 * cw : hexLeft;
        const QPoint at(left + character * cw + cw / 2, line * metrics.height() + metrics.height() / 2);
        // The press goes to the viewport, whose coordinates the point is in, while the key that
        // follows goes to the editor itself.
        QTest::mousePress(editor.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        typeScript(&editor, QStringLiteral("f"));
        QCOMPARE(editor.data().toHex(), expected.toHex());
    }
};

KELTO_GUI_TEST_MAIN(TestHexEdit)
#include "tst_HexEdit.moc"
