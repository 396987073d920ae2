#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>

class QPainter;

namespace KeltoManager::UI {

// Shows a byte array as lines of 16 bytes (address, lower-case hex digits, printable
// characters) and lets the user overwrite it digit by digit. The number of bytes never
// changes through the editor: nothing is inserted or removed.
class HexEdit : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kBytesPerLine = 16;

    explicit HexEdit(QWidget* parent = nullptr);

    // Replaces the bytes and puts the cursor on the first digit; emits nothing.
    void setData(const QByteArray& bytes);
    QByteArray data() const { return bytes; }

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly; }

    // The hex digits of one line as shown: pairs split by single blanks.
    QString hexText(int line) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // The user changed a byte.
    void dataChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The cursor counts digits: two per byte, 2 * size stands past the last byte.
    int digitCount() const { return bytes.size() * 2; }
    int lineCount() const { return (bytes.size() + kBytesPerLine - 1) / kBytesPerLine; }
    int visibleLines() const;
    int addressDigits() const;
    int charWidth() const;
    int lineHeight() const;
    int hexLeft() const;
    int asciiLeft() const;
    int lineWidth() const;

    void drawOnGrid(QPainter& painter, int left, int baseline, const QString& text) const;
    void moveCursor(int digit);
    void overwriteDigit(int value);
    void updateScrollBars();

    QByteArray bytes;
    int cursor = 0;
    bool readOnly = false;
};

} // namespace KeltoManager::UI
