/*
 * Builds a dialog's form row by row and keeps its values in the application settings. addGroupBox
 * puts a box into the main layout and returns its grid, which the caller hands to the row
 * builders; these create the widget, connect its change signal to a callback and place it at the
 * shared rowCounter. The text given to a row also becomes the widget's object name, and that name
 * is the key under which readSettings and writeSettings later find its value by walking the group
 * boxes.
 */
#include "qelQInputDialog.h"

#include "qelQBrowseButton.h"
#include "qelQColorButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTextEdit>

namespace QVD {

qelQInputDialog::qelQInputDialog(const QString& title, int spacing, int margin, QWidget* parent)
    : qelQDialog(title, spacing, margin, parent)
{}

// The name goes to both the box and its grid, while the visible title is optional. Each box takes
// a new row of the main layout, below what is there.
QGridLayout* qelQInputDialog::addGroupBox(const QString& name, int spacing, int margin, const QString& title)
{
    auto* box = new QGroupBox(this);
    box->setObjectName(name);
    if (!title.isEmpty())
        box->setTitle(title);
    auto* grid = new QGridLayout(box);
    grid->setObjectName(name);
    grid->setSpacing(spacing);
    grid->setContentsMargins(margin, margin, margin, margin);
    mainLayout->addWidget(box, nextMainRow(), 0);
    return grid;
}

QSpinBox* qelQInputDialog::addSpinBox(QGridLayout* layout, const QString& label, int value, int minimum,
                                      int maximum, int step)
{
    QLabel* rowLabel = createRowLabel(label);
    auto* spinBox = new QSpinBox(this);
    spinBox->setObjectName(label);
    // The range comes before the value, because setValue clamps to the current range: with the
    // default maximum of 99, a start value of 500 would end up as 99.
    spinBox->setMinimum(minimum);
    spinBox->setMaximum(maximum);
    spinBox->setSingleStep(step);
    spinBox->setValue(value);
    // Connected after the start value is set, so building the row does not call spinBox_cb.
    connect(spinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &qelQInputDialog::spinBox_cb);
    place(layout, rowLabel, 0);
    place(layout, spinBox, 1);
    nextRow(layout);
    return spinBox;
}

QDoubleSpinBox* qelQInputDialog::addDoubleSpinBox(QGridLayout* layout, const QString& label, double value,
                                                  double minimum, double maximum, int decimals, double step)
{
    QLabel* rowLabel = createRowLabel(label);
    auto* spinBox = new QDoubleSpinBox(this);
    spinBox->setObjectName(label);
    spinBox->setMinimum(minimum);
    spinBox->setMaximum(maximum);
    // Set before the value, which is rounded to the current number of decimals: with the default
    // of two, 0.004 would become 0.
    spinBox->setDecimals(decimals);
    spinBox->setSingleStep(step);
    spinBox->setValue(value);
    connect(spinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &qelQInputDialog::doubleSpinBox_cb);
    place(layout, rowLabel, 0);
    place(layout, spinBox, 1);
    nextRow(layout);
    return spinBox;
}

// The box carries its own text, so the row has no separate label and starts in column 0.
QCheckBox* qelQInputDialog::addCheckBox(QGridLayout* layout, const QString& label, bool checked)
{
    auto* checkBox = new QCheckBox(label, this);
    checkBox->setObjectName(label);
    checkBox->setCheckable(true);
    checkBox->setChecked(checked);
    connect(checkBox, &QCheckBox::toggled, this, &qelQInputDialog::checkBox_cb);
    place(layout, checkBox, 0);
    nextRow(layout);
    return checkBox;
}

QComboBox* qelQInputDialog::addComboBox(QGridLayout* layout, const QString& label, const QStringList& items)
{
    // Without a label the combo box moves to column 0. Its object name is then empty too, so
    // walkRows passes it by and its choice is not kept in the settings.
    int column = 0;
    if (!label.isEmpty()) {
        place(layout, createRowLabel(label), 0);
        column = 1;
    }
    auto* comboBox = new QComboBox(this);
    comboBox->setObjectName(label);
    comboBox->addItems(items);
    // Connected after the items are added: the first item added becomes current, and that would
    // already call comboBox_cb.
    connect(comboBox, &QComboBox::currentTextChanged, this, &qelQInputDialog::comboBox_cb);
    place(layout, comboBox, column);
    nextRow(layout);
    return comboBox;
}

QPushButton* qelQInputDialog::addPushButtonRow(QGridLayout* layout, const QString& text)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(text);
    connect(button, &QPushButton::clicked, this, &qelQInputDialog::pushButton_cb);
    place(layout, button, 0);
    nextRow(layout);
    return button;
}

