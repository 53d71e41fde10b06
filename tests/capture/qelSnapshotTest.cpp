/*
 * Checks where snapshots are stored, how they are named and what a running camera writes. HomeTest
 * redirects HOME to a temporary folder, so the folder lookup and the naming functions work on a
 * known, empty place. CameraSnapshotTest adds a simulated camera whose frame callback counts
 * frames on another thread, and the tests wait on that count. A camera test requests its snapshot
 * while processing is paused, resumes, waits for enough frames and disconnects before it looks at
 * the files.
 */
#include "qel/capture/qelCamera.h"
#include "qel/capture/qelCameraThreadMv.h"
#include "qel/capture/qelSnapshotPath.h"
#include "qelUserFolders.h"

#include "support/TestData.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <clocale>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <regex>
#include <vector>

using namespace QVD;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Points HOME at a fresh folder, with no XDG configuration, for one test.
class HomeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both values have to be saved before either variable is changed, or TearDown() would
        // restore the test's own settings.
        save("HOME");
        save("XDG_CONFIG_HOME");
        m_home = qeltest::makeTempDir();
        setenv("HOME", m_home.c_str(), 1);
        // A value inherited from the user's session would send the lookup to a real configuration
        // folder instead of one below the temporary home.
        unsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override
    {
        for (const auto& [name, value] : m_saved) {
            // An unset variable is restored by removing it, since setting it to an empty string
            // would not be the same state.
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    void writeUserDirs(const fs::path& configDir, const std::string& text)
    {
        // Opening an ofstream doesn't create folders, so without this the file would silently not
        // be written.
        fs::create_directories(configDir);
        std::ofstream(configDir / "user-dirs.dirs") << text;
    }

    std::string m_home;

private:
    void save(const std::string& name)
    {
        const char* value = std::getenv(name.c_str());
        // The value is copied into a string at once because a later setenv() may invalidate the
        // pointer from getenv().
        m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// ----- user folders ----------------------------------------------------------------------

struct UserDirsCase
{
    // Also used as the name of the generated test, so it must be unique and made of letters and
    // digits.
    const char* name;
    const char* text;
    // An empty string means that no usable entry is found.
    const char* expected;  // with the home folder "/home/ana"
};

// GoogleTest finds this overload by argument lookup and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const UserDirsCase& c, std::ostream* out)
{
    *out << c.name;
}

class UserDirsParsing : public ::testing::TestWithParam<UserDirsCase>
{};

TEST_P(UserDirsParsing, FindsTheFolderOfTheKey)
{
    const UserDirsCase& c = GetParam();
    EXPECT_EQ(qelUserFolders::parseUserDirs(c.text, "XDG_PICTURES_DIR", "/home/ana"), c.expected);
}

// A value counts only if it is quoted and is absolute or starts with $HOME as a complete path
// component, so "$HOMEX/y" yields nothing. The key must match in full, which rules out
// XDG_PICTURES_DIRS. The last assignment wins, an escaped quote loses its backslash, and a
// carriage return at the end of a line does no harm.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserDirsParsing,
    ::testing::Values(UserDirsCase{"UnderHome", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/ana/Bilder"},
                      UserDirsCase{"Absolute", "XDG_PICTURES_DIR=\"/data/photos\"\n", "/data/photos"},
                      UserDirsCase{"HomeItself", "XDG_PICTURES_DIR=\"$HOME\"\n", "/home/ana"},
                      UserDirsCase{"AmongOthers",
                                   "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                   "XDG_PICTURES_DIR=\"$HOME/Fotos\"\r\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n",
                                   "/home/ana/Fotos"},
                      UserDirsCase{"LastWins", "XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n",
                                   "/home/ana/B"},
                      UserDirsCase{"Escaped", "XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n",
                                   "/home/ana/My \"Pics\""},
                      UserDirsCase{"CommentedOut", "# XDG_PICTURES_DIR=\"$HOME/Old\"\n", ""},
                      UserDirsCase{"Relative", "XDG_PICTURES_DIR=\"Pictures\"\n", ""},
                      UserDirsCase{"OtherVariable", "XDG_PICTURES_DIRS=\"$HOME/X\"\n", ""},
                      UserDirsCase{"HomePrefixOnly", "XDG_PICTURES_DIR=\"$HOMEX/y\"\n", ""},
                      UserDirsCase{"Unquoted", "XDG_PICTURES_DIR=$HOME/Pictures\n", ""},
                      UserDirsCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<UserDirsCase>& info) { return std::string(info.param.name); });

TEST_F(HomeTest, FoldersDefaultToTheHomeFolder)
{
    EXPECT_EQ(qelUserFolders::getPicturesFolder(), m_home + "/Pictures");
    EXPECT_EQ(qelUserFolders::getDocumentsFolder(), m_home + "/Documents");
    // Asking for a folder also creates it, as the temporary home starts out empty.
    EXPECT_TRUE(fs::is_directory(m_home + "/Pictures"));
    EXPECT_TRUE(fs::is_directory(m_home + "/Documents"));
}

TEST_F(HomeTest, FoldersFollowTheUserDirsFile)
{
    writeUserDirs(fs::path(m_home) / ".config",
                  "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(qelUserFolders::getPicturesFolder(), m_home + "/Bilder");
    EXPECT_EQ(qelUserFolders::getDocumentsFolder(), m_home + "/Dokumente");

    const std::string config = qeltest::makeTempDir();
    const std::string elsewhere = qeltest::makeTempDir() + "/shots";
    // This file has no documents entry. Once XDG_CONFIG_HOME points here, the file under .config
    // no longer counts, so documents go back to the default and not to Dokumente.
    writeUserDirs(config, "XDG_PICTURES_DIR=\"" + elsewhere + "\"\n");
    // Takes effect without any reset, so the environment and the file are looked up again on each
    // call.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    EXPECT_EQ(qelUserFolders::getPicturesFolder(), elsewhere);
    EXPECT_TRUE(fs::is_directory(elsewhere));
    EXPECT_EQ(qelUserFolders::getDocumentsFolder(), m_home + "/Documents");
}

TEST_F(HomeTest, AFolderThatCannotBeMadeIsEmpty)
{
    // A regular file already holds the name, so the directory can't be created and the caller gets
    // an empty path.
    std::ofstream(m_home + "/Pictures") << "a file where the folder should be";
    EXPECT_EQ(qelUserFolders::getPicturesFolder(), "");
}

// ----- snapshot names --------------------------------------------------------------------

TEST(SnapshotNames, FormatTheLocalTime)
{
    EXPECT_TRUE(std::regex_match(getCurrentDateTimeString("%Y-%m-%d %H:%M:%S"),
                                 std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));
    EXPECT_EQ(getCurrentDateTimeString("plain"), "plain");
    // A result that is too long gives an empty string, not a shortened one.
    EXPECT_EQ(getCurrentDateTimeString(std::string(300, 'x')), "");
}

TEST_F(HomeTest, ASnapshotIsNamedForItsTimeInThePicturesFolder)
{
    const std::string path = getSnapshotFilePath();
    const std::string prefix = m_home + "/Pictures/Photo ";
    // This has to be a fatal assertion, because substr() below throws if the path is shorter than
    // the prefix.
    ASSERT_EQ(path.substr(0, prefix.size()), prefix);
    EXPECT_TRUE(std::regex_match(path.substr(prefix.size()),
                                 std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2}\.jpg)")))
        << path;
}

TEST_F(HomeTest, SnapshotNamesKeepA24HourClockInAnyLocaleAndNeverRepeat)
{
    // Under en_US, "%X" is a 12-hour time with a day period.
    const std::string previous = std::setlocale(LC_TIME, nullptr);
    ASSERT_NE(std::setlocale(LC_TIME, "en_US.UTF-8"), nullptr) << "scripts/setup.sh generates en_US.UTF-8";
    std::vector<std::string> names;
    // The test writes no photo between the calls, so names within one second must differ even
    // though no file has taken them.
    for (int i = 0; i < 3; ++i)
        names.push_back(getSnapshotFilePath());
    // Restored before the first assertion on the names, so that a fatal failure doesn't leave the
    // whole test program in en_US.
    std::setlocale(LC_TIME, previous.c_str());

    const std::string prefix = m_home + "/Pictures/Photo ";
    for (const std::string& name : names) {
        ASSERT_EQ(name.substr(0, prefix.size()), prefix);
        // The number is optional because the clock may turn between the calls. Three names in one
        // second end in nothing, (2) and (3).
        EXPECT_TRUE(std::regex_match(name.substr(prefix.size()),
                                     std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2}( \([23]\))?\.jpg)")))
            << name;
    }
    // All three pairs are compared, since two unequal neighbours don't rule out that the first
    // name equals the third.
    EXPECT_NE(names[0], names[1]);
    EXPECT_NE(names[1], names[2]);
    EXPECT_NE(names[0], names[2]);
}

TEST_F(HomeTest, ASnapshotNameTakenByAFileGetsANumber)
{
    // Repeated when the clock turns to the next second in between.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::string stamp = getCurrentDateTimeString("%Y-%m-%d %H-%M-%S");
        const std::string taken = m_home + "/Pictures/Photo " + stamp + ".jpg";
        fs::create_directories(m_home + "/Pictures");
        std::ofstream(taken) << "an earlier photo";
        const std::string name = getSnapshotFilePath();
        // If the second has changed, the new name may carry another stamp than the occupied file,
        // so the result proves nothing and the attempt is repeated.
        if (getCurrentDateTimeString("%Y-%m-%d %H-%M-%S") != stamp)
            continue;
        // Numbering starts at 2, the unnumbered file counting as the first.
        EXPECT_EQ(name, m_home + "/Pictures/Photo " + stamp + " (2).jpg");
        return;
    }
    FAIL() << "the clock kept turning";
}

// ----- snapshots taken by a camera -------------------------------------------------------

class CameraSnapshotTest : public HomeTest
{
protected:
    void SetUp() override
    {
        // The home folder is redirected before the camera exists, so no snapshot can reach the
        // user's real pictures folder.
        HomeTest::SetUp();
        // The simulator's state is static and shared by all tests, so it is cleared both before
        // and after each one.
        MvCameraSim::reset();
        MvCameraSim::DeviceConfig config;
        config.sensorWidth = 80;
        config.sensorHeight = 60;
        config.pixelFormat = MV_PIXEL_BGR8;
        config.frameIntervalMs = 2;
        MvCameraSim::addDevice(config);

        auto capture = std::make_unique<qelCameraThreadMv>(0, -1, -1);
        capture->setInterval(0);
        capture->setBlockingPush(true);
        m_camera = std::make_unique<qelCamera>(std::move(capture), std::make_unique<qelProcessingThread>(0));
        ::testing::internal::CaptureStdout();
        // The result is only stored here and asserted in the tests. A fatal assertion at this
        // point would leave the capture of standard output switched on.
        m_connected = m_camera->connect();
        ::testing::internal::GetCapturedStdout();
    }
    void TearDown() override
    {
        // The camera goes first because it uses the simulator. Its callback also uses the mutex,
        // condition variable and counter, which are declared after m_camera and would otherwise be
        // destroyed before it.
        m_camera.reset();
        MvCameraSim::reset();
        HomeTest::TearDown();
    }

    // Starts paused, so that nothing is processed before the test has asked for snapshots.
    void startPaused()
    {
        m_camera->setPaused(true);
        ASSERT_TRUE(m_camera->start());
    }
    bool waitForFrames(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The count is a total since the start of the test, not a number of further frames. False
        // means that ten seconds passed without reaching it.
        return m_changed.wait_for(lock, 10s, [&] { return m_frames >= count; });
    }
    int framesSoFar()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames;
    }
    static std::vector<fs::path> jpegFiles(const fs::path& dir)
    {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().extension() == ".jpg")
                files.push_back(entry.path());
        return files;
    }
    static std::vector<uchar> readBytes(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        // Stream buffer iterators read raw bytes. Formatted reading would skip bytes that look
        // like white space.
        return std::vector<uchar>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::unique_ptr<qelCamera> m_camera;
    bool m_connected = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_frames = 0;
};

TEST_F(CameraSnapshotTest, TwoRequestsBeforeAFrameGiveOneJpeg)
{
    ASSERT_TRUE(m_connected);
    const std::string dir = qeltest::makeTempDir();
    cv::Mat firstFrame;
    // Every frame gets a path of its own, so that each written snapshot shows up as a file.
    m_camera->setFrameCallback([&](cv::Mat& frame, const qelThreadStats&) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_frames;
        // The callback gets a reference to the camera's frame, so a deep copy is needed to have
        // its pixels after the callback returns.
        if (m_frames == 1)
            firstFrame = frame.clone();
        m_camera->setSnapshotPath(dir + "/frame" + std::to_string(m_frames) + ".jpg");
        m_changed.notify_all();
    });
    startPaused();
    m_camera->takeSnapshot();
    m_camera->takeSnapshot();
    m_camera->setPaused(false);
    // Frames 2 to 4 give a second queued request the chance to show up as another file.
    ASSERT_TRUE(waitForFrames(4));
    // Disconnecting comes before firstFrame is read without the lock.
    m_camera->disconnect();

    const std::vector<fs::path> files = jpegFiles(dir);
    ASSERT_EQ(files.size(), 1u);
    // The path set in the callback of frame 1 already applies to that frame, so the snapshot is
    // written after the callback.
    EXPECT_EQ(files[0].filename(), "frame1.jpg");
    std::vector<uchar> expected;
    // Encoding the same pixels with the same quality gives identical bytes, so the comparison
    // below also pins the quality of 98.
    ASSERT_TRUE(cv::imencode(".jpg", firstFrame, expected, {cv::IMWRITE_JPEG_QUALITY, 98}));
    EXPECT_EQ(readBytes(files[0]), expected);
}

TEST_F(CameraSnapshotTest, WithoutAPathTheSnapshotGoesToThePicturesFolder)
{
    ASSERT_TRUE(m_connected);
    m_camera->setFrameCallback([&](cv::Mat&, const qelThreadStats&) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_frames;
        m_changed.notify_all();
    });
    startPaused();
    m_camera->takeSnapshot();
    m_camera->setPaused(false);
    ASSERT_TRUE(waitForFrames(3));
    m_camera->disconnect();

    // Without a path the name is fixed and carries no time stamp.
    const cv::Mat saved = cv::imread(m_home + "/Pictures/saved_snapshot.jpg");
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.size(), cv::Size(80, 60));
}

