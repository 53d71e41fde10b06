/*
 * Checks a button that holds a colour and lets the user change it in a dialog. The modal dialog
 * changes the colour on acceptance only, while the live one applies each colour at once and takes
 * it back on cancel. The changed signal is counted throughout, since setting a colour from code
 * must not emit it. The last test reads the painted swatch from a grabbed image.
 */
#include "qelQColorButton.h"

#include "AppTestSupport.h"

#include <QColorDialog>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace QVD;

TEST(qelQColorButtonTest, setColorIsSilentAndTheModalDialogReportsAChosenColourOnly)
{
    qelQColorButton button;
    EXPECT_EQ(button.objectName(), "qelQColorButton");
    QSignalSpy changed(&button, &qelQColorButton::changed);
    button.setColor(QColor(1, 2, 3));
    EXPECT_EQ(button.color(), QColor(1, 2, 3));
    EXPECT_EQ(changed.count(), 0);

    // Must be in place before the click, which does not return until the modal dialog is closed.
    auto cancelled = apptest::onModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(*cancelled);
    EXPECT_EQ(button.color(), QColor(1, 2, 3));
    EXPECT_EQ(changed.count(), 0);

    auto chosen = apptest::onModal([](QWidget* modal) {
        auto* dialog = qobject_cast<QColorDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // The dialog has to open on the button's present colour, not on a default.
        EXPECT_EQ(dialog->currentColor(), QColor(1, 2, 3));
        dialog->setCurrentColor(QColor(200, 10, 20));
        dialog->accept();
    });
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(*chosen);
    EXPECT_EQ(button.color(), QColor(200, 10, 20));
    EXPECT_EQ(changed.count(), 1);
}

TEST(qelQColorButtonTest, aButtonThatMayNotChangeItsColourOpensNoDialog)
{
    qelQColorButton button;
    button.setAllowChangeColor(false);
    // A live dialog does not block the click, so one opened by mistake would be found as a child
    // below instead of holding up the test.
    button.setModalDialog(false);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(button.findChild<QColorDialog*>(), nullptr);
}

TEST(qelQColorButtonTest, theLiveDialogAppliesEveryColourAndCancelRestoresTheFirst)
{
    qelQColorButton button;
    button.setColor(QColor(10, 20, 30));
    button.setModalDialog(false);
    QSignalSpy changed(&button, &qelQColorButton::changed);

    QTest::mouseClick(&button, Qt::LeftButton);
    auto* dialog = button.findChild<QColorDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_TRUE(dialog->testOption(QColorDialog::ShowAlphaChannel));

    dialog->setCurrentColor(QColor(100, 0, 0));
    EXPECT_EQ(button.color(), QColor(100, 0, 0));
    EXPECT_EQ(changed.count(), 1);
    // The dialog reports a new alpha as a change of its own.
    dialog->setCurrentColor(QColor(0, 100, 0, 128));
    EXPECT_EQ(button.color(), QColor(0, 100, 0, 128));
    // Changing colour and alpha together may emit more than one signal, so the exact count is left
    // open and the cancel is measured against it.
    const int changesBeforeCancel = changed.count();
    EXPECT_GE(changesBeforeCancel, 2);

    // A second click shows the same dialog again.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(button.findChildren<QColorDialog*>().size(), 1);
    EXPECT_EQ(button.findChild<QColorDialog*>(), dialog);

    // Cancel returns to the colour from before the first click, (10, 20, 30). The second click
    // must therefore not overwrite the remembered colour with (0, 100, 0, 128). Going back counts
    // as one more change.
    dialog->reject();
    EXPECT_EQ(button.color(), QColor(10, 20, 30));
    EXPECT_EQ(changed.count(), changesBeforeCancel + 1);
}

TEST(qelQColorButtonTest, theSwatchOutlineFollowsTheFrameSwitchAndTheButtonState)
{
    const QColor swatch(250, 220, 0);
    // Each palette group gets its own text colour, so the corner pixel reveals which group the
    // outline was drawn with.
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::ButtonText, QColor(255, 0, 0));
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(0, 255, 0));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0, 0, 255));

    struct Case
    {
        bool drawFrame;
        bool enabled;
        QColor corner;  // the swatch's top-left pixel
    };
    // The button is never shown, so its window is not active and an enabled one uses the Inactive
    // green, not the Active red. Without a frame the corner has the swatch colour in either state.
    for (const Case& c : {Case{true, true, QColor(0, 255, 0)}, Case{false, true, swatch},
                          Case{true, false, QColor(0, 0, 255)}, Case{false, false, swatch}}) {
        SCOPED_TRACE(testing::Message() << "frame " << c.drawFrame << " enabled " << c.enabled);
        qelQColorButton button;
        button.setPalette(palette);
        button.resize(80, 30);
        button.setColor(swatch);
        button.setDrawFrame(c.drawFrame);
        button.setEnabled(c.enabled);
        const QImage image = button.grab().toImage();
        EXPECT_EQ(image.pixelColor(5, 5), c.corner);
        EXPECT_EQ(image.pixelColor(40, 15), swatch);
    }
}