// The label takes column 0 and the browse widgets start in column 1; the label text, not the
// button text, is the key of the row.
qelQBrowseButton* qelQInputDialog::addBrowseRow(QGridLayout* layout, const QString& label,
                                                const QString& buttonText, bool showEdit,
                                                const QString& caption, const QString& nameFilter)
{
    place(layout, createRowLabel(label), 0);
    return createBrowseRow(layout, label, buttonText, showEdit, caption, nameFilter, 1);
}

// Without a label the button text serves as the key, and the browse widgets start in column 0.
qelQBrowseButton* qelQInputDialog::addOptionalBrowseRow(QGridLayout* layout, const QString& buttonText,
                                                        bool showEdit, const QString& caption,
                                                        const QString& nameFilter)
{
    return createBrowseRow(layout, buttonText, buttonText, showEdit, caption, nameFilter, 0);
}

// Common part of both browse rows. Starting at column 1 with a visible edit, the edit lands in
// column 1 and the button in column 2; with a hidden edit the button shares column 1 with it. The
// edit is placed even when hidden, and it holds the chosen path either way.
qelQBrowseButton* qelQInputDialog::createBrowseRow(QGridLayout* layout, const QString& key,
                                                   const QString& buttonText, bool showEdit,
                                                   const QString& caption, const QString& nameFilter,
                                                   int firstColumn)
{
    auto* button = new qelQBrowseButton(this);
    button->setText(buttonText);
    button->setObjectName(key);
    button->fileDialog->setObjectName(key);
    button->fileDialog->setWindowTitle(caption);
    button->fileDialog->setNameFilter(nameFilter);
    button->lineEdit->setObjectName(key);
    place(layout, button->lineEdit, firstColumn);
    // Visibility is set after placing, because showing a widget that has no parent would open it
    // as a window of its own.
    button->lineEdit->setVisible(showEdit);
    place(layout, button, showEdit ? firstColumn + 1 : firstColumn);
    nextRow(layout);
    return button;
}

// The spacer takes a row of the main layout itself, outside the group boxes. The layout owns it,
// and walkRows skips it because its item holds no widget.
QSpacerItem* qelQInputDialog::addSpacer(int width, int height, bool horizontal)
{
    auto* spacer = horizontal ? new QSpacerItem(width, height, QSizePolicy::Expanding, QSizePolicy::Minimum)
                              : new QSpacerItem(width, height, QSizePolicy::Minimum, QSizePolicy::Expanding);
    mainLayout->addItem(spacer, nextMainRow(), 0);
    return spacer;
}

QPushButton* qelQInputDialog::addOkButton(const QString& text)
{
    return addClosingButton(text, QDialogButtonBox::AcceptRole, &QDialogButtonBox::accepted, &QDialog::accept,
                            &qelQDialog::ok_cb);
}

QPushButton* qelQInputDialog::addCancelButton(const QString& text)
{
    return addClosingButton(text, QDialogButtonBox::RejectRole, &QDialogButtonBox::rejected, &QDialog::reject,
                            &qelQDialog::cancel_cb);
}

// Adds a button that ends the dialog. The box reacts to the click first, as it connected itself
// when the button was added, so accept or reject has already run when the callback is called. The
// callback is a pointer to a virtual method, so a subclass's override is what runs.
QPushButton* qelQInputDialog::addClosingButton(const QString& text, QDialogButtonBox::ButtonRole role,
                                               void (QDialogButtonBox::*boxSignal)(),
                                               void (QDialog::*closeSlot)(), void (qelQDialog::*callback)())
{
    buttonBox->addButton(text, role);
    // The box emits its signal for any button of the role; the unique connection keeps a second OK
    // or Cancel button from closing the dialog twice per click.
    connect(buttonBox, boxSignal, this, closeSlot, Qt::UniqueConnection);
    for (QAbstractButton* button : buttonBox->buttons()) {
        if (button->text() == text) {
            connect(button, &QAbstractButton::clicked, this, callback);
            return qobject_cast<QPushButton*>(button);
        }
    }
    return nullptr;
}

