#include "Application/Application.h"

#include <QQuickWindow>

int main(int argc, char** argv)
{
#ifdef Q_OS_WIN
    // GLES through ANGLE; elsewhere Qt's default keeps the program working under Xvfb and offscreen.
    QCoreApplication::setAttribute(Qt::AA_UseOpenGLES, true);
#endif
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QQuickWindow::setTextRenderType(QQuickWindow::NativeTextRendering);

    KeltoManager::Application app(argc, argv);
    return app.run();
}
