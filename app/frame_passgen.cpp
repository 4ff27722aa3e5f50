#include "frame_passgen.h"

#include "ui_frame_passgen.h"

TFrame_PGen::TFrame_PGen(QWidget *Parent)
    : TFrame(Parent), ui(std::make_unique<Ui::TFrame_PGen>()) {
    ui->setupUi(this);
}

TFrame_PGen::~TFrame_PGen() = default;

void TFrame_PGen::FrameResize(QObject *) {
    // The frame holds no controls of its own yet.
}
