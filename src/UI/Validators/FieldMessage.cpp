#include "UI/Validators/FieldMessage.h"

#include <QStyle>
#include <QVariant>

namespace KeltoManager::UI {

FieldMessage::FieldMessage(QWidget* field, QWidget* parent) : QLabel(parent), field(field)
{
    setProperty("fieldMessage", true);
    setWordWrap(true);
    hide();
}

void FieldMessage::setProblem(const QString& problem)
{
    setText(problem);
    setVisible(!problem.isEmpty());
    if (!field || field->property("invalidInput").toBool() == !problem.isEmpty())
        return;
    field->setProperty("invalidInput", !problem.isEmpty());
    // Style sheets read dynamic properties only when the widget is polished again.
    field->style()->unpolish(field);
    field->style()->polish(field);
}

} // namespace KeltoManager::UI
