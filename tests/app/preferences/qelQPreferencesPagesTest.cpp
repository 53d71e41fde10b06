/*
 * Drives the settings dialog of a real main window by shortcut, clicks and typing, then checks the
 * widgets, the stored settings, the saved images and the status bar. The fixture empties the scan
 * settings group and builds a new window for each test, so the page starts from its defaults. Save
 * All gets its images from a callback set on the scan page, which lets the tests hand in small
 * OpenCV frames where a scan would supply them.
 */
#include "qelQPreferencesPages.h"

#include "AppTestSupport.h"
#include "qelMainWindow.h"
#include "qelQScanSettingsPage.h"

#include "support/TestData.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace QVD;

namespace {

// QSettings objects on the same store within one process see each other's changes at once, so a
// fresh object for each call is enough.
QSettings appSettings()
{
    return QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

// A file that cannot be opened reads as empty, so the comparison around Cancel also holds when no
// settings file exists before or after.
QByteArray settingsFileContents()
{
    QFile file(apptest::settingsFilePath());
    return file.open(QFile::ReadOnly) ? file.readAll() : QByteArray();
}

// Selecting the old text first makes the typed text replace it. Tab then moves the focus away,
// which ends the edit and settles the value.
void typeInto(QAbstractSpinBox* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
}

// Four grey fringe frames and the colour texture frame, each of its own grey level.
std::vector<cv::Mat> objectScanImages()
{
    // The fringe frames get the levels 40, 80, 120 and 160, so a frame saved under another's
    // number is noticed.
    std::vector<cv::Mat> images;
    for (int i = 0; i < 4; ++i)
        images.emplace_back(6, 8, CV_8UC1, cv::Scalar(40 * (i + 1)));
    images.emplace_back(6, 8, CV_8UC3, cv::Scalar(10, 20, 30));
    return images;
}

// imread gives an empty matrix for a file it cannot read, which fails the size test. The size and
// type tests must come first, because cv::norm throws when they differ. IMREAD_UNCHANGED keeps
// grey frames at one channel, and an exact match can be asked for because BMP and PNG lose
// nothing.
bool sameImage(const std::string& path, const cv::Mat& expected)
{
    const cv::Mat read = cv::imread(path, cv::IMREAD_UNCHANGED);
    return read.size() == expected.size() && read.type() == expected.type() &&
           cv::norm(read, expected, cv::NORM_INF) == 0.0;
}

class qelQPreferencesPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before the window is built, so that values stored by an earlier test cannot
        // reach its pages.
        appSettings().remove("SettingsScanParam");
        window = std::make_unique<qelMainWindow>();
        // The window has to be active for the shortcut and for the keyboard focus that typing
        // needs.
        ASSERT_TRUE(apptest::showActive(window.get()));
    }

    // Opens the preferences as the operator does, with the Settings... shortcut.
    QDialog* openPreferences()
    {
        QTest::keyClick(window->windowHandle(), Qt::Key_F7, Qt::AltModifier);
        // These are EXPECT checks because ASSERT can only be used in functions that return void.
        // On failure the helper returns null, which callers have to test for.
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000));
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }

    // Goes by position: stack entry 0 is "Scanning" and its tab 0 is "SLS". Registering another
    // group or page ahead of them would make this return the wrong page.
    static QWidget* scanningPage(QDialog* dialog)
    {
        auto* tabs =
            qobject_cast<QTabWidget*>(dialog->findChild<QStackedWidget*>("tabWidgetStack")->widget(0));
        return tabs ? tabs->widget(0) : nullptr;
    }

    static QPushButton* button(QDialog* dialog, QDialogButtonBox::StandardButton which)
    {
        return dialog->findChild<QDialogButtonBox*>("buttonBox")->button(which);
    }

    // Clicks "Save All"; the message box it shows, if any, is answered with Ok and its title
    // and text returned.
    static std::pair<QString, QString> saveAll(QWidget* page)
    {
        // Without a message box both strings come back empty, which is how a test recognises a
        // save that raised no complaint.
        return apptest::clickAnsweringOk(apptest::rowInput<QPushButton>(page, "Save All"));
    }

    // The SLS page of the opened preferences; "Save All" finds these images as the last object scan.
    QWidget* scanningPageWithObjectScan(const std::vector<cv::Mat>& images)
    {
        // The lambda keeps its own vector, so the source outlives the caller's. The copied cv::Mat
        // headers share their pixels through a reference count.
        window->getPreferencesDialog()->getScanSettingsPage()->setObjectImageSource(
            [images] { return images; });
        QDialog* dialog = openPreferences();
        return dialog ? scanningPage(dialog) : nullptr;
    }

    // "Save All" with this path, from an empty status bar.
    std::pair<QString, QString> saveAllTo(QWidget* page, const QString& path)
    {
        page->findChild<QLineEdit*>("Browse Directory")->setText(path);
        // A message left by the previous case would otherwise pass for the result of this one.
        window->statusBar()->clearMessage();
        return saveAll(page);
    }

    // Ends in a slash, so a file name can be appended directly.
    QString imagesFolder() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
               "/Orlix Scanner V3/images/";
    }

    // Held by pointer because a plain member would be constructed together with the fixture,
    // before SetUp has emptied the settings.
    std::unique_ptr<qelMainWindow> window;
};

}  // namespace

