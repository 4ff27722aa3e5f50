#include "widgets/widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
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

// A label or picture as assistive technology sees it: a text or a graphic, and a button that
// presses as a click does once it is clickable by keyboard, named by its accessible name or
// else its text. Qt asks for it as soon as a form sets a text, before the form's owner has
// made it clickable, and keeps it: so it follows the widget rather than deciding once.
class ClickableAccessible : public QAccessibleWidget {
public:
    explicit ClickableAccessible(TClickable *Widget) : QAccessibleWidget(Widget) {}

    static QAccessibleInterface *Create(const QString &ClassName, QObject *Object) {
        auto *Widget = qobject_cast<TClickable *>(Object);
        if (ClassName != QLatin1String("TClickable") || Widget == nullptr)
            return nullptr;
        return new ClickableAccessible(Widget);
    }

    QAccessible::Role role() const override {
        if (Clickable()->keyboardClickable())
            return QAccessible::Button;
        return Clickable()->text().isEmpty() ? QAccessible::Graphic : QAccessible::StaticText;
    }
    QString text(QAccessible::Text Kind) const override {
        if (Kind != QAccessible::Name || !widget()->accessibleName().isEmpty())
            return QAccessibleWidget::text(Kind);
        return Clickable()->text();
    }
    QStringList actionNames() const override {
        return Clickable()->keyboardClickable() ? QStringList{pressAction()} : QStringList();
    }
    void doAction(const QString &Action) override {
        if (Action == pressAction() && Clickable()->keyboardClickable() && widget()->isEnabled())
            Clickable()->click();
    }

private:
    TClickable *Clickable() const { return static_cast<TClickable *>(widget()); }
};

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

TClickable::TClickable(QWidget *Parent) : QLabel(Parent) {
    static const bool Installed = [] {
        QAccessible::installFactory(&ClickableAccessible::Create);
        return true;
    }();
    (void)Installed;
}

void TClickable::setKeyboardClickable(bool On) {
    KeyboardClickable = On;
    setFocusPolicy(On ? Qt::TabFocus : Qt::NoFocus);
}

void TClickable::keyPressEvent(QKeyEvent *Event) {
    const int Key = Event->key();
    if (KeyboardClickable && !Event->isAutoRepeat() &&
        (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        (Key == Qt::Key_Space || Key == Qt::Key_Return || Key == Qt::Key_Enter)) {
        Event->accept();
        click();
        return;
    }
    QLabel::keyPressEvent(Event);
}

void TClickable::paintEvent(QPaintEvent *Event) {
    QLabel::paintEvent(Event);
    if (!KeyboardClickable || !hasFocus())
        return;
    // Light on the dark header and buttons, apart from the highlight the hover gives.
    QPainter Painter(this);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setPen(QPen(QColor(255, 255, 255, 230), 2, Qt::DotLine));
    Painter.setBrush(Qt::NoBrush);
    Painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 4, 4);
}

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
