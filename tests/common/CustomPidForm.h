#pragma once

#include "UI/CustomRDM/CustomPID.h"
#include "UI/CustomRDM/CustomRDMResponse.h"
#include "UI/HexEdit/HexEdit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

namespace KeltoTest {

// The custom PID dialog used as the user does: a tab (0 to 2 the 1-, 2- and 4-byte values,
// 3 the raw bytes, given as hex digits), the PID typed, a button pressed.
inline void fillCustomPid(KeltoManager::UI::CustomPID& dialog, int tab, const QString& pid, const QString& value)
{
    dialog.findChild<QTabWidget*>(QStringLiteral("tabWidget"))->setCurrentIndex(tab);
    QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("PIDEdit")), pid);
    static const char* const valueEdits[] = { "byteEdit", "byteEditDouble", "byteEditQuad" };
    if (tab < 3) {
        QTest::keyClicks(dialog.findChild<QLineEdit*>(QLatin1String(valueEdits[tab])), value);
        return;
    }
    dialog.findChild<QSpinBox*>(QStringLiteral("byteAmount"))->setValue(value.size() / 2);
    QTest::keyClicks(dialog.findChild<KeltoManager::UI::HexEdit*>(QStringLiteral("hexEdit")), value);
}

inline void pressCustomPid(KeltoManager::UI::CustomPID& dialog, bool isSet)
{
    dialog.findChild<QPushButton*>(isSet ? QStringLiteral("setButton") : QStringLiteral("getButton"))->click();
}

// What a response window shows, "Truss 1 | 0x82 | GET RESPONSE | ACK | 5369", the data in hex.
inline QString describeResponseWindow(const KeltoManager::UI::CustomRDMResponse* window)
{
    const auto text = [window](const char* name) {
        const auto* label = window->findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<missing>");
    };
    const auto* hex = window->findChild<KeltoManager::UI::HexEdit*>(QStringLiteral("hexData"));
    const QString data = hex ? QString::fromLatin1(hex->data().toHex()) + (hex->isReadOnly() ? "" : " editable")
                             : QStringLiteral("<no data>");
    return QStringList{ text("deviceLabel"), text("pidLabel"), text("responseTypeLabel"), text("ackLabel"), data }
        .join(QStringLiteral(" | "));
}

// The shown top-level windows of that class.
template <class Window>
QList<Window*> visibleWindows()
{
    QList<Window*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<Window*>(widget);
        if (window && window->isVisible())
            windows.append(window);
    }
    return windows;
}

inline QList<KeltoManager::UI::CustomRDMResponse*> responseWindows()
{
    return visibleWindows<KeltoManager::UI::CustomRDMResponse>();
}

// Every open response window described, sorted.
inline QStringList describeResponseWindows()
{
    QStringList out;
    for (const KeltoManager::UI::CustomRDMResponse* window : responseWindows())
        out.append(describeResponseWindow(window));
    out.sort();
    return out;
}

// Closes every custom PID dialog and response window and lets them go.
inline void closeCustomPidWindows()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<KeltoManager::UI::CustomPID*>(widget) || qobject_cast<KeltoManager::UI::CustomRDMResponse*>(widget))
            widget->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace KeltoTest
