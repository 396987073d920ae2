#pragma once

#include <QLabel>
#include <QPointer>

namespace KeltoManager::UI {

// A short note beside an input field that says why its text cannot be used. While it shows,
// the field carries the property "invalidInput" (the theme frames such fields); it hides
// again once the text is fine.
class FieldMessage : public QLabel {
    Q_OBJECT
public:
    FieldMessage(QWidget* field, QWidget* parent);

    // An empty problem clears the note and the field's mark.
    void setProblem(const QString& problem);
    bool hasProblem() const { return !text().isEmpty(); }

private:
    QPointer<QWidget> field;
};

} // namespace KeltoManager::UI
