/*
 * Runs a settings dialog whose pages are registered by title and group first and built afterwards.
 * addPage fills the registry, and createPages turns each group into a list row and a tab widget at
 * the same index of the page stack. That shared index lets a change of row select the right tabs.
 * Apply and OK walk the registry again, find the pages by window title and write the forms among
 * them. Before the first show the dialog compares itself with the screen and, if it is too large,
 * moves the page stack into a scroll area.
 */
#include "qelQPreferencesDialog.h"

#include "qelQInputDialog.h"

#include <QDebug>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>

#include <algorithm>

namespace QVD {

// The grid installs itself as the dialog's layout, while the row layout has no parent until
// addLayout hands it over.
qelQPreferencesDialog::qelQPreferencesDialog(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), buttonBox(new QDialogButtonBox(this)), gridLayout(new QGridLayout(this)),
      rowLayout(new QHBoxLayout), groupList(new QListWidget(this)), pageStack(new QStackedWidget(this))
{
    setObjectName("qelQPreferencesDialog");
    setWindowTitle(tr("Preferences"));
    resize(570, 454);
    setSizeGripEnabled(true);

    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(9, 9, 9, 9);
    gridLayout->setObjectName("gridLayout");
    rowLayout->setSpacing(6);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setObjectName("hboxLayout");

    groupList->setObjectName("listBox");
    groupList->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    groupList->setMinimumSize(90, 0);
    // Equal minimum and maximum widths fix the column at 90 pixels; 16777215 is Qt's largest
    // widget size, so the height has no limit.
    groupList->setMaximumSize(90, 16777215);
    groupList->setFrameShape(QFrame::StyledPanel);
    groupList->setFrameShadow(QFrame::Sunken);
    groupList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    groupList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    groupList->setIconSize(QSize(40, 40));
    groupList->setSpacing(12);
    groupList->setViewMode(QListView::IconMode);
    rowLayout->addWidget(groupList);

    pageStack->setObjectName("tabWidgetStack");
    rowLayout->addWidget(pageStack);
    gridLayout->addLayout(rowLayout, 0, 0, 1, 1);

    buttonBox->setObjectName("buttonBox");
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
    gridLayout->addWidget(buttonBox, 1, 0);
    QPushButton* applyButton = buttonBox->button(QDialogButtonBox::Apply);
    applyButton->setToolTip(tr("Apply settings."));
    buttonBox->button(QDialogButtonBox::Ok)->setToolTip(tr("Apply settings and close dialog."));
    buttonBox->button(QDialogButtonBox::Cancel)->setToolTip(tr("Reject settings changes and close dialog."));

    connect(applyButton, &QPushButton::clicked, this, &qelQPreferencesDialog::apply_cb);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &qelQPreferencesDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &qelQPreferencesDialog::reject);
    // Connected before any row exists, so the row that createPages selects at its end also
    // switches the page stack.
    connect(groupList, &QListWidget::currentItemChanged, this, &qelQPreferencesDialog::changeGroup);
}

// A linear search keeps the groups in the order of registration, which a sorted map would lose.
// SLS and Camera under "Scanning", then Background under "General", give two entries, the first
// with two titles.
void qelQPreferencesDialog::addPage(const std::string& pageTitle, const std::string& group)
{
    auto entry = std::find_if(registry.begin(), registry.end(),
                              [&group](const auto& registered) { return registered.first == group; });
    if (entry == registry.end())
        registry.push_back({group, {pageTitle}});
    else
        entry->second.push_back(pageTitle);
}