TEST_F(qelQPreferencesPagesTest, settingsShowsTheStyledPreferencesWithScanningAndItsSlsPageSelected)
{
    QDialog* dialog = openPreferences();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog, window->getPreferencesDialog());
    EXPECT_EQ(dialog->objectName(), "PreferencesDialog");
    EXPECT_EQ(dialog->windowTitle(), "Settings");
    // 770 x 454, or as high as the styled rows need.
    EXPECT_EQ(dialog->width(), 770);
    EXPECT_GE(dialog->height(), 454);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->styleSheet(), window->loadStylesSheet());
    EXPECT_FALSE(dialog->styleSheet().isEmpty());

    auto* groups = dialog->findChild<QListWidget*>("listBox");
    ASSERT_EQ(groups->count(), 2);
    EXPECT_EQ(groups->item(0)->text(), "Scanning");
    EXPECT_EQ(groups->item(1)->text(), "General");
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(groups->item(i)->icon().availableSizes().contains(QSize(40, 40))) << i;
    EXPECT_EQ(groups->currentRow(), 0);
    auto* stack = dialog->findChild<QStackedWidget*>("tabWidgetStack");
    EXPECT_EQ(stack->currentIndex(), 0);
    auto* tabs = qobject_cast<QTabWidget*>(stack->widget(0));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(0), "SLS");
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(tabs->widget(0), window->getPreferencesDialog()->getScanSettingsPage());
    EXPECT_EQ(tabs->widget(0)->objectName(), "SettingsScanParam");

    const std::pair<QDialogButtonBox::StandardButton, const char*> tips[] = {
        {QDialogButtonBox::Apply, "Apply settings."},
        {QDialogButtonBox::Ok, "Apply settings and close dialog."},
        {QDialogButtonBox::Cancel, "Reject settings changes and close dialog."},
    };
    for (const auto& [which, tip] : tips)
        EXPECT_EQ(button(dialog, which)->toolTip(), tip);

    // Choosing "General" shows its own page set.
    QTest::mouseClick(groups->viewport(), Qt::LeftButton, {},
                      groups->visualItemRect(groups->item(1)).center());
    // Group 1 in the list corresponds to entry 1 in the stack; the click changes both without a
    // call to the dialog.
    EXPECT_EQ(stack->currentIndex(), 1);
    button(dialog, QDialogButtonBox::Cancel)->click();
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(qelQPreferencesPagesTest, theSlsPageStartsFromItsDefaultsWithTheImagesFolderAsPath)
{
    QDialog* dialog = openPreferences();
    ASSERT_NE(dialog, nullptr);
    QWidget* page = scanningPage(dialog);
    ASSERT_NE(page, nullptr);

    auto* algorithm = apptest::rowInput<QComboBox>(page, "Algorithm:");
    ASSERT_NE(algorithm, nullptr);
    EXPECT_EQ(algorithm->currentText(), "Improved");
    EXPECT_EQ(algorithm->itemText(0), "Old");
    // The label starts with a space and the same text is the settings key, so both uses have to
    // keep it.
    auto* threshold = apptest::rowInput<QCheckBox>(page, " Threshold");
    ASSERT_NE(threshold, nullptr);
    EXPECT_FALSE(threshold->isChecked());

    struct Spin
    {
        const char* label;
        int value, minimum, maximum, step;
    };
    // Each row reads value, minimum, maximum, step. With a step of 2 the arrows take the Gaussian
    // filter from its default 3 to 5, 7 and on up to 99.
    const Spin spins[] = {
        {"Quality Template:", 4, 1, 100, 1},
        {"Gaussian Filter:", 3, 1, 99, 2},
        {"Frame Delay:", 0, 0, 10000, 1},
        {"Mesh Density:", 6, 1, 9999, 1},
    };
    for (const Spin& spin : spins) {
        auto* box = apptest::rowInput<QSpinBox>(page, spin.label);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->value(), spin.value) << spin.label;
        EXPECT_EQ(box->minimum(), spin.minimum) << spin.label;
        EXPECT_EQ(box->maximum(), spin.maximum) << spin.label;
        EXPECT_EQ(box->singleStep(), spin.step) << spin.label;
        EXPECT_FALSE(box->toolTip().isEmpty()) << spin.label;
    }
    auto* angle = apptest::rowInput<QDoubleSpinBox>(page, "Mesh Filter Angle:");
    ASSERT_NE(angle, nullptr);
    // Comparing the text checks the value and the single decimal place together.
    EXPECT_EQ(angle->text(), "10.0");
    EXPECT_EQ(angle->maximum(), 180.0);

    // A Gaussian filter typed as 4 is taken: the step only guides the arrows.
    auto* gaussian = apptest::rowInput<QSpinBox>(page, "Gaussian Filter:");
    typeInto(gaussian, "4");
    EXPECT_EQ(gaussian->value(), 4);

    // The object name is also the key under which the path is stored.
    auto* path = page->findChild<QLineEdit*>("Browse Directory");
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(path->isVisible());
    EXPECT_EQ(path->text(), imagesFolder() + "pattern.bmp");
    // Nothing in this test makes the folder; it has to be there by the time the page is open.
    EXPECT_TRUE(QDir(imagesFolder()).exists());
    EXPECT_EQ(path->toolTip(), "Browse a directory where the captured patterns/images will be stored.");
    button(dialog, QDialogButtonBox::Cancel)->click();
}