// Takes the signal and slot as strings, as the SIGNAL and SLOT macros make them, so the receiver
// can be any object. The role alone does not close the dialog: that takes the connection made by
// addOkButton or addCancelButton.
QPushButton* qelQInputDialog::addButton(const QString& text, QDialogButtonBox::ButtonRole role,
                                        const char* signal, const QObject* receiver, const char* slot)
{
    QPushButton* button = buttonBox->addButton(text, role);
    connect(button, signal, receiver, slot);
    return button;
}

// The store is chosen by the application's organisation and application names, so both must be set
// before this runs, and to the same values as when writing.
void qelQInputDialog::readSettings()
{
    QSettings settings(QApplication::organizationName(), QApplication::applicationName());
    readSettings(settings);
}

void qelQInputDialog::writeSettings()
{
    QSettings settings(QApplication::organizationName(), QApplication::applicationName());
    writeSettings(settings);
}

// Visits the named widgets that sit directly in the grid of a group box in the main layout;
// widgets nested deeper are not reached. Row labels are visited too, under the same name as their
// widget, but match no type in the two callers. The key does not include the group box, so two
// rows with the same label in different boxes share one stored value.
template <typename Visit>
void qelQInputDialog::walkRows(Visit visit)
{
    for (int i = 0; i < mainLayout->count(); ++i) {
        auto* box = qobject_cast<QGroupBox*>(mainLayout->itemAt(i)->widget());
        if (!box)
            continue;
        auto* grid = qobject_cast<QGridLayout*>(box->layout());
        if (!grid)
            continue;
        for (int j = 0; j < grid->count(); ++j) {
            QWidget* widget = grid->itemAt(j)->widget();
            // A widget without a name has no key to be kept under.
            if (widget && !widget->objectName().isEmpty())
                visit(widget, widget->objectName());
        }
    }
}

namespace {

// The colour and browse buttons are push buttons as well, but keep a colour or a path under their
// key, so the pressed state must not be read or written for them.
bool isPlainPushButton(QWidget* widget)
{
    return qobject_cast<QPushButton*>(widget) && !qobject_cast<qelQColorButton*>(widget) &&
           !qobject_cast<qelQBrowseButton*>(widget);
}

}  // namespace

// The widget's present value is the default of each lookup, so a missing key leaves it as it was.
// Setting a different value emits the widget's change signal, so the connected callbacks run
// during loading.
void qelQInputDialog::readSettings(QSettings& settings)
{
    // The group is the dialog's object name, which the base constructor sets to the title. A
    // changed title or row label therefore no longer finds the values stored before.
    settings.beginGroup(objectName());
    walkRows([&settings](QWidget* widget, const QString& key) {
        if (auto* w = qobject_cast<QDoubleSpinBox*>(widget))
            w->setValue(settings.value(key, w->value()).toDouble());
        if (auto* w = qobject_cast<QSpinBox*>(widget))
            w->setValue(settings.value(key, w->value()).toInt());
        if (auto* w = qobject_cast<QCheckBox*>(widget))
            w->setChecked(settings.value(key, w->isChecked()).toBool());
        if (auto* w = qobject_cast<QRadioButton*>(widget))
            w->setDown(settings.value(key, w->isDown()).toBool());
        // The index is stored, not the text, so reordering the items gives a stored choice another
        // meaning.
        if (auto* w = qobject_cast<QComboBox*>(widget))
            w->setCurrentIndex(settings.value(key, w->currentIndex()).toInt());
        if (isPlainPushButton(widget)) {
            auto* w = static_cast<QPushButton*>(widget);
            w->setDown(settings.value(key, w->isDown()).toBool());
        }
        if (auto* w = qobject_cast<qelQBrowseButton*>(widget))
            w->lineEdit->setText(settings.value(key, w->lineEdit->text()).toString());
        // The colour is kept as one unsigned number including alpha: opaque red is 0xFFFF0000, or
        // 4294901760, which does not fit a signed int. setColor does not emit changed.
        if (auto* w = qobject_cast<qelQColorButton*>(widget))
            w->setColor(QColor::fromRgba(settings.value(key, w->color().rgba()).toUInt()));
        // The edit of a browse row arrives here under the same key as its button, and both carry
        // the same text.
        if (auto* w = qobject_cast<QLineEdit*>(widget))
            w->setText(settings.value(key, w->text()).toString());
        if (auto* w = qobject_cast<QTextEdit*>(widget))
            w->setText(settings.value(key, w->toPlainText()).toString());
    });
    settings.endGroup();
}

