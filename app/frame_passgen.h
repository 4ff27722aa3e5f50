// The password generator.
#pragma once

#include "frame_base.h"

#include <memory>

namespace Ui {
class TFrame_PGen;
}

class TFrame_PGen : public TFrame {
    Q_OBJECT

public:
    explicit TFrame_PGen(QWidget *Parent = nullptr);
    // The destructor is defaulted in the source file, where Ui::TFrame_PGen is complete, as the
    // unique_ptr member needs.
    ~TFrame_PGen() override;

    Ui::TFrame_PGen &form() const { return *ui; }

    void FrameResize(QObject *Sender) override;

private:
    std::unique_ptr<Ui::TFrame_PGen> ui;
};
