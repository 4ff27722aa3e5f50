#include "frame_trvmsg.h"

#include "ui_frame_trvmsg.h"

TFrame_TervunMSG::TFrame_TervunMSG(QWidget *Parent)
    : TFrame(Parent), ui(std::make_unique<Ui::TFrame_TervunMSG>()) {
    ui->setupUi(this);
}

TFrame_TervunMSG::~TFrame_TervunMSG() = default;

void TFrame_TervunMSG::FrameResize(QObject *) {
    // The frame holds no controls of its own yet.
}
