#pragma once

#include <QDoubleSpinBox>

namespace KeltoManager::UI {

// The number editor of list cells: whole numbers with 64-bit bounds, so 4-byte counters
// (0 to 4294967295) fit. Values are held exactly up to 2^53. A QDoubleSpinBox underneath, so
// the theme's spin box style applies; its item-view value is the whole number.
class WideSpinBox : public QDoubleSpinBox {
    Q_OBJECT
    Q_PROPERTY(qlonglong wholeValue READ wholeValue WRITE setWholeValue NOTIFY wholeValueChanged USER true)
public:
    explicit WideSpinBox(QWidget* parent = nullptr);

    qlonglong wholeValue() const;
    void setWholeValue(qlonglong value);
    void setWholeRange(qlonglong minimum, qlonglong maximum);

    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& position) const override;
    void fixup(QString& text) const override;

Q_SIGNALS:
    void wholeValueChanged(qlonglong value);
};

} // namespace KeltoManager::UI
