/*
 * The number editor maps the floating-point value of a QDoubleSpinBox to whole 64-bit numbers:
 * each path out of it rounds to the nearest integer, and typed text is parsed as an integer, never
 * as a decimal.
 */
#include "UI/ModularList/WideSpinBox.h"

#include <cmath>

namespace KeltoManager::UI {

WideSpinBox::WideSpinBox(QWidget* parent) : QDoubleSpinBox(parent)
{
    setDecimals(0);
    connect(this, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            [this](double value) { emit wholeValueChanged(qlonglong(std::llround(value))); });
}

qlonglong WideSpinBox::wholeValue() const { return qlonglong(std::llround(value())); }

void WideSpinBox::setWholeValue(qlonglong value) { setValue(double(value)); }

void WideSpinBox::setWholeRange(qlonglong minimum, qlonglong maximum) { setRange(double(minimum), double(maximum)); }

QString WideSpinBox::textFromValue(double value) const { return QString::number(qlonglong(std::llround(value))); }

double WideSpinBox::valueFromText(const QString& text) const { return double(text.trimmed().toLongLong()); }

QValidator::State WideSpinBox::validate(QString& text, int&) const
{
    const QString digits = text.trimmed();
    // An empty field or a lone minus sign may still become a number, so neither is refused; the
    // minus needs a range that reaches below zero.
    if (digits.isEmpty() || (digits == QLatin1String("-") && minimum() < 0))
        return QValidator::Intermediate;
    bool number = false;
    const qlonglong value = digits.toLongLong(&number);
    if (!number)
        return QValidator::Invalid;
    // Typing on can only move a value away from zero: past the far bound it cannot come back.
    if ((value > 0 && double(value) > maximum()) || (value < 0 && double(value) < minimum()))
        return QValidator::Invalid;
    // With a range of 10 to 500, "5" is Intermediate because "50" may follow, while "600" was
    // already refused above.
    return double(value) < minimum() || double(value) > maximum() ? QValidator::Intermediate
                                                                   : QValidator::Acceptable;
}

// Text left unfinished gives way to the current value.
void WideSpinBox::fixup(QString& text) const { text = textFromValue(value()); }

} // namespace KeltoManager::UI
