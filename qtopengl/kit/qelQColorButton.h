#pragma once
#include <QColor>
#include <QPushButton>

#include <memory>

namespace QVD {

// A push button showing a colour swatch. A click lets the user pick a colour, either in the
// modal colour dialog or in a live one that applies every colour at once and restores the
// previous colour when cancelled.
class qelQColorButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(bool allowChangeColor READ allowChangeColor WRITE setAllowChangeColor)
    Q_PROPERTY(bool drawFrame READ drawFrame WRITE setDrawFrame)

public:
    explicit qelQColorButton(QWidget* parent = nullptr);
    ~qelQColorButton() override;

    QColor color() const;
    // Repaints; does not emit changed.
    void setColor(const QColor& color);
    bool allowChangeColor() const;
    void setAllowChangeColor(bool allow);
    bool drawFrame() const;
    void setDrawFrame(bool draw);
    // true (the default): the modal dialog; false: the live dialog.
    void setModalDialog(bool modal);
    // One of the custom colours that every colour dialog of the application shares.
    static void setCustomColor(int index, const QColor& color);

Q_SIGNALS:
    // The user changed the colour.
    void changed();

public Q_SLOTS:
    void onChooseColor();
    void onColorChosen(const QColor& color);
    void onRejected();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace QVD
