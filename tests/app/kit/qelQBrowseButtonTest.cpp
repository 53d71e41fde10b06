/*
 * Checks that a browse button copies the path accepted in its file dialog into its line edit and
 * leaves the edit alone when the dialog is rejected. The click blocks while the modal dialog is
 * open, so the handler that answers it is installed first, and its returned flag proves it ran.
 */
#include "qelQBrowseButton.h"

#include "AppTestSupport.h"
#include "support/TestData.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace QVD;

TEST(qelQBrowseButtonTest, anAcceptedChoiceFillsTheEditAndARejectedOneChangesNothing)
{
    const QString folder = QString::fromStdString(qeltest::makeTempDir());
    const QString path = folder + "/scan.ply";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    qelQBrowseButton button;
    EXPECT_EQ(button.objectName(), "qelQBrowseButton");
    // The second handler searches for an inner line edit that Qt's own dialog has and a native one
    // lacks.
    button.fileDialog->setOption(QFileDialog::DontUseNativeDialog);
    button.fileDialog->setDirectory(folder);
    button.lineEdit->setText("before");

    auto rejected = apptest::onModal([&](QWidget* modal) {
        ASSERT_EQ(modal, button.fileDialog);
        button.fileDialog->reject();
    });
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(*rejected);
    EXPECT_EQ(button.lineEdit->text(), "before");

    auto accepted = apptest::onModal([&](QWidget*) {
        // Typed as a user types it into the dialog's file name field.
        auto* name = button.fileDialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        QTest::keyClicks(name, "scan.ply");
        // QFileDialog declares accept() protected; the base class gives access to the same virtual
        // method.
        static_cast<QDialog*>(button.fileDialog)->accept();
    });
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(*accepted);
    EXPECT_EQ(button.lineEdit->text(), path);
}
