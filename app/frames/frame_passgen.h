// The password generator: character classes, length, generate and copy to the clipboard.
#pragma once

#include "frames/frame_base.h"
#include "logic/password_gen.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Ui {
class TFrame_PGen;
}

class TFrame_PGen : public TFrame {
    Q_OBJECT

public:
    explicit TFrame_PGen(QWidget *Parent = nullptr);
    ~TFrame_PGen() override;

    // The form itself, for the tests.
    Ui::TFrame_PGen &form() { return *ui; }

    void B_GenerateClick(QObject *Sender);
    // One try with the frame's current choices; true when every ticked class occurs.
    bool Generate_Password(std::string &Password);
    void CB_lowerCaseChange(QObject *Sender);
    void SB_ClipboardClick(QObject *Sender);
    void FrameResize(QObject *Sender) override;
    // The loaded language module's texts into the box, the label and the button.
    void ApplyTexts();
    // The clipboard button's hint and the names of it and the memo in the language applied.
    void ShowProgramTexts();

    // The counter reading and the text of the last seeding step, and the random buffer; they
    // keep their values after a click.
    int64_t PerfCounter = 0;
    std::string SeedText;
    std::array<uint8_t, password_gen::RandomBufferSize> RandomBuffer{};

private:
    password_gen::TClasses Classes() const;

    std::unique_ptr<Ui::TFrame_PGen> ui;
};
