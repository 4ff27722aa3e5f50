#include "widgets/widgets.h"

#include <QHash>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <optional>
#include <utility>

namespace {

// The forms put the same few pictures on many components, and layout, hover and language
// changes set them again: each picture file is parsed once for its size, and each size of it
// drawn once (the pixmap cache bounds what is kept).

// The picture's own size; no value for a file that is no valid picture.
std::optional<QSize> PictureSize(const QString &Path) {
    static QHash<QString, std::optional<QSize>> Sizes;
    const auto Found = Sizes.constFind(Path);
    if (Found != Sizes.cend())
        return *Found;
    const QSvgRenderer Renderer(Path);
    std::optional<QSize> Size;
    if (Renderer.isValid())
        Size = Renderer.defaultSize();
    Sizes.insert(Path, Size);
    return Size;
}

// Drawn at the device's pixel size, so the picture stays sharp.
QPixmap DrawnPicture(const QString &Path, QSize Size, qreal Ratio) {
    const QSize Pixels = (QSizeF(Size) * Ratio).toSize();
    const QString Key = QStringLiteral("TImage:%1:%2x%3@%4")
                            .arg(Path)
                            .arg(Pixels.width())
                            .arg(Pixels.height())
                            .arg(Ratio);
    QPixmap Pixmap;
    if (QPixmapCache::find(Key, &Pixmap))
        return Pixmap;
    QSvgRenderer Renderer(Path);
    QImage Image(Pixels, QImage::Format_ARGB32_Premultiplied);
    Image.fill(Qt::transparent);
    {
        QPainter Painter(&Image);
        Renderer.render(&Painter, QRectF(QPointF(0, 0), QSizeF(Image.size())));
    }
    // Handed over, not copied: the background alone is megabytes of fresh pages.
    Pixmap = QPixmap::fromImage(std::move(Image));
    Pixmap.setDevicePixelRatio(Ratio);
    QPixmapCache::insert(Key, Pixmap);
    return Pixmap;
}

} // namespace

void ClickTracker::press(const QMouseEvent *Event) {
    Pressed = Event->button() == Qt::LeftButton;
}

bool ClickTracker::release(const QWidget *Widget, const QMouseEvent *Event) {
    const bool Completed = Pressed && Event->button() == Qt::LeftButton &&
                           Widget->rect().contains(Event->position().toPoint());
    Pressed = false;
    return Completed;
}

TClickable::TClickable(QWidget *Parent) : QLabel(Parent) {}

void TClickable::mousePressEvent(QMouseEvent *Event) {
    Click.press(Event);
    QLabel::mousePressEvent(Event);
}

void TClickable::mouseReleaseEvent(QMouseEvent *Event) {
    const bool Clicked = Click.release(this, Event);
    QLabel::mouseReleaseEvent(Event);
    if (Clicked)
        emit clicked();
}

TImage::TImage(QWidget *Parent) : TClickable(Parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TImage::setPicture(const QString &Path) {
    Picture = Path;
    if (AutoSize && !Picture.isEmpty()) {
        if (const std::optional<QSize> Own = PictureSize(Picture))
            resize(*Own);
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

void TImage::setCaption(const QString &Text) {
    Caption = Text;
    render();
}

void TImage::setCaptionStyle(const QFont &Font, const QColor &Color, QPointF Baseline) {
    CaptionFont = Font;
    CaptionColor = Color;
    CaptionBaseline = Baseline;
    render();
}

void TImage::resizeEvent(QResizeEvent *Event) {
    QLabel::resizeEvent(Event);
    if (Stretch)
        render();
}

void TImage::render() {
    if (Picture.isEmpty()) {
        clear();
        return;
    }
    const std::optional<QSize> Own = PictureSize(Picture);
    const QSize Size = Stretch ? size() : Own.value_or(QSize());
    if (!Own || Size.isEmpty()) {
        clear();
        return;
    }
    QPixmap Drawn = DrawnPicture(Picture, Size, devicePixelRatioF());
    if (!Caption.isEmpty()) {
        // On a copy: the cached picture stays without words.
        Drawn = Drawn.copy();
        QPainter Painter(&Drawn);
        Painter.setRenderHint(QPainter::TextAntialiasing);
        Painter.setFont(CaptionFont);
        Painter.setPen(CaptionColor);
        Painter.drawText(CaptionBaseline, Caption);
    }
    setPixmap(Drawn);
}

TLabel::TLabel(QWidget *Parent) : TClickable(Parent) {}

void TLabel::enterEvent(QEnterEvent *Event) {
    QLabel::enterEvent(Event);
    emit mouseEntered();
}

void TLabel::leaveEvent(QEvent *Event) {
    QLabel::leaveEvent(Event);
    emit mouseLeft();
}
