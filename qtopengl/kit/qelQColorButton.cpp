/*
 * Paints a colour swatch on a push button and changes the colour through a dialog. In modal mode
 * the click waits for the answer and applies it once. In live mode the dialog stays open, each
 * change of its colour arrives through onColorChosen, and a cancel arrives through onRejected,
 * which puts savedColor back. The changed signal is emitted after the new colour is stored, so a
 * receiver can read it with color().
 */
#include "qelQColorButton.h"

#include <QColorDialog>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace QVD {

struct qelQColorButton::Private
{
    QColor savedColor;
    QColor color;
    // Guarded, since the live dialog deletes itself on closing: the pointer turns null and the
    // next click builds a new dialog.
    QPointer<QColorDialog> colorDialog;
    bool allowChangeColor = true;
    bool drawFrame = true;
    bool modalDialog = true;
};

qelQColorButton::qelQColorButton(QWidget* parent) : QPushButton(parent), d(new Private)
{
    setObjectName("qelQColorButton");
    d->color = palette().color(QPalette::Active, QPalette::Midlight);
    connect(this, &QPushButton::clicked, this, &qelQColorButton::onChooseColor);
}

// Defined here, where Private is a complete type, as unique_ptr needs to delete it.
qelQColorButton::~qelQColorButton() = default;

QColor qelQColorButton::color() const
{
    return d->color;
}

void qelQColorButton::setColor(const QColor& color)
{
    d->color = color;
    update();
}

bool qelQColorButton::allowChangeColor() const
{
    return d->allowChangeColor;
}

void qelQColorButton::setAllowChangeColor(bool allow)
{
    d->allowChangeColor = allow;
}

bool qelQColorButton::drawFrame() const
{
    return d->drawFrame;
}

void qelQColorButton::setDrawFrame(bool draw)
{
    d->drawFrame = draw;
    update();
}

void qelQColorButton::setModalDialog(bool modal)
{
    d->modalDialog = modal;
}

void qelQColorButton::setCustomColor(int index, const QColor& color)
{
    QColorDialog::setCustomColor(index, color);
}

void qelQColorButton::onChooseColor()
{
    if (!d->allowChangeColor)
        return;
    if (d->modalDialog) {
        const QColor chosen = QColorDialog::getColor(d->color, this, QString());
        // A cancelled dialog returns an invalid colour, which leaves the old one in place and
        // emits nothing.
        if (chosen.isValid()) {
            setColor(chosen);
            Q_EMIT changed();
        }
        return;
    }
    // While the live dialog is open another click just shows it again, so savedColor remains the
    // colour from before it was opened.
    if (!d->colorDialog) {
        d->savedColor = d->color;
        d->colorDialog = new QColorDialog(d->color, this);
        d->colorDialog->setOption(QColorDialog::ShowAlphaChannel, true);
        d->colorDialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(d->colorDialog, &QColorDialog::rejected, this, &qelQColorButton::onRejected);
        connect(d->colorDialog, &QColorDialog::currentColorChanged, this, &qelQColorButton::onColorChosen);
    }
    d->colorDialog->show();
}

void qelQColorButton::onColorChosen(const QColor& color)
{
    setColor(color);
    Q_EMIT changed();
}

void qelQColorButton::onRejected()
{
    setColor(d->savedColor);
    Q_EMIT changed();
}

void qelQColorButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);

    QPainter painter(this);
    QPalette::ColorGroup group = QPalette::Inactive;
    if (!isEnabled())
        group = QPalette::Disabled;
    else if (hasFocus())
        group = QPalette::Active;
    painter.setPen(palette().color(group, QPalette::ButtonText));
    const QRect swatch(5, 5, width() - 10, height() - 10);
    if (d->drawFrame) {
        painter.setBrush(QBrush(d->color, Qt::SolidPattern));
        painter.drawRect(swatch);
    } else {
        painter.fillRect(swatch, d->color);
    }
    // Ended before the label painter starts, because a widget takes one active painter at a time.
    painter.end();

    // The label (text and icon) stays readable over the swatch.
    QStylePainter labelPainter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    labelPainter.drawControl(QStyle::CE_PushButtonLabel, option);
}

}  // namespace QVD
