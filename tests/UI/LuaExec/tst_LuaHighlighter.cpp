/*
 * Checks which colour LuaHighlighter gives to single characters of Lua text. A highlighter is
 * attached to a document, the text is set, and the result is read back from the layout of the text
 * block in question. The colours are written out again here, so a changed colour in the
 * highlighter shows up as a failure. The last tests leave the colours aside and watch the LUA log
 * for patterns that do not compile.
 */
#include "Logging/Logging.h"
#include "UI/LuaExec/LuaHighlighter.h"
#include "common/GuiTestMain.h"
#include "common/LogCapture.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QtTest>

namespace {

// Keywords and operators share one colour, so these tests cannot tell which of the two rules
// coloured a character. The two string colours differ only in blue, 115 against 125, which is
// enough to tell the quotes apart.
const QColor kKeyword(255, 15, 79);
const QColor kNumber(195, 119, 242);
const QColor kOperator(255, 15, 79);
const QColor kString(255, 239, 115);
const QColor kSingleQuoted(255, 239, 125);
const QColor kFunction(117, 232, 255);
const QColor kComment(186, 186, 186);
const QColor kUmlaut(255, 0, 0);
// An invalid colour, equal to what colourAt returns where no foreground is set.
const QColor kNone; // no format

// The format the highlighter gave one character.
QTextCharFormat formatAt(const QTextDocument& document, int line, int column)
{
    const QTextBlock block = document.findBlockByNumber(line);
    // A syntax highlighter puts its formats into the block's layout and leaves the document's own
    // character formats alone, so they have to be looked up here.
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        // The end is exclusive: a range with start 0 and length 5 covers columns 0 to 4, so the
        // blank after "local" is outside.
        if (column >= range.start && column < range.start + range.length)
            return range.format;
    }
    return {};
}

QColor colourAt(const QTextDocument& document, int line, int column)
{
    const QTextCharFormat format = formatAt(document, line, column);
    // Without the property check an unformatted character would give the black of a default brush,
    // which is a valid colour and not equal to kNone.
    return format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color() : QColor();
}

} // namespace

