#pragma once
#include <QDialog>

#include <string>
#include <utility>
#include <vector>

class QDialogButtonBox;
class QGridLayout;
class QHBoxLayout;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;

namespace QVD {

// A paged settings dialog: an icon list of groups on the left and, for each group, a tab
// widget of its pages, above Apply, OK and Cancel. A subclass registers page titles under
// group names, builds the pages through createPage, and every form-builder page is read from
// the settings when it is made and written back by Apply and OK. A dialog taller or wider
// than the screen shows its pages in a scroll area.
class qelQPreferencesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit qelQPreferencesDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Appends the title to the group's pages; a new group goes after the others.
    void addPage(const std::string& pageTitle, const std::string& group);
    // One list item and one tab widget per group, in registration order, with the pages
    // createPage makes; the icon is prefix + the group lower-cased with blanks as "_" + suffix.
    void createPages(const std::string& iconPrefix, const std::string& iconSuffix, const QSize& iconSize);
    // Selects the group (nothing when no group has that name) and its tab at the index.
    void showPage(const QString& group, int tabIndex);
    // The first page over all groups and tabs whose window title is the title, or null.
    QWidget* findPage(const QString& pageTitle) const;

public Q_SLOTS:
    void accept() override;
    void changeGroup(QListWidgetItem* current, QListWidgetItem* previous);
    void resizeWindow(int w, int h);
    // Writes every registered form-builder page to the settings.
    virtual void apply_cb();

protected:
    // The page for a registered title, or null when there is none to make.
    virtual QWidget* createPage(const QString& pageTitle);

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitToScreen();

    QDialogButtonBox* buttonBox;
    QGridLayout* gridLayout;
    QHBoxLayout* rowLayout;
    QListWidget* groupList;
    QStackedWidget* pageStack;
    bool beforeFirstShow = true;
    // Group names with their page titles, in registration order. Each dialog keeps its own,
    // so that a second dialog in one run does not get every page twice.
    std::vector<std::pair<std::string, std::vector<std::string>>> registry;
};

}  // namespace QVD
