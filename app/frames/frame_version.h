// The version frame: the running versions and the usage terms.
#pragma once

#include "frames/frame_base.h"

#include <memory>

namespace Ui {
class TFrame_Version;
}

class TFrame_Version : public TFrame {
    Q_OBJECT

public:
    explicit TFrame_Version(QWidget *Parent = nullptr);
    ~TFrame_Version() override;

    // The form itself, for the tests.
    Ui::TFrame_Version &form() { return *ui; }

    void FrameResize(QObject *Sender) override;
    // Shows the usage terms in the applied language.
    void ShowUsageTerms();
    // Shows Text as the version lines.
    void ShowVersion(const QString &Text);

private:
    std::unique_ptr<Ui::TFrame_Version> ui;
};
