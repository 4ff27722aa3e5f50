// The main window THauptfenster: header, side menu, the frame panel with the six function
// frames, the slide between them, the program's error messages and the engine's start-up.
#pragma once

#include "logic/app_dir.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Ui {
class THauptfenster;
}

class TFrame;
class TFrame_Einstellungen;
class TClickable;
class TImage;

class THauptfenster : public QWidget {
    Q_OBJECT

public:
    // Builds the window and its six frames from their forms, then runs FormCreate.
    explicit THauptfenster(QWidget *Parent = nullptr);
    ~THauptfenster() override;

    // The form itself, for the tests.
    Ui::THauptfenster &form() { return *ui; }
    // The settings frame, whose language box the settings file reads and selects.
    TFrame_Einstellungen &SettingsFrame() const;

    // Shows the message of Code in a box owned by the main window; returns when it is closed.
    void Fehler(uint8_t Code);
    // Enables or disables the side menu, the update logo and the info icon.
    void EnableButtons(bool Enable);

    void FormCreate(QObject *Sender);
    void FormShow(QObject *Sender);
    void FormClose(QObject *Sender);
    void FormResize(QObject *Sender);
    void CheckTRVDllVersion();
    // Writes the version text in the applied language, with the engine version last tested.
    void ShowVersionText();
    // The loaded language module's texts into the window and its frames, and the kept texts,
    // in the order the ids are asked for; each module call is over before the next.
    void ApplyTexts();
    // The program's own texts as last kept (lang_texts::KeepProgramTexts) where they show.
    void ShowProgramTexts();
    // Places the window in the middle of the primary screen, keeping its size.
    void CentreOnScreen();

    void LB_TervunClick(QObject *Sender);
    void LB_TervunMSGClick(QObject *Sender);
    void LB_WipeClick(QObject *Sender);
    void LB_PGenClick(QObject *Sender);
    void LB_EinstellungenClick(QObject *Sender);
    void IInfoClick(QObject *Sender);
    void LB_TervunMouseEnter(QObject *Sender);
    void LB_TervunMouseLeave(QObject *Sender);
    void LB_TervunMSGMouseEnter(QObject *Sender);
    void LB_TervunMSGMouseLeave(QObject *Sender);
    void LB_WipeMouseEnter(QObject *Sender);
    void LB_WipeMouseLeave(QObject *Sender);
    void LB_PGenMouseEnter(QObject *Sender);
    void LB_PGenMouseLeave(QObject *Sender);
    void LB_EinstellungenMouseEnter(QObject *Sender);
    void LB_EinstellungenMouseLeave(QObject *Sender);
    void ILogo_NSClick(QObject *Sender);

    void AllButtonsOut();
    // Slides Frame in from the right: its left runs from Start to End in steps of Step.
    void FadeIn(int32_t Start, int32_t End, int32_t Step, TFrame *Frame);
    // Slides Frame out to the right: its left runs from Start to End in steps of Step.
    void FadeOut(int32_t Start, int32_t End, int32_t Step, TFrame *Frame);

protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    using Handler = void (THauptfenster::*)(QObject *);
    // One frame, the side button that shows it highlighted and the control whose click brings
    // it, with that control's handlers. The version frame has no button and no hover.
    struct SideEntry {
        TFrame *Frame;
        TImage *Button;
        TClickable *Label;
        Handler Click;
        Handler Enter;
        Handler Leave;
    };

    const SideEntry &EntryOf(const TFrame *Frame) const;
    void ShowFrame(const TFrame *Frame);
    void Hover(const TFrame *Frame, bool Entered);
    // Shows the frame Step places after the one on screen in the side menu's order, round.
    void StepFrame(int Step);

    std::unique_ptr<Ui::THauptfenster> ui;
    // The six frames in the side menu's order, which is also the order they are laid out in.
    std::array<SideEntry, 6> SideMenu{};
    // How many slides run, one inside another when a click comes during a slide.
    int Sliding = 0;
    bool Shown = false;
    std::string EngineVersion = "n/a";
};

// The program's one main window; set while it exists.
extern THauptfenster *Hauptfenster;

// The address of the product's web page.
std::string ProductWebPage();

// True when the working directory, which becomes AppDir, can be read; otherwise shows an
// error box (no owner) and gives false, and the program ends.
bool StartDirectoryUsable();
