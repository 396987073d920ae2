#pragma once

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QVector>

// Lua syntax colours for the Lua console's editor.
class LuaHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit LuaHighlighter(QTextDocument* document);

    // An invalid pattern is logged: a rule built from it would quietly colour nothing.
    static QRegularExpression compile(const QString& pattern,
                                      QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption);

protected:
    void highlightBlock(const QString& text) override;

private:
    struct Rule {
        QRegularExpression pattern;
        QTextCharFormat format;
    };

    void addRule(const QString& pattern, const QTextCharFormat& format,
                 QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption);

    QVector<Rule> rules;
    QRegularExpression commentStart;
    QRegularExpression commentEnd;
    QTextCharFormat multiLineCommentFormat;
};
