// The whole program, started as a user starts it, with the report of its first frame.
#include "NimboFirstFrameReport.h"

#include "support/Processes.h"
#include "support/TestData.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

namespace {

struct ProgramRun
{
    bool finished = false;
    int exitCode = -1;
    QString report;
    QString errors;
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
    run.errors = QString::fromLocal8Bit(program.readAllStandardError());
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

// Nobody watches a reported run: what opening the file brings to say (a note,
// a refusal) goes to the standard error, and the first frame is reported.
TEST(NimboFirstFrameReport, AnOpenThatBringsAWarningIsReportedAndTheWarningGoesToTheStandardError)
{
    const std::string dir = qeltest::makeTempDir();
    const std::string hostile = qeltest::repoTestDataDir() + "/images-hostile/short.tga";
    ASSERT_TRUE(qeltest::requireFile(hostile));
    qeltest::writeFile(dir, "short.tga", qeltest::readFile(hostile));
    qeltest::writeFile(dir, "m.mtl", "newmtl skin\nmap_Kd short.tga\n");
    const QString model = QString::fromStdString(qeltest::writeFile(
        dir, "model.obj",
        "mtllib m.mtl\nusemtl skin\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n"));
    const struct
    {
        QString file;
        QString scene;
        QString warning;
    } cases[] = {
        {model, "meshes 1, vertices 3, triangles 1",
         "WARNING: Read " + model + ", but:\nthe texture image '" + QString::fromStdString(dir) +
             "/short.tga' was not read: the file ends before its pixels\n"},
        {QString::fromStdString(hostile), "meshes 0, vertices 0, triangles 0",
         "WARNING: Could not read " + QString::fromStdString(hostile) +
             ":\nthe file ends before its pixels\n"},
        {QString::fromStdString(dir) + "/missing.obj", "meshes 0, vertices 0, triangles 0",
         "WARNING: The file does not exist:\n" + QString::fromStdString(dir) + "/missing.obj\n"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = runProgram({c.file});
        ASSERT_TRUE(run.finished) << c.file.toStdString();
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.report.endsWith(c.scene)) << run.report.toStdString();
        EXPECT_TRUE(run.errors.contains(c.warning)) << run.errors.toStdString();
    }
}

// Killed however hard, the program takes the helper that decodes its pictures
// with it and leaves nothing in the temporary folder, not even while it reads
// a Radiance picture, which OpenCV reads only from a file.
TEST(NimboFirstFrameReport, KilledHardTheProgramTakesItsHelperWithItAndLeavesNoFiles)
{
    QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName())
        .setValue("Window/ShowSplash", false);
    const QString temporary = QString::fromStdString(qeltest::makeTempDir());
    cv::Mat light(256, 256, CV_32FC3, cv::Scalar(0.5f, 1.0f, 2.0f));
    const std::string picture = qeltest::makeTempDir() + "/light.hdr";
    ASSERT_TRUE(cv::imwrite(picture, light));
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", temporary);
    environment.insert("OPENCV_TEMP_PATH", temporary);
    // Qt's own folder for a session without one, which it makes under the temporary folder
    // unless it is given one that only its owner may enter.
    const QString runtime = QString::fromStdString(qeltest::makeTempDir());
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert("XDG_RUNTIME_DIR", runtime);
    program.setProcessEnvironment(environment);
    program.start(QEL_PROGRAM_PATH, {QString::fromStdString(picture)});
    ASSERT_TRUE(program.waitForStarted(30000));
    const pid_t pid = static_cast<pid_t>(program.processId());
    std::vector<pid_t> helpers;
    ASSERT_TRUE(qeltest::waitFor([&] {
        helpers = qeltest::childProcesses(pid, "OrlixScannerImageHelper");
        return !helpers.empty();
    }));
    program.kill();
    EXPECT_TRUE(program.waitForFinished(30000));
    EXPECT_TRUE(qeltest::waitFor([&] { return !qeltest::isRunning(helpers.front()); }));
    EXPECT_TRUE(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        << QDir(temporary)
               .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
               .join(' ')
               .toStdString();
}

}  // namespace
