/*
 * Builds the whole window in the constructor and keeps pointers to the labels with changeable
 * content in a private Form. The setters write a text or a picture straight into these labels, so
 * once the dialog exists they can be called in any order and repeatedly. Captions, notice and
 * window title pass through translation in the context "qelAboutDialog", while the values given to
 * the setters are shown as they come.
 */
#include "qelAboutDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace QVD {

// Holds borrowed pointers: the labels are children of the dialog, which deletes them, so freeing
// the Form frees no widget.
struct qelAboutDialog::Form
{
    QLabel* imageLabel;
    QLabel* applicationTitle;
    QLabel* version;
    QLabel* releaseDate;
    QLabel* rightsHolder;
    QLabel* website;
};

namespace {

// A point size of 0 keeps the font the label starts with, since QFont accepts only sizes above
// zero.
QLabel* newLabel(QWidget* parent, const char* name, int pointSize)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    if (pointSize > 0) {
        QFont font = label->font();
        font.setPointSize(pointSize);
        label->setFont(font);
    }
    return label;
}

QString translate(const char* text)
{
    return QCoreApplication::translate("qelAboutDialog", text);
}

}  // namespace

// The Form's pointers start without a value; the constructor assigns each of them before a setter
// can run.
qelAboutDialog::qelAboutDialog(QWidget* parent) : QDialog(parent), form(new Form)
{
    if (objectName().isEmpty())
        setObjectName("qelAboutDialog");
    resize(483, 421);
    setStyleSheet(QString());

    auto* outerGrid = new QGridLayout(this);
    outerGrid->setObjectName("gridLayout_2");
    auto* column = new QVBoxLayout;
    column->setObjectName("verticalLayout");

    auto* imageRow = new QHBoxLayout;
    imageRow->setObjectName("horizontalLayout");
    imageRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    form->imageLabel = newLabel(this, "imageLabel", 0);
    form->imageLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The label takes the picture's own size up to this limit, and scaled contents stretch the
    // picture to the label without keeping its proportions: one of 462 by 100 is squeezed to 231
    // by 100.
    form->imageLabel->setMaximumSize(231, 100);
    form->imageLabel->setScaledContents(true);
    form->imageLabel->setAlignment(Qt::AlignCenter);
    imageRow->addWidget(form->imageLabel);
    imageRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addLayout(imageRow);

    form->applicationTitle = newLabel(this, "applicationTitle", 0);
    QFont titleFont("MS Shell Dlg 2", 9);
    titleFont.setBold(true);
    titleFont.setWeight(75);
    form->applicationTitle->setFont(titleFont);
    form->applicationTitle->setAlignment(Qt::AlignCenter);
    form->applicationTitle->setOpenExternalLinks(false);
    column->addWidget(form->applicationTitle);
    column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* table = new QGridLayout;
    table->setObjectName("gridLayout");
    // The value is a pointer to a label pointer, so that the loop below can create the label and
    // store it directly in the Form.
    struct Row
    {
        const char* captionName;
        const char* caption;
        int captionSize;
        const char* valueName;
        QLabel** value;
    };
    // Its text is fixed, so no setter needs it and it stays a local instead of a Form member.
    QLabel* rightsWords = nullptr;
    const Row rows[] = {
        {"label_14", "Version:", 0, "version", &form->version},
        {"label_2", "Release date:", 9, "releaseDate", &form->releaseDate},
        {"label_4", QEL_RIGHTS_CAPTION, 9, "rightsHolder", &form->rightsHolder},
        {"label_9", "", 0, "label_10", &rightsWords},
        {"label_12", "Website:", 9, "website", &form->website},
    };
    // The bound is the number of entries in rows and has to change with them.
    for (int row = 0; row < 5; ++row) {
        QLabel* caption = newLabel(this, rows[row].captionName, rows[row].captionSize);
        caption->setText(translate(rows[row].caption));
        table->addWidget(caption, row, 0);
        // The version value keeps the default font, every other value is 9 points.
        *rows[row].value = newLabel(this, rows[row].valueName, row == 0 ? 0 : 9);
        table->addWidget(*rows[row].value, row, 1);
    }
    rightsWords->setText(translate(QEL_RIGHTS_RESERVED));
    form->website->setOpenExternalLinks(true);
    // This replaces the label's default flags, so the link flags must be listed beside text
    // selection or the link could not be clicked.
    form->website->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                           Qt::LinksAccessibleByKeyboard);
    column->addLayout(table);
    column->addItem(new QSpacerItem(20, 4, QSizePolicy::Minimum, QSizePolicy::Expanding));

    QLabel* notice = newLabel(this, "label_13", 8);
    QFont noticeFont = notice->font();
    noticeFont.setItalic(false);
    notice->setFont(noticeFont);
    notice->setWordWrap(true);
    notice->setTextFormat(Qt::RichText);
    notice->setText(translate(QEL_LEGAL_NOTICE));
    column->addWidget(notice);

    outerGrid->addLayout(column, 0, 0, 1, 2);
    // The text column spans both grid columns; below it, this expanding spacer takes the free
    // width and keeps the button box at the right.
    outerGrid->addItem(new QSpacerItem(227, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    auto* buttonBox = new QDialogButtonBox(Qt::Horizontal, this);
    buttonBox->setObjectName("buttonBox");
    buttonBox->setStandardButtons(QDialogButtonBox::Ok);
    outerGrid->addWidget(buttonBox, 1, 1);

    setWindowTitle(translate("Dialog"));
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Looks for slots named on_object_signal among the children that exist and have names by now,
    // hence its place at the end.
    QMetaObject::connectSlotsByName(this);
}

// Defaulted here because unique_ptr needs the complete Form to delete it, and the header only
// declares that type.
qelAboutDialog::~qelAboutDialog() = default;

void qelAboutDialog::setImage(const QPixmap& image)
{
    form->imageLabel->setPixmap(image);
}

void qelAboutDialog::setApplicationTitle(const QString& title)
{
    form->applicationTitle->setText(title);
}

void qelAboutDialog::setVersion(const QString& version)
{
    form->version->setText(version);
}

void qelAboutDialog::setReleaseDate(const QString& date)
{
    form->releaseDate->setText(date);
}

void qelAboutDialog::setRightsHolder(const QString& holder)
{
    form->rightsHolder->setText(holder);
}

void qelAboutDialog::setWebsite(const QString& website)
{
    form->website->setText(website);
}

}  // namespace QVD
