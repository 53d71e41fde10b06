/*
 * Tests a dialog that is built row by row and can store its inputs. addGroupBox() returns a grid
 * layout, which the other builders fill while one row counter runs on through all boxes.
 * writeSettings() and readSettings() use the dialog name as group and the row label as key, so
 * another dialog with the same name and labels picks up the values. execDialog() runs the dialog
 * modally and tells acceptance from the other endings, each of which has its own callback. The
 * tests that store values use different names and so do not read each other's.
 */
#include "qelQInputDialog.h"

#include "AppTestSupport.h"
#include "qelQBrowseButton.h"
#include "qelQColorButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace QVD;

namespace {

// Opens the store in which the tests expect the dialog's values. QSettings cannot be copied, so
// returning it by value relies on the guaranteed copy elision of C++17.
QSettings appSettings()
{
    return QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

// Counts the callbacks a dialog receives.
class CountingDialog : public qelQInputDialog
{
public:
    using qelQInputDialog::qelQInputDialog;
    // None of the three overrides calls the base class, so closing the dialog and setting its
    // result must not depend on them.
    void ok_cb() override { ++oks; }
    void cancel_cb() override { ++cancels; }
    void close_cb() override { ++closes; }
    int oks = 0;
    int cancels = 0;
    int closes = 0;
};

// The mesh commands' dialog: one untitled input box and the button box in the last box.
struct ParameterDialog
{
    explicit ParameterDialog(const QString& title) : dialog(title, 10, 10)
    {
        QGridLayout* inputs = dialog.addGroupBox("widgets_layout", 10, 10, "");
        // The first number is the starting value. A new dialog shows it until readSettings() is
        // called.
        voxelRatio = dialog.addDoubleSpinBox(inputs, "Voxel Ratio:", 0.5, 0.0, 10.0, 3, 0.1);
        maxDistance = dialog.addDoubleSpinBox(inputs, "Max Distance:", 2.0, 0.0, 100.0, 2, 1.0);
        QGridLayout* buttons = dialog.addGroupBox("dialog_button_box_layout", 10, 10, "");
        // The dialog supplies the button box, but its place in a layout is chosen here.
        buttons->addWidget(dialog.getButtonBox());
        ok = dialog.addOkButton("OK");
        cancel = dialog.addCancelButton("Cancel");
    }
    CountingDialog dialog;
    // These pointers refer to widgets owned by the dialog and are valid only as long as it lives.
    QDoubleSpinBox* voxelRatio;
    QDoubleSpinBox* maxDistance;
    QPushButton* ok;
    QPushButton* cancel;
};

// One row of every kind the builders make, plus a colour button placed by hand.
struct EveryRowDialog
{
    explicit EveryRowDialog(const QString& name) : dialog(name, 10, 10)
    {
        QGridLayout* box = dialog.addGroupBox("camera_layout", 10, 10, "Camera");
        spin = dialog.addSpinBox(box, "Device Id:", 0, 0, 16, 1);
        real = dialog.addDoubleSpinBox(box, "Exposure:", 1.5, 0.0, 100.0, 2, 0.5);
        check = dialog.addCheckBox(box, "Grayscale", false);
        combo = dialog.addComboBox(box, "Codec:", {"MJPG", "XVID", "H264"});
        browse = dialog.addBrowseRow(box, "Video File:", "Browse", true, "Open Video", "Videos (*.avi)");
        // The flag after the button text decides whether the line edit is visible. A hidden one
        // still holds a path and is stored like the others.
        hiddenBrowse = dialog.addBrowseRow(box, "Cascade:", "Pick", false, "Cascade", "XML (*.xml)");
        optionalBrowse = dialog.addOptionalBrowseRow(box, "Browse Directory", true, "Save", "All (*)");
        color = new qelQColorButton(&dialog);
        // The builders did not make this button, so its object name has to be set by hand to serve
        // as its key.
        color->setObjectName("Top Color:");
        // Row 99 lies far below the rows the builders have used, so the button cannot land on one
        // of them.
        box->addWidget(color, 99, 0);
    }
    qelQInputDialog dialog;
    QSpinBox* spin;
    QDoubleSpinBox* real;
    QCheckBox* check;
    QComboBox* combo;
    qelQBrowseButton* browse;
    qelQBrowseButton* hiddenBrowse;
    qelQBrowseButton* optionalBrowse;
    qelQColorButton* color;
};

// Returns the cell as (column, row), so x is the column and y the row. For a widget that is not in
// the layout indexOf() gives -1, getItemPosition() leaves its outputs untouched, and the result is
// (-1, -1).
QPoint cellOf(QGridLayout* layout, QWidget* widget)
{
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    layout->getItemPosition(layout->indexOf(widget), &row, &column, &rowSpan, &columnSpan);
    return QPoint(column, row);
}

}  // namespace

TEST(qelQInputDialogTest, rowsPersistUnderTheDialogNameKeyedByTheirLabels)
{
    {
        // The block destroys this dialog before anything is read back, so the values further down
        // can come only from the store.
        ParameterDialog parameters("Volumetric Mesh Merger");
        parameters.voxelRatio->setValue(0.75);
        parameters.maxDistance->setValue(12.5);
        parameters.dialog.writeSettings();
    }
    ASSERT_TRUE(QFile::exists(apptest::settingsFilePath()));

    QSettings settings = appSettings();
    settings.beginGroup("Volumetric Mesh Merger");
    // The keys are the full labels with their colons, so changing a label's text loses the value
    // stored under the old one.
    EXPECT_EQ(settings.childKeys(), QStringList({"Max Distance:", "Voxel Ratio:"}));
    EXPECT_DOUBLE_EQ(settings.value("Voxel Ratio:").toDouble(), 0.75);
    EXPECT_DOUBLE_EQ(settings.value("Max Distance:").toDouble(), 12.5);
    // The group box name "widgets_layout" forms no level of its own in the store.
    EXPECT_TRUE(settings.childGroups().isEmpty());
    settings.endGroup();

    ParameterDialog fresh("Volumetric Mesh Merger");
    // Building a dialog restores nothing: 0.5 is the builder's starting value, although 0.75 is
    // already stored.
    EXPECT_DOUBLE_EQ(fresh.voxelRatio->value(), 0.5);
    fresh.dialog.readSettings();
    EXPECT_DOUBLE_EQ(fresh.voxelRatio->value(), 0.75);
    EXPECT_DOUBLE_EQ(fresh.maxDistance->value(), 12.5);
}

TEST(qelQInputDialogTest, aFreshDialogWithTheSameNameRestoresEveryKindOfRow)
{
    {
        EveryRowDialog first("ConnectCamera");
        first.spin->setValue(3);
        first.real->setValue(42.25);
        first.check->setChecked(true);
        first.combo->setCurrentIndex(2);
        first.browse->lineEdit->setText("/data/scan.avi");
        first.hiddenBrowse->lineEdit->setText("/data/face.xml");
        first.optionalBrowse->lineEdit->setText("/data/patterns/pattern.bmp");
        // The fourth number is the alpha value, which has to survive as well.
        first.color->setColor(QColor(10, 20, 30, 40));
        first.dialog.writeSettings();
    }

    EveryRowDialog second("ConnectCamera");
    // A colour button whose key was never written keeps its colour.
    auto* unsaved = new qelQColorButton(&second.dialog);
    unsaved->setObjectName("Bottom Color:");
    unsaved->setColor(QColor(200, 100, 50));
    // Placed inside the group box like the other rows, because widgets outside a box take no part
    // in storing.
    second.spin->parentWidget()->layout()->addWidget(unsaved);

    second.dialog.readSettings();
    EXPECT_EQ(second.spin->value(), 3);
    EXPECT_DOUBLE_EQ(second.real->value(), 42.25);
    EXPECT_TRUE(second.check->isChecked());
    EXPECT_EQ(second.combo->currentIndex(), 2);
    EXPECT_EQ(second.browse->lineEdit->text(), "/data/scan.avi");
    EXPECT_EQ(second.hiddenBrowse->lineEdit->text(), "/data/face.xml");
    EXPECT_EQ(second.optionalBrowse->lineEdit->text(), "/data/patterns/pattern.bmp");
    EXPECT_EQ(second.color->color(), QColor(10, 20, 30, 40));
    EXPECT_EQ(unsaved->color(), QColor(200, 100, 50));

    // A dialog of another name shares nothing.
    EveryRowDialog other("ConnectProjector");
    other.dialog.readSettings();
    // Zero and the empty text are the starting values, not stored ones.
    EXPECT_EQ(other.spin->value(), 0);
    EXPECT_TRUE(other.browse->lineEdit->text().isEmpty());
}

TEST(qelQInputDialogTest, rowsWithTheSameLabelShareOneKeyAndLooseWidgetsAreNotKept)
{
    {
        qelQInputDialog dialog("Shared", 10, 10);
        QGridLayout* box = dialog.addGroupBox("widgets_layout", 10, 10, "");
        dialog.addSpinBox(box, "Iterations:", 1, 0, 100, 1)->setValue(7);
        // Both rows write to the key "Iterations:" in the order they were added, so 9 replaces 7.
        // On reading, both get 9.
        dialog.addSpinBox(box, "Iterations:", 1, 0, 100, 1)->setValue(9);
        auto* loose = new QSpinBox(&dialog);
        loose->setObjectName("Loose:");
        loose->setValue(5);
        // The spin box has a name but sits directly in the main layout, outside any group box, and
        // so leaves no key behind.
        dialog.getMainLayout()->addWidget(loose, 10, 0);
        dialog.writeSettings();
    }
    QSettings settings = appSettings();
    settings.beginGroup("Shared");
    EXPECT_EQ(settings.childKeys(), QStringList({"Iterations:"}));
    EXPECT_EQ(settings.value("Iterations:").toInt(), 9);
    settings.endGroup();

    qelQInputDialog dialog("Shared", 10, 10);
    QGridLayout* box = dialog.addGroupBox("widgets_layout", 10, 10, "");
    QSpinBox* a = dialog.addSpinBox(box, "Iterations:", 1, 0, 100, 1);
    QSpinBox* b = dialog.addSpinBox(box, "Iterations:", 1, 0, 100, 1);
    dialog.readSettings();
    EXPECT_EQ(a->value(), 9);
    EXPECT_EQ(b->value(), 9);
}

TEST(qelQInputDialogTest, settingsCanGoIntoAStoreTheCallerHoldsBelowItsCurrentGroup)
{
    QSettings settings = appSettings();
    // The dialog's own group opens below this one, which puts the value at Outer/Inner/Voxel
    // Ratio:.
    settings.beginGroup("Outer");
    ParameterDialog parameters("Inner");
    parameters.voxelRatio->setValue(3.0);
    parameters.dialog.writeSettings(settings);
    // This closes "Outer" only if writeSettings() left the caller's group as it found it. The full
    // path on the next line depends on that.
    settings.endGroup();
    EXPECT_DOUBLE_EQ(settings.value("Outer/Inner/Voxel Ratio:").toDouble(), 3.0);

    ParameterDialog fresh("Inner");
    // Reading starts from the current group too, so the same outer group has to be open again.
    settings.beginGroup("Outer");
    fresh.dialog.readSettings(settings);
    settings.endGroup();
    EXPECT_DOUBLE_EQ(fresh.voxelRatio->value(), 3.0);
}

TEST(qelQInputDialogTest, rowNumbersRunOnAcrossGroupBoxesWhichStackInOrder)
{
    qelQInputDialog dialog("Layout", 10, 10);
    QGridLayout* first = dialog.addGroupBox("first", 10, 10, "First");
    QSpinBox* a = dialog.addSpinBox(first, "A:", 0, 0, 9, 1);
    QCheckBox* b = dialog.addCheckBox(first, "B", false);
    QGridLayout* second = dialog.addGroupBox("second", 10, 10, "");
    QComboBox* c = dialog.addComboBox(second, "C:", {"x"});
    QPushButton* d = dialog.addPushButtonRow(second, "D");

    // A labelled input sits in column 1 with its label in column 0, while a check box or push
    // button has no label and takes column 0 itself. The counter does not restart in the second
    // box: A and B use rows 0 and 1, C and D rows 2 and 3.
    EXPECT_EQ(cellOf(first, a), QPoint(1, 0));
    EXPECT_EQ(cellOf(first, b), QPoint(0, 1));
    EXPECT_EQ(cellOf(second, c), QPoint(1, 2));
    EXPECT_EQ(cellOf(second, d), QPoint(0, 3));
    EXPECT_EQ(first->objectName(), "first");

    // A layout's parentWidget() is the widget it is installed on, here the group box around the
    // rows.
    auto* firstBox = qobject_cast<QGroupBox*>(first->parentWidget());
    auto* secondBox = qobject_cast<QGroupBox*>(second->parentWidget());
    ASSERT_TRUE(firstBox && secondBox);
    EXPECT_EQ(firstBox->title(), "First");
    EXPECT_TRUE(secondBox->title().isEmpty());
    EXPECT_LT(cellOf(dialog.getMainLayout(), firstBox).y(), cellOf(dialog.getMainLayout(), secondBox).y());
    // The row label is a plain label named and titled after the row.
    auto* label = qobject_cast<QLabel*>(first->itemAtPosition(0, 0)->widget());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->objectName(), "A:");
    EXPECT_TRUE(label->wordWrap());
    EXPECT_FALSE(label->font().bold());
}

