// The erase frame: the chosen files erased beyond recovery, with per-file and overall
// progress.
#pragma once

#include "frames/frame_base.h"
#include "platform/file_dialog.h"

#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <cstdint>
#include <memory>

namespace Ui {
class TFrame_Wipe;
}

namespace frame_wipe {

// Slider position to overwrite passes; 35 runs the eraser's Gutmann schedule.
inline constexpr std::array<int32_t, 7> WipePassCounts{5, 7, 10, 15, 20, 25, 35};

// The memo's line for Path: characters that would break or hide the line are shown as U+FFFD.
QString DisplayLine(const QString &Path);

} // namespace frame_wipe

class TFrame_Wipe : public TFrame {
    Q_OBJECT
    // The main window's form sets the interval in use over the frame's own.
    Q_PROPERTY(int wipeTimerInterval READ wipeTimerInterval WRITE setWipeTimerInterval)

public:
    explicit TFrame_Wipe(QWidget *Parent = nullptr);
    ~TFrame_Wipe() override;

    // The form itself, for the tests.
    Ui::TFrame_Wipe &form() { return *ui; }

    void B_SelDateienClick(QObject *Sender);
    void B_WipeFileClick(QObject *Sender);
    void B_AbbruchClick(QObject *Sender);
    void TrackBarChange(QObject *Sender);
    void WipeTimerTimer(QObject *Sender);
    // Idle (true): choosing, erasing and the slider enabled, the abort button not; running
    // (false): the reverse, and the side menu locked.
    void EnableButtons(bool Value);
    void FrameResize(QObject *Sender) override;
    // The loaded language module's texts into the buttons, the label and the dialog's title,
    // and the kept pass-count pattern and current-file prefix.
    void ApplyTexts();
    // The dialog's filter and the names of the list and the pass-count slider in the language
    // applied.
    void ShowProgramTexts();
    // The progress bars' pictures: the bars and their fills (the frame has none of its own).
    void SetProgressPictures(const QString &Bar, const QString &Fill);

    int wipeTimerInterval() const { return WipeTimer.interval(); }
    void setWipeTimerInterval(int Milliseconds) { WipeTimer.setInterval(Milliseconds); }

    // The paths behind the lines of M_DateiListe, one entry per line. The memo only shows
    // them, so a line break inside a file name can never turn into a second path.
    const QStringList &FileList() const { return Files; }

    // The file dialog; ApplyTexts sets its title.
    platform::FileDialog OD_Dateien{platform::FileDialog::Mode::OpenFiles};
    // Refreshes the per-file fill while an erase run goes on.
    QTimer WipeTimer;

    // Overwrite passes handed to the eraser.
    int32_t PassCount = 0;
    // The eraser writes its percentage here during each call; the timer reads it.
    int32_t FileProgress = 0;
    // Set by the abort button, honoured before the next file.
    uint8_t AbortRequest = 0;

private:
    void SetFileList(QStringList Paths);

    std::unique_ptr<Ui::TFrame_Wipe> ui;
    QStringList Files;
};
