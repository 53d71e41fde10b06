/*
 * Checks the listing of capture devices in two parts. The listing functions get a fake enumerator
 * whose devices live in memory, so the printed text and the returned index and name pairs can be
 * compared exactly. The two can differ: a long list prints names that the returned list leaves
 * blank. The video4linux enumerator runs on folders built in a temporary directory, which keeps
 * the machine's own cameras out of the results.
 */
#include "qel/capture/qelCaptureDevices.h"

#include "support/TestData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace QVD;
namespace fs = std::filesystem;

namespace {

// Entries are optional because a device can exist without a readable name; std::nullopt stands for
// that and still takes up an index.
class FakeEnumerator : public qelDeviceEnumerator
{
public:
    bool available = true;
    std::vector<std::optional<std::string>> devices;

    bool isAvailable() const override { return available; }
    std::vector<std::optional<std::string>> listVideoInputs() const override { return devices; }
};

// Runs the listing and returns what it printed.
std::string printedBy(const FakeEnumerator& enumerator, std::vector<std::pair<int, std::string>>& list)
{
    testing::internal::CaptureStdout();
    list = listCaptureDevices(enumerator);
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(qelCaptureDevices, NoListingAtAllGivesZeroSilently)
{
    FakeEnumerator enumerator;
    enumerator.available = false;
    // A device is listed on purpose: the count of zero must come from the availability flag, not
    // from an empty list.
    enumerator.devices = {std::string("ignored")};
    testing::internal::CaptureStdout();
    EXPECT_EQ(enumerateCaptureDevices(enumerator), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(qelCaptureDevices, NoDeviceAttached)
{
    FakeEnumerator enumerator;
    std::vector<std::pair<int, std::string>> list;
    EXPECT_EQ(printedBy(enumerator, list), "Device(s) found\n\n0\n");
    EXPECT_TRUE(list.empty());
}

TEST(qelCaptureDevices, DevicesAreListedInOrder)
{
    FakeEnumerator enumerator;
    enumerator.devices = {std::string("Integrated Camera"), std::string("USB Video")};
    std::vector<std::pair<int, std::string>> list;
    EXPECT_EQ(printedBy(enumerator, list), "Looking For Capture Devices...\n"
                                           "Device: Id [0] Name [Integrated Camera]\n"
                                           "Device: Id [1] Name [USB Video]\n"
                                           "Device(s) found\n\n2\n");
    const std::vector<std::pair<int, std::string>> expected = {{0, "Integrated Camera"}, {1, "USB Video"}};
    EXPECT_EQ(list, expected);
}

TEST(qelCaptureDevices, UnnamedDeviceIsCountedWithAnEmptyName)
{
    FakeEnumerator enumerator;
    enumerator.devices = {std::string("First"), std::string("Second")};
    std::vector<std::pair<int, std::string>> list;
    // Fills indexes 0 and 1 with names, so that a name kept from this run would show up at index 1
    // below.
    printedBy(enumerator, list);

    enumerator.devices = {std::string("Other"), std::nullopt};
    // The total still says 2 although index 1 gets no line of its own.
    EXPECT_EQ(printedBy(enumerator, list), "Looking For Capture Devices...\n"
                                           "Device: Id [0] Name [Other]\n"
                                           "Device(s) found\n\n2\n");
    const std::vector<std::pair<int, std::string>> expected = {{0, "Other"}, {1, ""}};
    EXPECT_EQ(list, expected) << "no name is left over from the earlier listing";
}

TEST(qelCaptureDevices, NamesAreKeptForTheFirstTwentyDevices)
{
    FakeEnumerator enumerator;
    // Two devices past the limit: index 19 is the last that keeps its name, 20 and 21 come back
    // blank.
    for (int i = 0; i < 22; ++i)
        enumerator.devices.push_back("cam" + std::to_string(i));
    std::vector<std::pair<int, std::string>> list;
    const std::string out = printedBy(enumerator, list);
    ASSERT_EQ(list.size(), 22u);
    EXPECT_EQ(list[19], std::make_pair(19, std::string("cam19")));
    EXPECT_EQ(list[20], std::make_pair(20, std::string()));
    EXPECT_EQ(list[21], std::make_pair(21, std::string()));
    EXPECT_NE(out.find("Device: Id [21] Name [cam21]"), std::string::npos) << "every device is printed";
}

TEST(qelCaptureDevices, LongNamesAreCutAfter253Characters)
{
    FakeEnumerator enumerator;
    std::string umlauts;
    for (int i = 0; i < 300; ++i)
        umlauts += "\xC3\xA4";  // a with diaeresis: one character, two bytes
    enumerator.devices = {std::string(300, 'x'), umlauts, std::string("short")};
    std::vector<std::pair<int, std::string>> list;
    printedBy(enumerator, list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].second, std::string(253, 'x'));
    // The limit counts characters, not bytes: 253 two-byte characters are 506 bytes, while a cut
    // at byte 253 would split one in half.
    EXPECT_EQ(list[1].second, umlauts.substr(0, 2 * 253));
    EXPECT_EQ(list[2].second, "short");
}

TEST(qelV4L2DeviceEnumerator, ListsVideoNodesInNumberOrder)
{
    const fs::path sys = qeltest::makeTempDir();
    const fs::path cls = sys / "video4linux";
    auto node = [&](const std::string& entry, const char* name) {
        fs::create_directories(cls / entry);
        if (name)
            std::ofstream(cls / entry / "name") << name;
    };
    // Created out of order, with 10 and 2 chosen because a plain text sort would put video10
    // before video2.
    node("video10", "Cam B\n");
    node("video2", "Cam A\n");
    node("video0", nullptr);
    node("vbi0", "Teletext\n");
    node("radio0", "Radio\n");
    node("v4l-subdev0", "Sensor\n");

    const qelV4L2DeviceEnumerator enumerator(cls.string());
    EXPECT_TRUE(enumerator.isAvailable());
    // video0 has no name file yet stays in the list as std::nullopt. The other names lose their
    // newline, and the vbi, radio and subdev folders are left out.
    const std::vector<std::optional<std::string>> expected = {std::nullopt, std::string("Cam A"),
                                                              std::string("Cam B")};
    EXPECT_EQ(enumerator.listVideoInputs(), expected);
}

TEST(qelV4L2DeviceEnumerator, MissingClassFolderMeansNoDevice)
{
    const fs::path sys = qeltest::makeTempDir();
    // Only the class folder is absent here, which counts as a working system with no camera.
    // Below, its parent is absent too, and the enumerator reports itself unavailable.
    const qelV4L2DeviceEnumerator noDevices((sys / "video4linux").string());
    EXPECT_TRUE(noDevices.isAvailable());
    EXPECT_TRUE(noDevices.listVideoInputs().empty());

    const qelV4L2DeviceEnumerator noSysfs((sys / "missing" / "video4linux").string());
    EXPECT_FALSE(noSysfs.isAvailable());
    EXPECT_TRUE(noSysfs.listVideoInputs().empty());
}
