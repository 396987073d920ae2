/*
 * Colours Lua text block by block from a list of regular expressions. The constructor compiles the
 * patterns once; highlightBlock() then paints the matches of each rule in list order, so a later
 * rule replaces the colour of an earlier one where they overlap, and lays long comments over the
 * result last. The block state carries an open long comment from one block to the next.
 */
#include "UI/LuaExec/LuaHighlighter.h"

#include "Logging/Logging.h"

namespace {

const char* const kChannel = "LUA";
// The block state of a block that ends inside a "--[[" comment.
const int kInsideComment = 1;

QTextCharFormat foreground(const QColor& colour)
{
    QTextCharFormat format;
    format.setForeground(colour);
    return format;
}

} // namespace

LuaHighlighter::LuaHighlighter(QTextDocument* document) : QSyntaxHighlighter(document)
{
    static const char* const keywords[] = {
        "function", "end",      "while",    "for",       "until",        "and",          "break",  "do",
        "else",     "false",    "if",       "in",        "local",        "nil",          "not",    "or",
        "return",   "repeat",   "then",     "true",      "tonumber",     "tostring",     "print",  "error",
        "ipairs",   "pairs",    "setmetatable", "getmetatable", "type",  "select",       "loadstring", "loadfile",
        "arg",      "math",     "string",   "os",        "io",           "elseif",
    };
    const QTextCharFormat keywordFormat = foreground(QColor(255, 15, 79));
    // The word boundaries keep `do` from being coloured inside `dofile`.
    for (const char* keyword : keywords)
        addRule(QStringLiteral("\\b%1\\b").arg(QLatin1String(keyword)), keywordFormat);

    QTextCharFormat umlautFormat = foreground(Qt::red);
    umlautFormat.setFontWeight(QFont::Bold);
    addRule(QStringLiteral("[ÄÖÜßäöü]"), umlautFormat);
    addRule(QStringLiteral("[0-9]"), foreground(QColor(195, 119, 242)));
    // The dash first: "+-*" would be a range running backwards.
    addRule(QStringLiteral("[-+*/=&^|#]"), foreground(QColor(255, 15, 79)));
    // A backslash and the quote after it are consumed together, so `"a\"b"` is one match. The
    // option makes the star lazy.
    addRule(QStringLiteral(R"re(("(?:\\"|\\(?!")|[^\\"^ä^ö^ü])*"))re"), foreground(QColor(255, 239, 115)),
            QRegularExpression::InvertedGreedinessOption);
    addRule(QStringLiteral(R"re(('(?:\\'|\\(?!')|[^\\'^ä^ö^ü])*'))re"), foreground(QColor(255, 239, 125)),
            QRegularExpression::InvertedGreedinessOption);
    // Runs after the keywords and replaces their colour: `print(x)` shows `print` as a call, while
    // `print` without a bracket right behind it stays a keyword.
    addRule(QStringLiteral("\\b[A-Za-z0-9_]+(?=\\()"), foreground(QColor(117, 232, 255)));
    // Last in the list, so its match paints over keywords, digits and strings inside it.
    addRule(QStringLiteral("--+[^[^\n]*"), foreground(QColor(186, 186, 186)));

    commentStart = compile(QStringLiteral("--\\[\\["));
    commentEnd = compile(QStringLiteral("\\]\\]"));
    multiLineCommentFormat = foreground(QColor(186, 186, 186));
}

QRegularExpression LuaHighlighter::compile(const QString& pattern, QRegularExpression::PatternOptions options)
{
    const QRegularExpression expression(pattern, options);
    if (!expression.isValid())
        KM_ERROR(kChannel, "Highlighting pattern {0} is invalid at offset {1}: {2}", pattern,
                 expression.patternErrorOffset(), expression.errorString());
    return expression;
}

void LuaHighlighter::addRule(const QString& pattern, const QTextCharFormat& format,
                             QRegularExpression::PatternOptions options)
{
    rules.append({ compile(pattern, options), format });
}

void LuaHighlighter::highlightBlock(const QString& text)
{
    for (const Rule& rule : qAsConst(rules)) {
        auto matches = rule.pattern.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            setFormat(match.capturedStart(), match.capturedLength(), rule.format);
        }
    }

    // Reset first, so that only a comment left open below sets the state again. When a block's
    // state changes, Qt highlights the next block too: typing the closing brackets recolours the
    // lines that follow.
    setCurrentBlockState(0);
    // Inside a comment opened earlier, the scan starts at column 0 without looking for an opening
    // mark. The first block has the previous state -1 and so searches normally.
    int start = previousBlockState() == kInsideComment ? 0 : text.indexOf(commentStart);
    while (start >= 0) {
        // For `x --[[ a ]] y`, start is 2 and the end mark stops at 11, so 9 characters are
        // coloured and the search goes on from 11. Without an end mark the rest of the block is
        // coloured and the next search finds nothing, which ends the loop. An empty line inside a
        // comment still passes the state on.
        const QRegularExpressionMatch end = commentEnd.match(text, start);
        int length = 0;
        if (end.hasMatch()) {
            length = end.capturedEnd() - start;
        } else {
            setCurrentBlockState(kInsideComment);
            length = text.length() - start;
        }
        setFormat(start, length, multiLineCommentFormat);
        start = text.indexOf(commentStart, start + length);
    }
}
