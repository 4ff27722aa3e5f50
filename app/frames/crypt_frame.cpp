#include "crypt_frame.h"

#include "hauptfenster.h"

namespace crypt_frame {

bool EngineReady() {
    if (tervun_dll::TRVDllState == 3)
        return true;
    if (Hauptfenster != nullptr)
        Hauptfenster->Fehler(1);
    return false;
}

void EngineSettingsClick(QWidget *Frame, TTervunData &EngineData,
                         tervun_dll::TTervunDataPAS &EngineDataPAS) {
    using namespace tervun_dll;
    if (!EngineReady())
        return;
    if (Hauptfenster != nullptr)
        Hauptfenster->setEnabled(false);
    RefreshEngineSettings(EngineData, EngineDataPAS);
    TervunPrefDialog(Frame, &EngineData);
    CopyBackEngineSettings(EngineDataPAS, EngineData);
    if (Hauptfenster != nullptr)
        Hauptfenster->setEnabled(true);
}

} // namespace crypt_frame
