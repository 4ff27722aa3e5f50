// The file frame: source and target file, encrypt and decrypt through the crypt engine,
// the engine's progress and its settings dialog.
#pragma once

#include "frame_base.h"
#include "tervun_dll.h"

#include <memory>

namespace Ui {
class TFrame_Tervun;
}

class TFrame_Tervun : public TFrame {
    Q_OBJECT

public:
    explicit TFrame_Tervun(QWidget *Parent = nullptr);
    ~TFrame_Tervun() override;

    Ui::TFrame_Tervun &form() const { return *ui; }

    void FrameResize(QObject *Sender) override;

    // The pointer form handed to the engine, and the frame's engine record.
    TTervunData EngineData{};
    tervun_dll::TTervunDataPAS EngineDataPAS;

private:
    std::unique_ptr<Ui::TFrame_Tervun> ui;
};
