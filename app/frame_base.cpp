/*
 * Frame base resize hook and the rounding helper the frame layouts use.
 */
#include "frame_base.h"

TFrame::TFrame(QWidget *Parent) : QFrame(Parent) {}

void TFrame::resizeEvent(QResizeEvent *Event) {
    QFrame::resizeEvent(Event);
    if (OnResizeBound)
        FrameResize(this);
}

#include <cmath>

int Round(double Value) {
    return static_cast<int>(std::nearbyint(Value));
}