class TestLuaHighlighter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { KeltoManager::Logging::initLogging(false); }

    // Text, the character looked at (line and column) and the colour it must have.
    void coloursOfTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<QColor>("colour");

        QTest::newRow("keyword") << "local x = 1" << 0 << 0 << kKeyword;
        // The first five letters spell a keyword, but it must match only as a whole word.
        QTest::newRow("keyword inside a name is none") << "localize = 1" << 0 << 0 << kNone;
        QTest::newRow("library name") << "n = math.pi" << 0 << 4 << kKeyword;
        QTest::newRow("name") << "local x = 1" << 0 << 6 << kNone;
        QTest::newRow("number") << "x = 1 -- note" << 0 << 4 << kNumber;
        QTest::newRow("equals sign") << "x = 1 -- note" << 0 << 2 << kOperator;
        QTest::newRow("comment dashes") << "x = 1 -- note" << 0 << 6 << kComment;
        QTest::newRow("comment to the line end") << "x = 1 -- note" << 0 << 12 << kComment;
        QTest::newRow("plus") << "a = b + c" << 0 << 6 << kOperator;
        QTest::newRow("minus") << "a = b - c" << 0 << 6 << kOperator;
        QTest::newRow("times") << "a = b * c" << 0 << 6 << kOperator;
        QTest::newRow("divide") << "a = b / c" << 0 << 6 << kOperator;
        QTest::newRow("power") << "a = b ^ c" << 0 << 6 << kOperator;
        QTest::newRow("bitwise and") << "a = b & c" << 0 << 6 << kOperator;
        QTest::newRow("bitwise or") << "a = b | c" << 0 << 6 << kOperator;
        QTest::newRow("length") << "a = #t" << 0 << 4 << kOperator;
        // The text is s = "a\"b" .. x, with the opening quote at column 4, the escaped one at 7
        // and the closing one at 9. A rule that stopped at the escaped quote would leave column 9
        // without the string colour.
        QTest::newRow("string opening quote") << "s = \"a\\\"b\" .. x" << 0 << 4 << kString;
        QTest::newRow("escaped quote inside the string") << "s = \"a\\\"b\" .. x" << 0 << 7 << kString;
        QTest::newRow("string closing quote") << "s = \"a\\\"b\" .. x" << 0 << 9 << kString;
        QTest::newRow("after the string") << "s = \"a\\\"b\" .. x" << 0 << 14 << kNone;
        // The 1 at column 6 must not get the number colour: the string wins over what it contains.
        QTest::newRow("number inside a string") << "s = \"x1\"" << 0 << 6 << kString;
        // The b at column 7 stands between two strings. A greedy pattern would run from the first
        // quote to the last and colour it too.
        QTest::newRow("two strings on a line, between them") << "f(\"a\", b, \"c\")" << 0 << 7 << kNone;
        QTest::newRow("single-quoted with an escaped quote") << "s = 'it\\'s'" << 0 << 10 << kSingleQuoted;
        QTest::newRow("function name before a parenthesis") << "print(x)" << 0 << 0 << kFunction;
        QTest::newRow("own function name") << "local v = compute(2)" << 0 << 10 << kFunction;
        QTest::newRow("umlaut") << "-- x\nü = 1" << 1 << 0 << kUmlaut;
        QTest::newRow("open block comment, same line") << "a = 1 --[[ note" << 0 << 14 << kComment;
        // Column 2 of the last line is an equals sign, which would have the operator colour if the
        // open comment did not reach that far.
        QTest::newRow("open block comment covers the next lines") << "--[[ start\nlocal b = 2\nc = 3" << 2 << 2 << kComment;
        QTest::newRow("keyword inside a block comment") << "--[[ start\nlocal b = 2\n]]" << 1 << 0 << kComment;
        // The comment includes its closing brackets, at columns 4 and 5. From column 6 on the
        // usual rules apply again, as the next two rows show.
        QTest::newRow("block comment end") << "--[[\nend ]] c = 3" << 1 << 4 << kComment;
        QTest::newRow("after the block comment") << "--[[\nend ]] c = 3" << 1 << 9 << kOperator;
        QTest::newRow("after the block comment, a name") << "--[[\nend ]] c = 3" << 1 << 7 << kNone;
        // The 5 keeps its number colour, so the two dashes of a block comment must not also start
        // a comment to the line end.
        QTest::newRow("one-line block comment") << "x = --[[ a ]] 5" << 0 << 14 << kNumber;
    }

    void coloursOfTheText()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(QColor, colour);

        QTextEdit editor;
        // Attached before the text is set, so that setting it is the change that gets coloured.
        // Declared after the editor, it is also destroyed before the document it works on.
        LuaHighlighter highlighter(editor.document());
        editor.setPlainText(text);
        QCOMPARE(colourAt(*editor.document(), line, column), colour);
    }

    void umlautIsBold()
    {
        QTextEdit editor;
        LuaHighlighter highlighter(editor.document());
        editor.setPlainText(QStringLiteral("x = ä"));
        QCOMPARE(formatAt(*editor.document(), 0, 4).fontWeight(), int(QFont::Bold));
    }

    // Closing a block comment later recolours the lines after it.
    void closingACommentRecoloursTheRest()
    {
        QTextEdit editor;
        LuaHighlighter highlighter(editor.document());
        editor.setPlainText(QStringLiteral("--[[\nx = 1\ny = 2"));
        // The 2 in the last line starts out as comment, which proves that the change of colour
        // below comes from the edit.
        QCOMPARE(colourAt(*editor.document(), 2, 4), kComment);
        QTextCursor cursor(editor.document()->findBlockByNumber(1));
        cursor.insertText(QStringLiteral("]] "));
        QCOMPARE(colourAt(*editor.document(), 2, 4), kNumber);
    }

    // Every rule the highlighter is built with compiles; a pattern that does not is logged.
    void invalidPatternsAreLogged_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("logged");
        // Inside the brackets, "+-*" is a range from + (0x2B) down to * (0x2A), which is invalid.
        // With the dash in front, as in the last row, it is a plain character.
        QTest::newRow("range running backwards") << "[+-*/=&^|#]" << true;
        QTest::newRow("unclosed group") << "(abc" << true;
        QTest::newRow("dash first") << "[-+*/=&^|#]" << false;
    }

    void invalidPatternsAreLogged()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, logged);
        KeltoTest::LogCapture capture("LUA");
        QCOMPARE(LuaHighlighter::compile(pattern).isValid(), !logged);
        const QStringList errors = capture.messages(spdlog::level::err);
        // Exactly one error for each bad pattern, and none for a good one. The check also comes
        // before first() below, which needs a list that is not empty.
        QCOMPARE(errors.size(), logged ? 1 : 0);
        if (logged)
            QVERIFY2(errors.first().contains(pattern), qPrintable(errors.first()));
    }

    void builtInRulesAllCompile()
    {
        KeltoTest::LogCapture capture("LUA");
        QTextDocument document;
        // Building the highlighter is all that is tested, so the document stays empty.
        LuaHighlighter highlighter(&document);
        QCOMPARE(capture.lines(), QStringList());
    }
};

KELTO_GUI_TEST_MAIN(TestLuaHighlighter)
#include "tst_LuaHighlighter.moc"
