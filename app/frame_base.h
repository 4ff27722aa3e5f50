// The base of the six function frames in the main window's frame panel.
#pragma once

#include <QFrame>

class QObject;

class TFrame : public QFrame {
    Q_OBJECT
    // Whether the frame lays itself out on its own resize events. A frame's own form binds it;
    // the main window's form removes the binding for the frames it lays out alone.
    Q_PROPERTY(bool onResizeBound READ onResizeBound WRITE setOnResizeBound)

public:
    explicit TFrame(QWidget *Parent = nullptr);

    // Lays out the frame's controls for its current size.
    virtual void FrameResize(QObject *Sender) = 0;

    bool onResizeBound() const { return OnResizeBound; }
    void setOnResizeBound(bool Bound) { OnResizeBound = Bound; }

protected:
    void resizeEvent(QResizeEvent *Event) override;

private:
    bool OnResizeBound = true;
};

// Rounds to the nearest integer, halves to the even neighbour, as the layouts compute.
int Round(double Value);
