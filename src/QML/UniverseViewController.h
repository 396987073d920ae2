#pragma once

#include <QObject>
#include <QStringList>

class QJSEngine;
class QQmlEngine;

namespace KeltoManager {

// What the universe window's QML asks of the program: the tab names, the number of
// universes per tab and the universe the user picked.
class UniverseViewController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList universeTabList READ universeTabList CONSTANT)
    Q_PROPERTY(quint8 universesPerTab READ universesPerTab CONSTANT)
    Q_PROPERTY(int selectedUniverse READ selectedUniverse WRITE setSelectedUniverse NOTIFY SelectedUniverseChanged)
public:
    static constexpr quint8 kUniversesPerTab = 64;
    static constexpr int kTabCount = 1000;

    UniverseViewController();

    // The QML singleton provider: the one controller, made by the first request, whose
    // deleteWindow() deletes the open window once the QML that asked has returned.
    static QObject* provide(QQmlEngine* engine, QJSEngine* scriptEngine);

    QStringList universeTabList() const { return tabNames; }
    quint8 universesPerTab() const { return kUniversesPerTab; }
    int selectedUniverse() const { return selected; }
    void setSelectedUniverse(int universe);

Q_SIGNALS:
    // The window's QML is closing it.
    void deleteWindow();
    void SelectedUniverseChanged();

private:
    QStringList tabNames;
    int selected = 0;
};

} // namespace KeltoManager
