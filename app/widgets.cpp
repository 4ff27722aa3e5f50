/*
 * ClickTracker turns a left press followed by a left release inside the widget into one click, and
 * both label types route their mouse events through it. TImage draws its SVG path into a pixmap
 * again whenever the picture or stretch changes, or the widget is resized while stretched. TLabel
 * adds signals for the mouse entering and leaving.
 */
#include "widgets.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

void ClickTracker::press(const QMouseEvent *Event) {
    // A press of another button clears an earlier left press, so the next left release is no
    // click.
    Pressed = Event->button() == Qt::LeftButton;
}

bool ClickTracker::release(const QWidget *Widget, const QMouseEvent *Event) {
    // The position is in widget coordinates, so rect() at origin 0,0 is the test; a release
    // dragged outside gives no click.
    const bool Completed = Pressed && Event->button() == Qt::LeftButton &&
                           Widget->rect().contains(Event->position().toPoint());
    Pressed = false;
    return Completed;
}

TImage::TImage(QWidget *Parent) : QLabel(Parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TImage::setPicture(const QString &Path) {
    Picture = Path;
    // The resize may already render through resizeEvent when stretched; render then runs once more
    // below.
    if (AutoSize && !Picture.isEmpty()) {
        QSvgRenderer Renderer(Picture);
        if (Renderer.isValid())
            resize(Renderer.defaultSize());
    }
    render();
}

void TImage::setStretch(bool On) {
    Stretch = On;
    render();
}

void TImage::setAutoSize(bool On) {
    AutoSize = On;
    if (AutoSize)
        setPicture(Picture);
}

void TImage::resizeEvent(QResizeEvent *Event) {
    QLabel::resizeEvent(Event);
    if (Stretch)
        render();
}

void TImage::mousePressEvent(QMouseEvent *Event) {
    Click.press(Event);
    QLabel::mousePressEvent(Event);
}

void TImage::mouseReleaseEvent(QMouseEvent *Event) {
    const bool Clicked = Click.release(this, Event);
    QLabel::mouseReleaseEvent(Event);
    if (Clicked)
        emit clicked();
}

void TImage::render() {
    if (Picture.isEmpty()) {
        clear();
        return;
    }
    QSvgRenderer Renderer(Picture);
    // With an empty widget size in stretch mode, the picture is cleared.
    const QSize Size = Stretch ? size() : Renderer.defaultSize();
    if (!Renderer.isValid() || Size.isEmpty()) {
        clear();
        return;
    }
    // Drawn at the device's pixel size, so the picture stays sharp.
    const qreal Ratio = devicePixelRatioF();
    // A 100x20 picture at ratio 2 gives a 200x40 image; the ratio set on the pixmap keeps it
    // 100x20 on screen.
    QImage Image((QSizeF(Size) * Ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    Image.fill(Qt::transparent);
    {
        // The painter is scoped so it ends before the image is read.
        QPainter Painter(&Image);
        Renderer.render(&Painter, QRectF(QPointF(0, 0), QSizeF(Image.size())));
    }
    QPixmap Pixmap = QPixmap::fromImage(Image);
    Pixmap.setDevicePixelRatio(Ratio);
    setPixmap(Pixmap);
}

TLabel::TLabel(QWidget *Parent) : QLabel(Parent) {}

void TLabel::mousePressEvent(QMouseEvent *Event) {
    Click.press(Event);
    QLabel::mousePressEvent(Event);
}

void TLabel::mouseReleaseEvent(QMouseEvent *Event) {
    const bool Clicked = Click.release(this, Event);
    QLabel::mouseReleaseEvent(Event);
    if (Clicked)
        emit clicked();
}

void TLabel::enterEvent(QEnterEvent *Event) {
    QLabel::enterEvent(Event);
    emit mouseEntered();
}

void TLabel::leaveEvent(QEvent *Event) {
    QLabel::leaveEvent(Event);
    emit mouseLeft();
}
