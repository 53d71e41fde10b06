/*
 * Tests how the preferences dialog sorts registered pages into groups, shows them, stores them and
 * fits them to the screen. A small subclass supplies the pages from title and group pairs, and its
 * getters reach the list, the stack and the tabs by object name. Stored values pass through the
 * application's QSettings, so a test can seed a value before it builds a dialog or read one back
 * after apply_cb.
 */
#include "qelQPreferencesDialog.h"

#include "AppTestSupport.h"
#include "qelQInputDialog.h"

#include "support/TestData.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImage>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace QVD;

namespace {

// QSettings cannot be copied; returning the temporary directly builds it in the caller.
QSettings appSettings()
{
    return QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

// Makes a form page for every title but "Missing"; each page keeps one spin box row in the
// settings group "Page <title>".
class FormPages : public qelQPreferencesDialog
{
public:
    // The parameter hides the member of the same name. createPages runs in this constructor and
    // not in the base's, so the call to createPage reaches the override and the two vectors it
    // fills already exist.
    FormPages(const std::vector<std::pair<std::string, std::string>>& pages, const std::string& iconFolder)
    {
        for (const auto& [title, group] : pages)
            addPage(title, group);
        createPages(iconFolder + "/", "_icon.png", QSize(40, 40));
    }

    QStackedWidget* stack() const { return findChild<QStackedWidget*>("tabWidgetStack"); }
    QListWidget* groups() const { return findChild<QListWidget*>("listBox"); }
    QStringList tabTitles(int group) const
    {
        QStringList titles;
        auto* tabs = qobject_cast<QTabWidget*>(stack()->widget(group));
        // A stack entry that is not a tab widget gives an empty list.
        for (int i = 0; tabs && i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        return titles;
    }
    // Filled in creation order, which goes group by group and leaves out titles without a page.
    // The registered table gives SLS, Camera, Tools, Plain, so Camera has index 1 although it is
    // registered fourth.
    std::vector<QWidget*> pages;
    std::vector<QSpinBox*> rows;

protected:
    QWidget* createPage(const QString& pageTitle) override
    {
        if (pageTitle == "Missing")
            return nullptr;
        auto* page = new qelQInputDialog(pageTitle, 10, 10);
        page->setObjectName("Page " + pageTitle);
        rows.push_back(page->addSpinBox(page->addGroupBox("values", 10, 10, ""), "Value:", 1, 0, 1000, 1));
        pages.push_back(page);
        return page;
    }
};

// The file name is the group title in lower case with underscores for spaces, plus the suffix
// given to createPages: "Mesh Tools" needs mesh_tools_icon.png. "General" gets no file, so its
// item must have a null icon.
std::string iconFolder()
{
    const std::string folder = qeltest::makeTempDir();
    QImage icon(8, 8, QImage::Format_RGB32);
    icon.fill(Qt::red);
    icon.save(QString::fromStdString(folder + "/scanning_icon.png"));
    icon.save(QString::fromStdString(folder + "/mesh_tools_icon.png"));
    return folder;
}

// "Scanning" returns after "Mesh Tools" to show that a later page joins the group already listed:
// five entries make three groups and four pages.
const std::vector<std::pair<std::string, std::string>> registered = {
    {"SLS", "Scanning"},    {"Missing", "Scanning"}, {"Tools", "Mesh Tools"},
    {"Camera", "Scanning"}, {"Plain", "General"},
};

}  // namespace

TEST(qelQPreferencesDialogTest, groupsListInRegistrationOrderWithTheirIconsAndPagesAsTabs)
{
    appSettings().setValue("Page Camera/Value:", 42);
    const std::string icons = iconFolder();
    FormPages dialog(registered, icons);

    EXPECT_EQ(dialog.objectName(), "qelQPreferencesDialog");
    EXPECT_EQ(dialog.windowTitle(), "Preferences");
    QListWidget* groups = dialog.groups();
    ASSERT_EQ(groups->count(), 3);
    const std::pair<const char*, bool> items[] = {
        {"Scanning", true}, {"Mesh Tools", true}, {"General", false}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(groups->item(i)->text(), items[i].first);
        EXPECT_EQ(groups->item(i)->data(Qt::UserRole).toByteArray(), items[i].first);
        EXPECT_EQ(groups->item(i)->icon().isNull(), !items[i].second) << items[i].first;
        EXPECT_EQ(groups->item(i)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    // The file holds 8 by 8 pixels and QIcon does not enlarge a pixmap on request, so red at the
    // far corner (39, 39) shows that the dialog scaled the image itself.
    EXPECT_EQ(groups->item(0)->icon().pixmap(40, 40).toImage().pixelColor(39, 39), QColor(Qt::red));

    // A title without a page leaves no tab.
    EXPECT_EQ(dialog.tabTitles(0), QStringList({"SLS", "Camera"}));
    EXPECT_EQ(dialog.tabTitles(1), QStringList({"Tools"}));
    EXPECT_EQ(dialog.tabTitles(2), QStringList({"Plain"}));
    EXPECT_EQ(groups->currentRow(), 0);
    EXPECT_EQ(dialog.stack()->currentIndex(), 0);

    // Pages come with their stored rows.
    ASSERT_EQ(dialog.rows.size(), 4u);
    EXPECT_EQ(dialog.rows[0]->value(), 1);
    EXPECT_EQ(dialog.rows[1]->value(), 42);

    EXPECT_EQ(dialog.findPage("Tools"), dialog.pages[2]);
    EXPECT_EQ(dialog.findPage("Missing"), nullptr);
}

TEST(qelQPreferencesDialogTest, choosingAGroupShowsItsTabsAndClearingTheChoiceKeepsThem)
{
    FormPages dialog(registered, iconFolder());
    dialog.showPage("Scanning", 1);
    EXPECT_EQ(qobject_cast<QTabWidget*>(dialog.stack()->widget(0))->currentIndex(), 1);

    dialog.showPage("Mesh Tools", 0);
    EXPECT_EQ(dialog.stack()->currentIndex(), 1);
    dialog.showPage("Nowhere", 0);
    EXPECT_EQ(dialog.stack()->currentIndex(), 1);

    dialog.groups()->setCurrentRow(2);
    EXPECT_EQ(dialog.stack()->currentIndex(), 2);
    dialog.groups()->setCurrentItem(nullptr);
    EXPECT_EQ(dialog.stack()->currentIndex(), 2);
}

TEST(qelQPreferencesDialogTest, applyWritesEveryFormPageOnceForEachRegistrationAndEachDialogKeepsItsOwnPages)
{
    std::vector<std::pair<std::string, std::string>> twice = registered;
    twice.push_back({"SLS", "Scanning"});
    FormPages dialog(twice, iconFolder());
    EXPECT_EQ(dialog.tabTitles(0), QStringList({"SLS", "Camera", "SLS"}));

    // The look-up by title finds the first "SLS" for both registrations.
    dialog.rows[0]->setValue(7);
    // Row 2 belongs to the second "SLS" page, since the order here is SLS, Camera, SLS, Tools,
    // Plain. Its 9 does not reach the settings; the 7 of the first page does.
    dialog.rows[2]->setValue(9);
    dialog.rows[3]->setValue(300);
    appSettings().remove("Page SLS");
    dialog.apply_cb();
    EXPECT_EQ(appSettings().value("Page SLS/Value:").toInt(), 7);
    EXPECT_EQ(appSettings().value("Page Tools/Value:").toInt(), 300);

    // A second dialog in the same run registers its pages afresh.
    FormPages second(registered, iconFolder());
    EXPECT_EQ(second.tabTitles(0), QStringList({"SLS", "Camera"}));
    EXPECT_EQ(second.tabTitles(1), QStringList({"Tools"}));
}

TEST(qelQPreferencesDialogTest, aDialogLargerThanTheScreenShowsItsPagesInAScrollAreaAndShrinksToFit)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case
    {
        QSize size;
        bool scrolls;
    };
    const Case cases[] = {
        {QSize(770, 454), false},
        {QSize(770, available.height() + 200), true},
        {QSize(available.width() + 100, 454), true},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(std::to_string(entry.size.width()) + " x " + std::to_string(entry.size.height()));
        FormPages dialog(registered, iconFolder());
        dialog.resize(entry.size);
        ASSERT_TRUE(apptest::showAndWait(&dialog));
        QTest::qWait(20);
        // QScrollArea keeps its widget inside a viewport, so a scrolled stack has the area as its
        // grandparent. Without one the cast gives null.
        auto* scrollArea = qobject_cast<QScrollArea*>(dialog.stack()->parentWidget()->parentWidget());
        EXPECT_EQ(scrollArea != nullptr, entry.scrolls);
        if (entry.scrolls) {
            EXPECT_EQ(scrollArea->frameShape(), QFrame::NoFrame);
            EXPECT_TRUE(scrollArea->widgetResizable());
            EXPECT_LE(dialog.height(), available.height() - 30);
            EXPECT_LE(dialog.width(), available.width());
        } else {
            EXPECT_EQ(dialog.size(), entry.size);
        }
        // The check runs once, before the first show.
        dialog.hide();
        // Although now 300 wider than the screen, the small dialog gets no scroll area on its
        // second show, and the large ones do not get another.
        dialog.resize(available.width() + 300, 454);
        apptest::showAndWait(&dialog);
        EXPECT_EQ(dialog.findChildren<QScrollArea*>().size(), entry.scrolls ? 1 : 0);
    }
}

TEST(qelQPreferencesDialogTest, aLanguageChangeRetitlesTabsFromTheirPages)
{
    FormPages dialog(registered, iconFolder());
    dialog.findPage("Camera")->setWindowTitle("Kamera");
    // setText leaves the title under Qt::UserRole alone, so the group's real name is still there
    // to restore.
    dialog.groups()->item(1)->setText("stale");
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&dialog, &change);
    EXPECT_EQ(dialog.tabTitles(0), QStringList({"SLS", "Kamera"}));
    EXPECT_EQ(dialog.groups()->item(1)->text(), "Mesh Tools");
}
