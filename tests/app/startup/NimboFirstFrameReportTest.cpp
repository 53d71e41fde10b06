// The whole program, started as a user starts it, with the report of its first frame.
#include "NimboFirstFrameReport.h"

#include "support/TestData.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

struct ProgramRun
{
    bool finished = false;
    int exitCode = -1;
    QString report;
};

// Runs the program with the arguments and the report switched on; the splash is off.
ProgramRun runProgram(const QStringList& arguments)
{
    QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName())
        .setValue("Window/ShowSplash", false);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ORLIX_FIRST_FRAME_REPORT", "1");
    program.setProcessEnvironment(environment);
    program.start(QEL_PROGRAM_PATH, arguments);
    ProgramRun run;
    run.finished = program.waitForFinished(60000);
    if (!run.finished)
        program.kill();
    run.exitCode = program.exitCode();
    for (const QString& line : QString::fromLocal8Bit(program.readAllStandardOutput()).split('\n'))
        if (line.startsWith("first frame:"))
            run.report = line;
    return run;
}

TEST(NimboFirstFrameReport, OneArgumentIsOpenedAndShownTwoOpenNothing)
{
    const QString cube = QString::fromStdString(qeltest::assimpModelsDir() + "/PLY/cube.ply");
    ASSERT_TRUE(qeltest::requireFile(cube.toStdString()));
    struct Case
    {
        QStringList arguments;
        QString scene;
    };
    // A triangle whose extent overflows float once squared: it shows, lands and is reported.
    const QString huge = QString::fromStdString(qeltest::writeFile(
        qeltest::makeTempDir(), "huge.off", "OFF\n3 1 0\n-1e19 -1e19 0\n1e19 -1e19 0\n0 1e19 0\n3 0 1 2\n"));
    const Case cases[] = {
        {{cube}, "meshes 1, vertices 8, triangles 12"},
        {{huge}, "meshes 1, vertices 3, triangles 1"},
        {{cube, cube}, "meshes 0, vertices 0, triangles 0"},
        {{}, "meshes 0, vertices 0, triangles 0"},
    };
    const QRegularExpression times("^first frame: start (\\d+) ms, open (\\d+) ms, shown (\\d+) ms, landed "
                                   "(\\d+) ms, view (\\d+)x(\\d+), clock (\\d+) ms, ");
    for (const Case& c : cases) {
        const ProgramRun run = runProgram(c.arguments);
        const std::string what = c.arguments.join(' ').toStdString();
        ASSERT_TRUE(run.finished) << what;
        EXPECT_EQ(run.exitCode, 0) << what;
        EXPECT_TRUE(run.report.endsWith(c.scene)) << what << ": " << run.report.toStdString();
        const QRegularExpressionMatch match = times.match(run.report);
        ASSERT_TRUE(match.hasMatch()) << run.report.toStdString();
        const qint64 start = match.captured(1).toLongLong(), open = match.captured(2).toLongLong();
        const qint64 shown = match.captured(3).toLongLong(), landed = match.captured(4).toLongLong();
        EXPECT_LE(start + open, shown) << what;
        EXPECT_LE(shown, landed) << what;
        EXPECT_GE(match.captured(5).toInt(), 100) << "the view's width";
        EXPECT_GE(match.captured(6).toInt(), 100) << "the view's height";
    }
}

}  // namespace
