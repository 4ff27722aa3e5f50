// The erase frame: the chosen files erased beyond recovery, with per-file and overall
// progress.
#pragma once

#include "frame_base.h"

#include <QTimer>

#include <memory>

namespace Ui {
class TFrame_Wipe;
}

class TFrame_Wipe : public TFrame {
    Q_OBJECT
    // The main window's form sets the interval in use over the frame's own.
    Q_PROPERTY(int wipeTimerInterval READ wipeTimerInterval WRITE setWipeTimerInterval)

public:
    explicit TFrame_Wipe(QWidget *Parent = nullptr);
    ~TFrame_Wipe() override;

    Ui::TFrame_Wipe &form() const { return *ui; }

    void FrameResize(QObject *Sender) override;

    int wipeTimerInterval() const { return WipeTimer.interval(); }
    void setWipeTimerInterval(int Milliseconds) { WipeTimer.setInterval(Milliseconds); }

    // Refreshes the per-file progress while an erase run goes on.
    QTimer WipeTimer;

private:
    std::unique_ptr<Ui::TFrame_Wipe> ui;
};
