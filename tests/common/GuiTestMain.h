#pragma once

#include <QApplication>
#include <QtTest>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELTO_TEST_LSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KELTO_TEST_LSAN 1
#endif
#ifdef KELTO_TEST_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace KeltoTest {

// Makes the QApplication of a widget test. Qt 5.15's offscreen platform never frees its
// screen and cursor; the leak checker is told to ignore what the platform allocates here.
class GuiApplication {
public:
    GuiApplication(int& argc, char** argv)
    {
#ifdef KELTO_TEST_LSAN
        __lsan_disable();
#endif
        app = new QApplication(argc, argv);
        app->setAttribute(Qt::AA_Use96Dpi, true); // as QTEST_MAIN does
#ifdef KELTO_TEST_LSAN
        __lsan_enable();
#endif
    }
    ~GuiApplication() { delete app; }
    GuiApplication(const GuiApplication&) = delete;
    GuiApplication& operator=(const GuiApplication&) = delete;

private:
    QApplication* app;
};

} // namespace KeltoTest

// QTEST_MAIN for tests that need widgets.
#define KELTO_GUI_TEST_MAIN(TestObject)                       \
    int main(int argc, char** argv)                           \
    {                                                         \
        KeltoTest::GuiApplication app(argc, argv);            \
        QTEST_SET_MAIN_SOURCE_PATH                            \
        TestObject test;                                      \
        return QTest::qExec(&test, argc, argv);               \
    }