// Mirrors readSettings: each type must be stored under the same key and in the same form as it is
// read there.
void qelQInputDialog::writeSettings(QSettings& settings)
{
    settings.beginGroup(objectName());
    walkRows([&settings](QWidget* widget, const QString& key) {
        if (auto* w = qobject_cast<QDoubleSpinBox*>(widget))
            settings.setValue(key, w->value());
        if (auto* w = qobject_cast<QSpinBox*>(widget))
            settings.setValue(key, w->value());
        if (auto* w = qobject_cast<QCheckBox*>(widget))
            settings.setValue(key, w->isChecked());
        if (auto* w = qobject_cast<QRadioButton*>(widget))
            settings.setValue(key, w->isDown());
        if (auto* w = qobject_cast<QComboBox*>(widget))
            settings.setValue(key, w->currentIndex());
        if (isPlainPushButton(widget))
            settings.setValue(key, static_cast<QPushButton*>(widget)->isDown());
        if (auto* w = qobject_cast<qelQBrowseButton*>(widget))
            settings.setValue(key, w->lineEdit->text());
        if (auto* w = qobject_cast<qelQColorButton*>(widget))
            settings.setValue(key, w->color().rgba());
        if (auto* w = qobject_cast<QLineEdit*>(widget))
            settings.setValue(key, w->text());
        // Stored as plain text, so formatting in the edit is not kept.
        if (auto* w = qobject_cast<QTextEdit*>(widget))
            settings.setValue(key, w->toPlainText());
    });
    settings.endGroup();
}

// Looks at the layout's own items in the order they were added and returns the first match, or
// null. It does not descend into group boxes, so a row is searched for in the grid that
// addGroupBox returned, not in the main layout.
QWidget* qelQInputDialog::findWidget(QLayout* layout, const QString& name)
{
    if (!layout)
        return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* widget = layout->itemAt(i)->widget();
        if (widget && widget->objectName() == name)
            return widget;
    }
    return nullptr;
}

QLabel* qelQInputDialog::createRowLabel(const QString& text)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(text);
    label->setWordWrap(true);
    // Fixing weight and slant on the label keeps a bold or italic font of its parent from carrying
    // over.
    QFont labelFont;
    labelFont.setWeight(QFont::Normal);
    labelFont.setItalic(false);
    label->setFont(labelFont);
    return label;
}

// With a null layout the widget is still created as a child of the dialog, but it is not placed,
// and nextRow uses up no row for it.
void qelQInputDialog::place(QGridLayout* layout, QWidget* widget, int column)
{
    if (layout)
        layout->addWidget(widget, rowCounter, column);
}

// The counter runs on across the group boxes: after two rows in one box, the first row of the next
// box is grid row 2. Since it only grows, calls for different boxes can be mixed without two rows
// meeting in one cell.
void qelQInputDialog::nextRow(QGridLayout* layout)
{
    if (layout)
        ++rowCounter;
}

// An empty grid layout already reports one row, so the first item needs its own case to land in
// row 0; after it rowCount is 1 and the next item goes to row 1.
int qelQInputDialog::nextMainRow() const
{
    return mainLayout->count() == 0 ? 0 : mainLayout->rowCount();
}

// These callbacks do nothing by themselves. The row builders above connect those for spin boxes,
// check boxes, combo boxes and push buttons; the others run only when something else connects or
// calls them.
void qelQInputDialog::doubleSpinBox_cb(double) {}
void qelQInputDialog::slider_cb(double) {}
void qelQInputDialog::spinBox_cb(int) {}
void qelQInputDialog::checkBox_cb(bool) {}
void qelQInputDialog::radioButton_cb(bool) {}
void qelQInputDialog::comboBox_cb(const QString&) {}
void qelQInputDialog::pushButton_cb(bool) {}
void qelQInputDialog::colorButton_cb() {}
void qelQInputDialog::lineEdit_cb(const QString&) {}
void qelQInputDialog::textEdit_cb() {}
void qelQInputDialog::textBrowser_cb(const QUrl&) {}
// This and the four below replace the base class's versions, which log each call, with empty ones.
void qelQInputDialog::ok_cb() {}
void qelQInputDialog::cancel_cb() {}
void qelQInputDialog::apply_cb(bool) {}
void qelQInputDialog::reset_cb(bool) {}
void qelQInputDialog::close_cb() {}

}  // namespace QVD
