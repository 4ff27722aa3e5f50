/*
 * Builds the file frame's form and, on each layout, centres its progress bar and puts the progress
 * image at the bar's left edge.
 */
#include "frame_trv.h"

#include "ui_frame_trv.h"

TFrame_Tervun::TFrame_Tervun(QWidget *Parent)
    : TFrame(Parent), ui(std::make_unique<Ui::TFrame_Tervun>()) {
    ui->setupUi(this);
}

TFrame_Tervun::~TFrame_Tervun() = default;

void TFrame_Tervun::FrameResize(QObject *) {
    const int CW = width();
    // Example: a frame 600 wide with a bar 200 wide gives x = 200.
    ui->IProgressbar->move(Round(CW * 0.5 - ui->IProgressbar->width() * 0.5),
                           ui->IProgressbar->y());
    ui->IProgress->move(ui->IProgressbar->x(), ui->IProgress->y());
}