TEST_F(CameraSnapshotTest, ASnapshotThatCannotBeWrittenIsLostAndTheNextOneWorks)
{
    ASSERT_TRUE(m_connected);
    const std::string dir = qeltest::makeTempDir();
    m_camera->setFrameCallback([&](cv::Mat&, const qelThreadStats&) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_frames;
        m_changed.notify_all();
    });
    m_camera->setSnapshotPath(dir + "/missing/folder/shot.jpg");
    startPaused();
    m_camera->takeSnapshot();
    m_camera->setPaused(false);
    // The callback comes before the writing, so the callback of frame 2 shows that frame 1 is
    // finished, including its failed snapshot.
    ASSERT_TRUE(waitForFrames(2));
    EXPECT_FALSE(fs::exists(dir + "/missing"));

    // An extension no image writer knows.
    m_camera->setSnapshotPath(dir + "/shot.unknown");
    m_camera->takeSnapshot();
    // The frame counted last may still be in progress. With 7 counted, waiting for 9 lets frame 8
    // take the request and finish.
    ASSERT_TRUE(waitForFrames(framesSoFar() + 2));

    m_camera->setSnapshotPath(dir + "/shot.jpg");
    m_camera->takeSnapshot();
    ASSERT_TRUE(waitForFrames(framesSoFar() + 2));
    m_camera->disconnect();
    EXPECT_TRUE(fs::exists(dir + "/shot.jpg"));
    // Exactly one JPEG shows that the two failed requests were not made up for later.
    EXPECT_EQ(jpegFiles(dir).size(), 1u);
}

}  // namespace
