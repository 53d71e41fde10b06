#pragma once
#include "qelQDialog.h"

#include <QDialogButtonBox>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QLayout;
class QPushButton;
class QSettings;
class QSpacerItem;
class QSpinBox;
class QUrl;

namespace QVD {

class qelQBrowseButton;

// The form builder: named group boxes stacked in the main layout, filled with labelled input
// rows. Each row widget is named after its label, and that name is its settings key: the rows
// of all group boxes persist in the settings group named after the dialog's object name.
// Builders return the input widget, from which the caller reads the value after the dialog
// was accepted. A null layout creates the widgets without placing them.
class qelQInputDialog : public qelQDialog
{
    Q_OBJECT

public:
    qelQInputDialog(const QString& title, int spacing, int margin, QWidget* parent = nullptr);

    // A group box named `name` (its grid layout too) below the previous entries; the title is
    // set when not empty. Returns the box's grid layout for the row builders.
    QGridLayout* addGroupBox(const QString& name, int spacing, int margin, const QString& title);
    QSpinBox* addSpinBox(QGridLayout* layout, const QString& label, int value, int minimum, int maximum,
                         int step);
    QDoubleSpinBox* addDoubleSpinBox(QGridLayout* layout, const QString& label, double value, double minimum,
                                     double maximum, int decimals, double step);
    // The check box carries the label as its own text.
    QCheckBox* addCheckBox(QGridLayout* layout, const QString& label, bool checked);
    // An empty label puts the combo box in column 0 without a label.
    QComboBox* addComboBox(QGridLayout* layout, const QString& label, const QStringList& items);
    QPushButton* addPushButtonRow(QGridLayout* layout, const QString& text);
    // Label, path edit and browse button, all keyed by the label; with showEdit false the edit
    // is hidden and the button takes its column, and the path is still kept.
    qelQBrowseButton* addBrowseRow(QGridLayout* layout, const QString& label, const QString& buttonText,
                                   bool showEdit, const QString& caption, const QString& nameFilter);
    // A browse row without label, keyed by the button text.
    qelQBrowseButton* addOptionalBrowseRow(QGridLayout* layout, const QString& buttonText, bool showEdit,
                                           const QString& caption, const QString& nameFilter);
    // A spacer below the previous entries of the main layout.
    QSpacerItem* addSpacer(int width, int height, bool horizontal);

    // Button-box buttons. The first button whose text is `text` is connected to ok_cb or
    // cancel_cb and returned (null when none carries it); the box's accepted and rejected
    // signals close the dialog.
    QPushButton* addOkButton(const QString& text);
    QPushButton* addCancelButton(const QString& text);
    QPushButton* addButton(const QString& text, QDialogButtonBox::ButtonRole role, const char* signal,
                           const QObject* receiver, const char* slot);

    // The rows, in the application's settings store or in one the caller holds (then the
    // group is opened below the store's current group).
    void readSettings();
    void writeSettings();
    void readSettings(QSettings& settings);
    void writeSettings(QSettings& settings);

    // The widget of the first widget item of the layout named `name`, or null.
    static QWidget* findWidget(QLayout* layout, const QString& name);

public Q_SLOTS:
    virtual void doubleSpinBox_cb(double value);
    virtual void slider_cb(double value);
    virtual void spinBox_cb(int value);
    virtual void checkBox_cb(bool checked);
    virtual void radioButton_cb(bool checked);
    virtual void comboBox_cb(const QString& text);
    virtual void pushButton_cb(bool checked);
    virtual void colorButton_cb();
    virtual void lineEdit_cb(const QString& text);
    virtual void textEdit_cb();
    virtual void textBrowser_cb(const QUrl& link);

    void ok_cb() override;
    void cancel_cb() override;
    void apply_cb(bool checked) override;
    void reset_cb(bool checked) override;
    void close_cb() override;

private:
    QPushButton* addClosingButton(const QString& text, QDialogButtonBox::ButtonRole role,
                                  void (QDialogButtonBox::*boxSignal)(), void (QDialog::*closeSlot)(),
                                  void (qelQDialog::*callback)());
    QLabel* createRowLabel(const QString& text);
    // Places the widget at (row counter, column) when there is a layout.
    void place(QGridLayout* layout, QWidget* widget, int column);
    qelQBrowseButton* createBrowseRow(QGridLayout* layout, const QString& key, const QString& buttonText,
                                      bool showEdit, const QString& caption, const QString& nameFilter,
                                      int firstColumn);
    void nextRow(QGridLayout* layout);
    int nextMainRow() const;
    template <typename Visit>
    void walkRows(Visit visit);
};

}  // namespace QVD
