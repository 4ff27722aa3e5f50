// The small widgets the forms are built from: a picture component drawn from an SVG resource at
// its own size, and a label that reports clicks and the mouse entering and leaving.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPointF>
#include <QString>

class QKeyEvent;
class QMouseEvent;
class QPaintEvent;

// A left click: pressed and released inside the component.
class ClickTracker {
public:
    void press(const QMouseEvent *Event);
    // True when this release completes a click on Widget.
    bool release(const QWidget *Widget, const QMouseEvent *Event);

private:
    bool Pressed = false;
};

// A label that reports a left click; the base of the pictures and the side menu's labels.
class TClickable : public QLabel {
    Q_OBJECT

public:
    explicit TClickable(QWidget *Parent = nullptr);

    // Makes it a control of its own for the keyboard and assistive technology: it takes the
    // focus by Tab (a mouse click leaves the focus where it is), shows it with a frame, clicks
    // on Space and Enter, and is a button named by its accessible name or its text.
    void setKeyboardClickable(bool On);
    bool keyboardClickable() const { return KeyboardClickable; }
    // A click, as the mouse gives it.
    void click() { emit clicked(); }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;

private:
    ClickTracker Click;
    bool KeyboardClickable = false;
};

// A picture. Stretched pictures are drawn to the component's size; the others at the picture's
// own size from the top left, clipped by the component (a progress fill shows its left part).
class TImage : public TClickable {
    Q_OBJECT
    Q_PROPERTY(QString picture READ picture WRITE setPicture)
    Q_PROPERTY(bool stretch READ stretch WRITE setStretch)
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)

public:
    explicit TImage(QWidget *Parent = nullptr);

    // The SVG resource path; empty: no picture. Copying a picture copies this path.
    QString picture() const { return Picture; }
    void setPicture(const QString &Path);
    bool stretch() const { return Stretch; }
    void setStretch(bool On);
    // When set, the component takes the picture's own size.
    bool autoSize() const { return AutoSize; }
    void setAutoSize(bool On);
    // Words drawn over the picture, at Baseline (the left end of the text's base line) in
    // Font and Color; an empty text draws none.
    void setCaption(const QString &Text);
    void setCaptionStyle(const QFont &Font, const QColor &Color, QPointF Baseline);
    QString caption() const { return Caption; }

protected:
    void resizeEvent(QResizeEvent *Event) override;

private:
    void render();

    QString Picture;
    bool Stretch = false;
    bool AutoSize = false;
    QString Caption;
    QFont CaptionFont;
    QColor CaptionColor;
    QPointF CaptionBaseline;
};

// A label that also reports the mouse entering and leaving it.
class TLabel : public TClickable {
    Q_OBJECT

public:
    explicit TLabel(QWidget *Parent = nullptr);

signals:
    void mouseEntered();
    void mouseLeft();

protected:
    void enterEvent(QEnterEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
};
