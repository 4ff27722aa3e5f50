#include "frame_pref.h"

#include "ui_frame_pref.h"

TFrame_Einstellungen::TFrame_Einstellungen(QWidget *Parent)
    : TFrame(Parent), ui(std::make_unique<Ui::TFrame_Einstellungen>()) {
    ui->setupUi(this);
}

TFrame_Einstellungen::~TFrame_Einstellungen() = default;

void TFrame_Einstellungen::FrameResize(QObject *) {
    // The label sizes itself to its caption; the box stays 10 pixels to its right.
    ui->L_Sprache->adjustSize();
    ui->CB_Sprache->move(ui->L_Sprache->x() + ui->L_Sprache->width() + 10, ui->CB_Sprache->y());
}
