// The file frame: source and target file, encrypt and decrypt through the crypt engine,
// the engine's progress and its settings dialog.
#pragma once

#include "frames/frame_base.h"
#include "modules/tervun_dll.h"
#include "platform/file_dialog.h"

#include <QString>
#include <QTime>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QTimer;

namespace Ui {
class TFrame_Tervun;
}

namespace frame_trv {

// The target name proposed for a source name (UTF-8 bytes): without a final ".trv" (ASCII
// letters in any case) when it has one, otherwise with ".trv" appended.
std::string ProposeTargetName(std::string_view Source);

} // namespace frame_trv

class TFrame_Tervun : public TFrame {
    Q_OBJECT

public:
    explicit TFrame_Tervun(QWidget *Parent = nullptr);
    ~TFrame_Tervun() override;

    // The form itself, for the tests.
    Ui::TFrame_Tervun &form() { return *ui; }

    void B_QuelldateiClick(QObject *Sender);
    void B_ZieldateiClick(QObject *Sender);
    void B_KodierenClick(QObject *Sender);
    void B_DekodierenClick(QObject *Sender);
    void B_EinstellungenClick(QObject *Sender);
    void B_AbbruchClick(QObject *Sender);
    void CryptTimerTimer(QObject *Sender);
    // Idle (true): every control but the abort button enabled; working (false): the reverse,
    // and the side menu locked.
    void EnableButtons(bool Value);
    void InitTime();
    void FrameResize(QObject *Sender) override;
    // The loaded language module's texts into the buttons and the dialogs' titles.
    void ApplyTexts();
    // The dialogs' filters in the language applied.
    void ShowProgramTexts();
    // The progress bar's pictures, which the erase frame takes too.
    QString ProgressBarPicture() const;
    QString ProgressPicture() const;

    // The source and target dialogs; ApplyTexts sets their titles.
    platform::FileDialog OpenFile{platform::FileDialog::Mode::Open};
    platform::FileDialog SaveFile{platform::FileDialog::Mode::Save};
    // Polls the engine's progress while an encode or decode runs.
    QTimer *CryptTimer = nullptr;

    // Time of day just before and just after the last engine call.
    QTime StartTime;
    QTime EndTime;
    // The pointer form handed to the engine, and the frame's engine record.
    TTervunData EngineData{};
    tervun_dll::TTervunDataPAS EngineDataPAS;

private:
    // The source and target fields take the names of the buttons that fill them.
    void NameFileFields();
    // Encrypt (true) or decrypt through the engine, and the message of its result.
    void RunEngine(bool Encode);
    // False, after a message, when a name is undecodable or the target is the source itself.
    bool NamesUsable();
    // Runs Step; an exception it raises is shown in the "TERVUN Exception" box.
    void Guarded(const std::function<void()> &Step);

    std::unique_ptr<Ui::TFrame_Tervun> ui;
    // The long time format that InitTime sets; L_Time shows elapsed times in it.
    QString LongTimeFormat;
};
