// The message frame: a text in a memo, encrypted and decrypted with the message cipher.
#pragma once

#include "frame_base.h"
#include "tervun_dll.h"

#include <memory>

namespace Ui {
class TFrame_TervunMSG;
}

class TFrame_TervunMSG : public TFrame {
    Q_OBJECT

public:
    explicit TFrame_TervunMSG(QWidget *Parent = nullptr);
    ~TFrame_TervunMSG() override;

    Ui::TFrame_TervunMSG &form() const { return *ui; }

    void FrameResize(QObject *Sender) override;

    // The pointer form handed to the engine, and the frame's engine record.
    TTervunData EngineData{};
    tervun_dll::TTervunDataPAS EngineDataPAS;

private:
    std::unique_ptr<Ui::TFrame_TervunMSG> ui;
};