TEST_F(qelQPreferencesPagesTest, okAndApplyWriteTheScanPreferencesCancelWritesNothingButKeepsWhatWasTyped)
{
    // Taken as raw bytes, so a change anywhere in the file would show, not just one in the scan
    // group.
    const QByteArray before = settingsFileContents();
    QDialog* dialog = openPreferences();
    ASSERT_NE(dialog, nullptr);
    QWidget* page = scanningPage(dialog);
    typeInto(apptest::rowInput<QSpinBox>(page, "Mesh Density:"), "12");
    typeInto(apptest::rowInput<QDoubleSpinBox>(page, "Mesh Filter Angle:"), "22.5");
    apptest::rowInput<QCheckBox>(page, " Threshold")->click();
    apptest::rowInput<QComboBox>(page, "Algorithm:")->setCurrentIndex(0);

    button(dialog, QDialogButtonBox::Cancel)->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(settingsFileContents(), before);

    struct Closing
    {
        QDialogButtonBox::StandardButton button;
        bool staysOpen;
    };
    for (const Closing& closing :
         {Closing{QDialogButtonBox::Apply, true}, Closing{QDialogButtonBox::Ok, false}}) {
        // With the group emptied, the values read below must come from this round's button. The
        // page still shows 12 because opening the dialog again neither rebuilds it nor reloads it
        // from the settings.
        appSettings().remove("SettingsScanParam");
        dialog = openPreferences();
        ASSERT_NE(dialog, nullptr);
        page = scanningPage(dialog);
        EXPECT_EQ(apptest::rowInput<QSpinBox>(page, "Mesh Density:")->value(), 12);
        button(dialog, closing.button)->click();
        EXPECT_EQ(dialog->isVisible(), closing.staysOpen);

        QSettings stored = appSettings();
        stored.beginGroup("SettingsScanParam");
        EXPECT_EQ(stored.value("Mesh Density:").toInt(), 12);
        EXPECT_DOUBLE_EQ(stored.value("Mesh Filter Angle:").toDouble(), 22.5);
        EXPECT_TRUE(stored.value(" Threshold").toBool());
        // The choice is stored as an index, 0 being "Old". Reordering the items would change the
        // meaning of settings already saved.
        EXPECT_EQ(stored.value("Algorithm:").toInt(), 0);
        // This row was not edited, so finding it here shows that the whole page is written and not
        // just the changed rows.
        EXPECT_EQ(stored.value("Quality Template:").toInt(), 4);
        EXPECT_EQ(stored.value("Browse Directory").toString(), imagesFolder() + "pattern.bmp");
        // After Apply the dialog is still open and, being modal, would keep the next round's
        // shortcut from the main window.
        dialog->hide();
    }
}

