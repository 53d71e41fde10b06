#pragma once
#include <QDialog>

#include <memory>

class QPixmap;

namespace QVD {

// The "about" window: product image, application title, a table of version, release date,
// rights holder and web site, a notice and an Ok button. The owner fills it, styles it and
// runs it modally.
class qelAboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit qelAboutDialog(QWidget* parent = nullptr);
    ~qelAboutDialog() override;

    void setImage(const QPixmap& image);
    void setApplicationTitle(const QString& title);
    void setVersion(const QString& version);
    void setReleaseDate(const QString& date);
    void setRightsHolder(const QString& holder);
    // Rich text with a link, opened in the desktop's browser when clicked.
    void setWebsite(const QString& website);

private:
    struct Form;
    std::unique_ptr<Form> form;
};

}  // namespace QVD