TEST(qelQInputDialogTest, builderPlacementVariants)
{
    qelQInputDialog dialog("Placement", 10, 10);
    QGridLayout* box = dialog.addGroupBox("widgets_layout", 10, 10, "");

    // Without a layout the widget is made but not placed, and the row does not move.
    QSpinBox* unplaced = dialog.addSpinBox(nullptr, "Unplaced:", 0, 0, 9, 1);
    EXPECT_EQ(box->indexOf(unplaced), -1);
    EXPECT_EQ(unplaced->parent(), &dialog);

    const int labelsBefore = dialog.findChildren<QLabel*>().size();
    QComboBox* combo = dialog.addComboBox(box, "", {"one", "two"});
    // The combo box gets row 0 because the unplaced spin box used none. With an empty label no
    // QLabel is made and the input moves to column 0.
    EXPECT_EQ(cellOf(box, combo), QPoint(0, 0));
    EXPECT_EQ(dialog.findChildren<QLabel*>().size(), labelsBefore);
    EXPECT_EQ(combo->currentIndex(), 0);

    qelQBrowseButton* hidden = dialog.addBrowseRow(box, "Cascade:", "Pick", false, "Cascade", "XML (*.xml)");
    EXPECT_EQ(cellOf(box, hidden), QPoint(1, 1));
    // The hidden line edit shares the cell of its button, so it takes no room of its own.
    EXPECT_EQ(cellOf(box, hidden->lineEdit), QPoint(1, 1));
    EXPECT_TRUE(hidden->lineEdit->isHidden());
    EXPECT_EQ(hidden->fileDialog->windowTitle(), "Cascade");
    // The file dialog is named after the row label, while its window title comes from a separate
    // argument.
    EXPECT_EQ(hidden->fileDialog->objectName(), "Cascade:");

    qelQBrowseButton* shown = dialog.addOptionalBrowseRow(box, "Browse Directory", true, "Save", "All (*)");
    // In this kind of row the line edit stands in column 0, where other rows have their label, and
    // the button follows in column 1.
    EXPECT_EQ(cellOf(box, shown->lineEdit), QPoint(0, 2));
    EXPECT_EQ(cellOf(box, shown), QPoint(1, 2));
    EXPECT_FALSE(shown->lineEdit->isHidden());
    EXPECT_EQ(shown->objectName(), "Browse Directory");

    // Spacers go below everything placed so far.
    QSpacerItem* spacer = dialog.addSpacer(20, 40, false);
    EXPECT_EQ(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    QGridLayout* main = dialog.getMainLayout();
    // cellOf() takes widgets only and a spacer is a bare layout item, so its position is read
    // directly.
    int row = -1, column = -1, rows = 0, columns = 0;
    main->getItemPosition(main->indexOf(spacer), &row, &column, &rows, &columns);
    EXPECT_EQ(row, cellOf(main, box->parentWidget()).y() + 1);
}

TEST(qelQInputDialogTest, findWidgetLooksAtTheLayoutsOwnItemsOnly)
{
    qelQInputDialog dialog("Find", 10, 10);
    QGridLayout* box = dialog.addGroupBox("widgets_layout", 10, 10, "");
    QCheckBox* check = dialog.addCheckBox(box, "Smooth", true);
    QSpinBox* spin = dialog.addSpinBox(box, "Count:", 0, 0, 9, 1);

    // A check box carries the name itself and has no separate label, so the search finds the
    // input.
    EXPECT_EQ(qelQInputDialog::findWidget(box, "Smooth"), check);
    // A row's label comes before its input and carries the same name.
    EXPECT_EQ(qelQInputDialog::findWidget(box, "Count:"), box->itemAtPosition(1, 0)->widget());
    EXPECT_NE(qelQInputDialog::findWidget(box, "Count:"), spin);
    EXPECT_EQ(qelQInputDialog::findWidget(box, "Missing"), nullptr);
    EXPECT_EQ(qelQInputDialog::findWidget(nullptr, "Count:"), nullptr);
    // A layout without items is as harmless as a null one: both give null.
    QGridLayout empty;
    EXPECT_EQ(qelQInputDialog::findWidget(&empty, "Count:"), nullptr);
    // The rows are inside the group box, not items of the main layout.
    EXPECT_EQ(qelQInputDialog::findWidget(dialog.getMainLayout(), "Smooth"), nullptr);
}

TEST(qelQInputDialogTest, execDialogTellsAcceptedFromRejectedAndClosed)
{
    struct Case
    {
        const char* how;
        bool accepted;
        int oks, cancels, closes;
    };
    for (const Case& c :
         {Case{"ok", true, 1, 0, 0}, Case{"cancel", false, 0, 1, 0}, Case{"close", false, 0, 0, 1}}) {
        SCOPED_TRACE(c.how);
        // A new dialog for each case starts its callback counters at zero, so exactly one of them
        // may be 1 afterwards.
        ParameterDialog parameters("Run");
        // As a std::string the name is compared by its text; two const char pointers would be
        // compared by address.
        const std::string how = c.how;
        // execDialog() does not return until the dialog is closed, so the action that ends it is
        // set up beforehand.
        auto done = apptest::onModal([&](QWidget* modal) {
            ASSERT_EQ(modal, &parameters.dialog);
            if (how == "ok")
                QTest::mouseClick(parameters.ok, Qt::LeftButton);
            else if (how == "cancel")
                QTest::mouseClick(parameters.cancel, Qt::LeftButton);
            else
                modal->windowHandle()->close();
        });
        EXPECT_EQ(execDialog(&parameters.dialog), c.accepted);
        EXPECT_TRUE(*done);
        EXPECT_FALSE(parameters.dialog.isVisible());
        EXPECT_EQ(parameters.dialog.oks, c.oks);
        EXPECT_EQ(parameters.dialog.cancels, c.cancels);
        // QDialog by itself answers a close event with reject(), just as for Cancel. Here the two
        // must stay apart: closing counts one close and no cancel.
        EXPECT_EQ(parameters.dialog.closes, c.closes);
    }
}

TEST(qelQInputDialogTest, buttonsAreFoundByTextAndExtraButtonsReachTheirReceiver)
{
    ParameterDialog parameters("Buttons");
    EXPECT_EQ(parameters.ok->text(), "OK");
    EXPECT_EQ(parameters.dialog.getButtonBox()->buttonRole(parameters.ok), QDialogButtonBox::AcceptRole);
    EXPECT_EQ(parameters.dialog.getButtonBox()->buttonRole(parameters.cancel), QDialogButtonBox::RejectRole);

    QCheckBox receiver;
    // SIGNAL and SLOT are matched as text at run time, so a misspelt name would still compile.
    // Only the receiver's changed state after the click proves the connection.
    QPushButton* connect = parameters.dialog.addButton("Connect", QDialogButtonBox::ActionRole,
                                                       SIGNAL(clicked()), &receiver, SLOT(toggle()));
    ASSERT_NE(connect, nullptr);
    EXPECT_EQ(parameters.dialog.getButtonBox()->buttonRole(connect), QDialogButtonBox::ActionRole);
    // The dialog has to be visible first, or the later check that it stayed open would mean
    // nothing.
    ASSERT_TRUE(apptest::showAndWait(&parameters.dialog));
    connect->click();
    EXPECT_TRUE(receiver.isChecked());
    // An action button leaves the dialog open, unlike Ok and Cancel.
    EXPECT_TRUE(parameters.dialog.isVisible());
    EXPECT_EQ(parameters.dialog.oks + parameters.dialog.cancels + parameters.dialog.closes, 0);
}
