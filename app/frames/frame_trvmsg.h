// The message frame: a text in a memo, encrypted and decrypted with the message cipher.
#pragma once

#include "frames/frame_base.h"
#include "modules/tervun_dll.h"

#include <QPointer>

#include <memory>

namespace Ui {
class TFrame_TervunMSG;
}

class TFrame_TervunMSG : public TFrame {
    Q_OBJECT

public:
    explicit TFrame_TervunMSG(QWidget *Parent = nullptr);
    ~TFrame_TervunMSG() override;

    // The form itself, for the tests.
    Ui::TFrame_TervunMSG &form() { return *ui; }

    // The memo emptied.
    void B_ClearClick(QObject *Sender);
    // The memo's text replaced by its encrypted message.
    void B_EncodeClick(QObject *Sender);
    // The first message in the memo found and replaced by its text; everything around it goes.
    void B_DecodeClick(QObject *Sender);
    // The engine's settings dialog on this frame's own record, the main window disabled meanwhile.
    void B_EinstellungenClick(QObject *Sender);

    void FrameResize(QObject *Sender) override;
    // The loaded language module's texts into the four buttons.
    void ApplyTexts();
    // The memo's name in the language applied.
    void ShowProgramTexts();
    // The memo and the four buttons, then the main window's side menu.
    void EnableButtons(bool Enable);

    // The pointer form handed to the engine, and the frame's engine record.
    TTervunData EngineData{};
    tervun_dll::TTervunDataPAS EngineDataPAS;

private:
    std::unique_ptr<Ui::TFrame_TervunMSG> ui;
    // The control that had the keyboard when the controls were disabled.
    QPointer<QWidget> FocusBefore;
};