TEST_F(qelQPreferencesPagesTest, saveAllBeforeAnyObjectScanSaysThePatternsAreNotCapturedAndWritesNothing)
{
    QDialog* dialog = openPreferences();
    ASSERT_NE(dialog, nullptr);
    const auto [title, text] = saveAll(scanningPage(dialog));
    EXPECT_EQ(title, "Information");
    EXPECT_EQ(text, "Patterns are not captured yet.");
    EXPECT_TRUE(QDir(imagesFolder()).isEmpty());

    // A scan that kept no images is the same.
    window->getPreferencesDialog()->getScanSettingsPage()->setObjectImageSource(
        [] { return std::vector<cv::Mat>(); });
    // The new source takes effect although the page is already open, and an empty vector counts as
    // nothing captured.
    EXPECT_EQ(saveAll(scanningPage(dialog)).second, "Patterns are not captured yet.");
    EXPECT_TRUE(QDir(imagesFolder()).isEmpty());
}

TEST_F(qelQPreferencesPagesTest, saveAllWritesTheObjectScanNumberedFromZeroBesideThePath)
{
    const std::vector<cv::Mat> images = objectScanImages();
    const std::string captures = qeltest::makeTempDir();
    struct Case
    {
        QString path;
        std::string firstFile;  // without its number and extension
        std::string extension;
    };
    // The number goes between the base name and the extension: pattern.bmp becomes pattern_0.bmp
    // to pattern_4.bmp. A path without an extension gets .bmp, and .png is kept and decides the
    // format.
    const Case cases[] = {
        {imagesFolder() + "pattern.bmp", imagesFolder().toStdString() + "pattern_", ".bmp"},
        {QString::fromStdString(captures) + "/shot", captures + "/shot_", ".bmp"},
        {QString::fromStdString(captures) + "/colour.png", captures + "/colour_", ".png"},
    };
    QWidget* page = scanningPageWithObjectScan(images);
    ASSERT_NE(page, nullptr);
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.path.toStdString());
        EXPECT_EQ(saveAllTo(page, entry.path), std::make_pair(QString(), QString()));
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(sameImage(entry.firstFile + std::to_string(i) + entry.extension, images[i])) << i;
        // Five images take the numbers 0 to 4, so a file numbered 5 would be one too many.
        EXPECT_FALSE(std::filesystem::exists(entry.firstFile + "5" + entry.extension));
        EXPECT_SOON_EQ(window->statusBar()->currentMessage(), QString("Captured images have been saved."));
    }
}

TEST_F(qelQPreferencesPagesTest, saveAllNamesTheImagesItCouldNotWriteAndDoesNotClaimSuccess)
{
    const std::vector<cv::Mat> images = objectScanImages();
    const std::string folder = qeltest::makeTempDir();
    // A folder where the third image should go.
    std::filesystem::create_directory(folder + "/pattern_2.bmp");
    struct Case
    {
        QString path;
        QString message;
        // Numbers of the images that must be on disk in spite of the warning.
        std::vector<int> written;
    };
    const QString base = QString::fromStdString(folder);
    // In the first case one blocked name does not stop the rest: 0, 1, 3 and 4 are still written.
    // In the second the missing folder is not created, so all five fail and are named one to a
    // line. The empty path has a message of its own and names no files.
    const Case cases[] = {
        {base + "/pattern.bmp",
         "1 of 5 captured images could not be written:\n" + base + "/pattern_2.bmp",
         {0, 1, 3, 4}},
        {base + "/missing/pattern.bmp",
         "5 of 5 captured images could not be written:\n" + base + "/missing/pattern_0.bmp\n" + base +
             "/missing/pattern_1.bmp\n" + base + "/missing/pattern_2.bmp\n" + base +
             "/missing/pattern_3.bmp\n" + base + "/missing/pattern_4.bmp",
         {}},
        {"", "Choose where the captured patterns are to be saved.", {}},
    };
    QWidget* page = scanningPageWithObjectScan(images);
    ASSERT_NE(page, nullptr);
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.path.toStdString());
        const auto [title, text] = saveAllTo(page, entry.path);
        EXPECT_EQ(title, "Warning");
        EXPECT_EQ(text, entry.message);
        for (int i : entry.written)
            EXPECT_TRUE(sameImage(folder + "/pattern_" + std::to_string(i) + ".bmp", images[i])) << i;
        // The success message may arrive after the click returns, so the check for its absence
        // first gives it 50 ms to appear.
        QTest::qWait(50);
        EXPECT_EQ(window->statusBar()->currentMessage(), QString());
    }
}
