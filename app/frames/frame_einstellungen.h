// The settings frame: the interface language.
#pragma once

#include "frames/frame_base.h"

#include <memory>
#include <string>
#include <vector>

namespace Ui {
class TFrame_Einstellungen;
}

class TFrame_Einstellungen : public TFrame {
    Q_OBJECT

public:
    explicit TFrame_Einstellungen(QWidget *Parent = nullptr);
    ~TFrame_Einstellungen() override;

    // The form itself, for the tests.
    Ui::TFrame_Einstellungen &form() { return *ui; }

    void FrameResize(QObject *Sender) override;
    // Lists the language modules in ModuleDir under their display names; no module stays loaded.
    void InitializeLanguage();
    // The user chose an entry: its module is applied and the settings file written.
    void CB_SpracheChange(QObject *Sender);
    // The loaded language module's text into the box's label.
    void ApplyTexts();
    // The index of the chosen entry of the language box, -1 for none.
    int SelectedLanguage() const;
    // Selects entry Index as the settings file does: no user choice, so nothing is applied
    // or saved.
    void SelectLanguage(int Index);
    void EnableLanguageBox(bool Enable);

    // The bare file names of the listed language modules; entry i belongs to item i of
    // CB_Sprache.
    std::vector<std::string> LangFiles;

private:
    std::unique_ptr<Ui::TFrame_Einstellungen> ui;
};
