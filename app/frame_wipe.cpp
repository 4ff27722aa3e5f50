#include "frame_wipe.h"

#include "ui_frame_wipe.h"

TFrame_Wipe::TFrame_Wipe(QWidget *Parent)
    : TFrame(Parent), ui(std::make_unique<Ui::TFrame_Wipe>()) {
    ui->setupUi(this);
    WipeTimer.setInterval(100);
}

TFrame_Wipe::~TFrame_Wipe() = default;

void TFrame_Wipe::FrameResize(QObject *) {
    const int CW = width();
    const int CH = height();
    // The panel sits below the file list, which starts at 42 and leaves 230 pixels below it.
    ui->Panel->setGeometry(ui->Panel->x(), 42 + (CH - 230), CW, ui->Panel->height());
    // The bars are centred as the 500-wide pass-count slider above them.
    const int BarLeft = Round(CW * 0.5 - 500 * 0.5);
    for (TImage *Image :
         {ui->I_ProgressBar_All, ui->I_Progress_All, ui->I_ProgressBar_File, ui->I_Progress_File})
        Image->move(BarLeft, Image->y());
}
