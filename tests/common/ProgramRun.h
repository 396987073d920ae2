#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace KeltoTest {

// One start of a program as a user would start it: offscreen, in a working folder and with a
// temp folder (where the change-log marker goes) of the run's own unless others are given.
// `environment` may be added to before the start.
struct ProgramRun {
    QTemporaryDir work;
    QTemporaryDir temp;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    // False when the process did not start.
    bool start(const QString& program, const QStringList& arguments, const QString& workFolder = QString(),
               const QString& tempFolder = QString());
    // Ends it at once, as a killed run would end.
    void stop();
};

} // namespace KeltoTest
