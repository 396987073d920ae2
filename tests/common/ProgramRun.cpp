/*
 * Runs a program as a child process with its own environment and folders; the environment is
 * copied at the start, so later changes to it do not reach the child.
 */
#include "common/ProgramRun.h"

namespace KeltoTest {

bool ProgramRun::start(const QString& program, const QStringList& arguments, const QString& workFolder,
                       const QString& tempFolder)
{
    environment.insert(QStringLiteral("TMPDIR"), tempFolder.isEmpty() ? temp.path() : tempFolder);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workFolder.isEmpty() ? work.path() : workFolder);
    process.start(program, arguments);
    return process.waitForStarted();
}

void ProgramRun::stop()
{
    process.kill();
    // Kill returns before the child is gone.
    process.waitForFinished();
}

} // namespace KeltoTest
