#pragma once

#include "Application/Application.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace KeltoTest {

// For programs that run the real program in their own process and drive it as a user would
// (the screenshots, the log budget run), inside the network lab.

// The shown top-level window of that kind; null when there is none.
template <class Window>
Window* topLevel()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<Window*>(widget); found && found->isVisible())
            return found;
    }
    return nullptr;
}

// A left click, at the widget's centre unless `at` is given.
inline void click(QWidget* widget, const QPoint& at = QPoint())
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.isNull() ? widget->rect().center() : at);
}

// 77 (skipped), with a word on stderr, outside the lab; 0 inside.
inline int outsideTheLab()
{
    if (std::getenv("KELTO_LAB_PEER_NS"))
        return 0;
    std::fprintf(stderr, "run inside the network lab (tests/netns/netlab-run)\n");
    return 77;
}

// Starts the real program with these options (e.g. "--log") and calls `drive` once its event
// loop runs. Closing the main window ends the process, so this returns only if the loop does.
inline int runProgram(char* programName, std::vector<char*> options, const std::function<void()>& drive)
{
    options.insert(options.begin(), programName);
    int argc = int(options.size());
    options.push_back(nullptr);
    KeltoManager::Application app(argc, options.data());
    QTimer::singleShot(0, drive);
    app.run();
    return 1;
}

} // namespace KeltoTest