// Call this once, after the last addPage: it goes through the whole registry, so a second call
// would add each group again. createPage is virtual, so a subclass calls this from its own
// constructor or later, not the base constructor.
void qelQPreferencesDialog::createPages(const std::string& iconPrefix, const std::string& iconSuffix,
                                        const QSize& iconSize)
{
    for (const auto& [group, titles] : registry) {
        auto* tabs = new QTabWidget;
        pageStack->addWidget(tabs);

        const QString name = QString::fromStdString(group);
        auto* item = new QListWidgetItem(groupList);
        // The untranslated name stays with the item as its key; showPage compares it and
        // changeEvent translates from it, whatever language the visible text is in.
        item->setData(Qt::UserRole, QByteArray::fromStdString(group));
        item->setText(tr(group.c_str()));
        // With the prefix ":/images/images/" and the suffix "_icon.png", "Scanning" gives
        // ":/images/images/scanning_icon.png". A picture that cannot be loaded leaves the item
        // with its text alone.
        const QString iconPath = QString::fromStdString(iconPrefix) + name.toLower().replace(' ', '_') +
                                 QString::fromStdString(iconSuffix);
        const QPixmap pixmap(iconPath);
        if (!pixmap.isNull())
            item->setIcon(QIcon(pixmap.scaled(iconSize, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
        item->setTextAlignment(Qt::AlignHCenter);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);

        for (const std::string& title : titles) {
            QWidget* page = createPage(QString::fromStdString(title));
            // A title without a page is logged and skipped; the group keeps its row and its tab
            // widget even when they end up empty.
            if (!page) {
                qDebug() << "No preference page" << QString::fromStdString(title);
                continue;
            }
            // The tab widget takes ownership of the page. Its label is the page's window title, so
            // the page must have set that by now.
            tabs->addTab(page, page->windowTitle());
            if (auto* form = qobject_cast<qelQInputDialog*>(page))
                form->readSettings();
        }
    }
    groupList->setCurrentRow(0);
}

void qelQPreferencesDialog::showPage(const QString& group, int tabIndex)
{
    for (int row = 0; row < groupList->count(); ++row) {
        // Compares the stored key, not the visible text, so callers pass the untranslated group
        // name.
        if (groupList->item(row)->data(Qt::UserRole).toByteArray() != group.toUtf8())
            continue;
        groupList->setCurrentRow(row);
        if (auto* tabs = qobject_cast<QTabWidget*>(pageStack->widget(row)))
            tabs->setCurrentIndex(tabIndex);
        return;
    }
}

// The title is compared with the window title as it stands now, not with the registry. apply_cb
// depends on this, so a page takes part in it only while its window title equals the registered
// one.
QWidget* qelQPreferencesDialog::findPage(const QString& pageTitle) const
{
    for (int i = 0; i < pageStack->count(); ++i) {
        auto* tabs = qobject_cast<QTabWidget*>(pageStack->widget(i));
        for (int tab = 0; tabs && tab < tabs->count(); ++tab) {
            if (tabs->widget(tab)->windowTitle() == pageTitle)
                return tabs->widget(tab);
        }
    }
    return nullptr;
}

// The base class knows no pages, so without an override createPages skips each title.
QWidget* qelQPreferencesDialog::createPage(const QString&)
{
    return nullptr;
}

// Writes the settings while the pages still stand, then closes with the accepted result.
void qelQPreferencesDialog::accept()
{
    apply_cb();
    QDialog::accept();
}

void qelQPreferencesDialog::changeGroup(QListWidgetItem* current, QListWidgetItem* previous)
{
    // Qt passes a null current item when the list loses its selection; the previous group then
    // stays in view. With both null the stack is left alone.
    QListWidgetItem* shown = current ? current : previous;
    if (shown)
        pageStack->setCurrentIndex(groupList->row(shown));
}

// Has to remain a slot under this name, since fitToScreen calls it by its string.
void qelQPreferencesDialog::resizeWindow(int w, int h)
{
    resize(w, h);
}

void qelQPreferencesDialog::apply_cb()
{
    for (const auto& [group, titles] : registry) {
        for (const std::string& title : titles) {
            // The cast also gives null for a null page, so missing pages and pages that are not
            // forms are passed over alike.
            if (auto* form = qobject_cast<qelQInputDialog*>(findPage(QString::fromStdString(title))))
                form->writeSettings();
        }
    }
}

void qelQPreferencesDialog::resizeEvent(QResizeEvent* event)
{
    // Qt delivers a dialog's pending resize just before its first show.
    if (beforeFirstShow)
        fitToScreen();
    QDialog::resizeEvent(event);
}

void qelQPreferencesDialog::fitToScreen()
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // When the dialog fits, the flag stays set and a further resize before the first show is
    // checked again.
    if (available.height() >= height() && available.width() >= width())
        return;
    // Cleared before the layout changes, so that a resize they cause cannot wrap the pages a
    // second time.
    beforeFirstShow = false;
    rowLayout->removeWidget(pageStack);
    auto* scrollArea = new QScrollArea(this);
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setWidgetResizable(true);
    // The scroll area becomes the parent of the page stack, which had to leave the row layout
    // first; pageStack itself stays valid.
    scrollArea->setWidget(pageStack);
    rowLayout->addWidget(scrollArea);
    // The hint, not the width: the bar has not been laid out yet.
    const int w = std::min(available.width(), scrollArea->verticalScrollBar()->sizeHint().width() + width());
    // With 1366 x 720 available, a dialog of 770 x 900 and a bar hint of 16, the width is
    // min(1366, 786) = 786 and the height min(690, 900) = 690.
    const int h = std::min(available.height() - 30, height());
    // Queued because this runs inside a resize event; the new size is set once control is back in
    // the event loop.
    QMetaObject::invokeMethod(this, "resizeWindow", Qt::QueuedConnection, Q_ARG(int, w), Q_ARG(int, h));
}

void qelQPreferencesDialog::showEvent(QShowEvent* event)
{
    // From now on resizing leaves the page layout as it is.
    beforeFirstShow = false;
    QDialog::showEvent(event);
}

void qelQPreferencesDialog::changeEvent(QEvent* event)
{
    if (event->type() != QEvent::LanguageChange) {
        QDialog::changeEvent(event);
        return;
    }
    for (int i = 0; i < pageStack->count(); ++i) {
        auto* tabs = qobject_cast<QTabWidget*>(pageStack->widget(i));
        // The labels are taken from the window titles again, so they are only as current as the
        // titles the pages have at this moment.
        for (int tab = 0; tabs && tab < tabs->count(); ++tab)
            tabs->setTabText(tab, tabs->widget(tab)->windowTitle());
    }
    for (int row = 0; row < groupList->count(); ++row) {
        QListWidgetItem* item = groupList->item(row);
        item->setText(tr(item->data(Qt::UserRole).toByteArray().constData()));
    }
}

}  // namespace QVD
