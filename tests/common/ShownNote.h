#pragma once

#include <QLabel>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace KeltoTest {

// What the note beside an input field says as the window shows it: empty when none shows. The
// field carries the "invalidInput" mark exactly while its note shows; anything else reads as a
// fault.
inline QString shownNote(const QWidget& window, const QString& noteName, const QString& fieldName)
{
    const auto* note = window.findChild<QLabel*>(noteName);
    const auto* field = window.findChild<QWidget*>(fieldName);
    if (!note || !field)
        return QStringLiteral("<missing>");
    const bool shown = note->isVisibleTo(&window);
    if (shown != field->property("invalidInput").toBool() || shown == note->text().isEmpty())
        return QStringLiteral("<note and mark disagree>");
    return shown ? note->text() : QString();
}

} // namespace KeltoTest
