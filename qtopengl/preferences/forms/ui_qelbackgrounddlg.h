/*
 * Builds the controls of the background form on a dialog supplied by the caller and keeps plain
 * pointers to them. setupUi creates the widgets, lays them out in four rows and then calls
 * retranslateUi for the texts. Qt's parent and layout ownership deletes the controls, so this
 * class frees nothing. The dialog code reaches the controls through the public pointers and
 * connects their signals itself.
 */
#pragma once
// The form of the scene background dialog: a "Colorize" group with the layout type and two
// colours, an "Image" group with the file, its browse button and the stretch switch, and a
// button box holding Reset.
#include "qelQColorButton.h"
#include "qelQInputDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QSpacerItem>

namespace QVD {

class Ui_qelBackgroundDlg
{
public:
    // None of these pointers has a value before setupUi has run, so nothing here may be read
    // earlier.
    QGridLayout* gridLayout_3;
    QGroupBox* groupBox;
    QGridLayout* gridLayout;
    QLabel* label_8;
    QComboBox* comboBox;
    QLabel* label_7;
    qelQColorButton* topclr;
    QLabel* label_9;
    qelQColorButton* bottomclr;
    QGroupBox* groupBox_2;
    QGridLayout* gridLayout_2;
    QLineEdit* lineEdit;
    QPushButton* browse;
    QCheckBox* checkBox;
    QSpacerItem* verticalSpacer;
    QDialogButtonBox* buttonBox;

    void setupUi(qelQInputDialog* dialog)
    {
        // A name the dialog already has is kept.
        if (dialog->objectName().isEmpty())
            dialog->setObjectName("qelQtBackgroundDlg");
        dialog->resize(300, 249);
        // The widget that carries this layout becomes the parent of both groups and of the button
        // box.
        gridLayout_3 = dialog->addGroupBox("widgets_layout", 10, 10, QString());
        gridLayout_3->setObjectName("gridLayout_3");
        QWidget* top = gridLayout_3->parentWidget();

        groupBox = new QGroupBox(top);
        groupBox->setObjectName("groupBox");
        gridLayout = new QGridLayout(groupBox);
        gridLayout->setObjectName("gridLayout");
        label_8 = new QLabel(groupBox);
        label_8->setObjectName("label_8");
        gridLayout->addWidget(label_8, 0, 0);
        comboBox = new QComboBox(groupBox);
        comboBox->setObjectName("comboBox");
        // The position of an entry matters as well as its text: the dialog stores the index, with
        // "radial" at 4 and "image" at 5, and compares the text to choose a layout. The entries
        // are therefore left untranslated, and a new one belongs at the end.
        comboBox->addItems({"none", "centered", "horizontal", "vertical", "radial", "image"});
        gridLayout->addWidget(comboBox, 0, 1);
        label_7 = new QLabel(groupBox);
        label_7->setObjectName("label_7");
        gridLayout->addWidget(label_7, 1, 0);
        topclr = new qelQColorButton(groupBox);
        topclr->setObjectName("topclr");
        gridLayout->addWidget(topclr, 1, 1);
        label_9 = new QLabel(groupBox);
        label_9->setObjectName("label_9");
        gridLayout->addWidget(label_9, 2, 0);
        bottomclr = new qelQColorButton(groupBox);
        bottomclr->setObjectName("bottomclr");
        gridLayout->addWidget(bottomclr, 2, 1);

        groupBox_2 = new QGroupBox(top);
        groupBox_2->setObjectName("groupBox_2");
        gridLayout_2 = new QGridLayout(groupBox_2);
        gridLayout_2->setObjectName("gridLayout_2");
        lineEdit = new QLineEdit(groupBox_2);
        lineEdit->setObjectName("lineEdit");
        gridLayout_2->addWidget(lineEdit, 0, 0);
        browse = new QPushButton(groupBox_2);
        browse->setObjectName("browse");
        gridLayout_2->addWidget(browse, 0, 1);
        checkBox = new QCheckBox(groupBox_2);
        checkBox->setObjectName("checkBox");
        // Set before the dialog connects to toggled, so this default does not reach its handler.
        checkBox->setChecked(true);
        gridLayout_2->addWidget(checkBox, 1, 0);

        gridLayout_3->addWidget(groupBox, 0, 0);
        gridLayout_3->addWidget(groupBox_2, 1, 0);
        // Takes up spare height in row 2, which keeps the groups at the top and the buttons at the
        // bottom.
        verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        gridLayout_3->addItem(verticalSpacer, 2, 0);
        buttonBox = new QDialogButtonBox(top);
        buttonBox->setObjectName("buttonBox");
        buttonBox->setOrientation(Qt::Horizontal);
        // Reset has neither the accept nor the reject role, so pressing it leaves the dialog open;
        // the dialog connects to the button's own click.
        buttonBox->setStandardButtons(QDialogButtonBox::Reset);
        buttonBox->setCenterButtons(false);
        buttonBox->setToolTip(QString());
        gridLayout_3->addWidget(buttonBox, 3, 0);

        // Comes after the last widget is made, because it writes through nearly all the pointers.
        retranslateUi(dialog);
        QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        // Finds slots by the pattern on_name_signal, so the object names have to be set by now.
        QMetaObject::connectSlotsByName(dialog);
    }

    // Sets texts only and leaves values and selection alone, so it can run again after a language
    // change. It also sets the window title, so a dialog with a title of its own must set it after
    // this call.
    void retranslateUi(QDialog* dialog)
    {
        // The context string is part of the translation key and has to match the one in the
        // translation files.
        const auto tr = [](const char* text) {
            return QCoreApplication::translate("qelBackgroundDlg", text);
        };
        dialog->setWindowTitle(tr("Dialog"));
        groupBox->setTitle(tr("Colorize"));
        label_8->setText(tr("Type:"));
        comboBox->setToolTip(tr("Select the background type."));
        label_7->setText(tr("Color-1:"));
        topclr->setToolTip(tr("Select background top/outer color."));
        topclr->setText(QString());
        label_9->setText(tr("Color-2:"));
        bottomclr->setToolTip(tr("Select background bottom/inner color."));
        bottomclr->setText(QString());
        groupBox_2->setTitle(tr("Image"));
        browse->setToolTip(tr("Select an image for background display."));
        browse->setText(tr("Browse"));
        checkBox->setToolTip(tr("If it is checked, background image will be stretched to screen."));
        checkBox->setText(tr("Stretch"));
    }
};

}  // namespace QVD
