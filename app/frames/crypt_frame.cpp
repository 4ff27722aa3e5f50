/*
 * The engine readiness check, and the settings-button flow both crypt frames share.
 */
#include "frames/crypt_frame.h"

#include "frames/window_link.h"

namespace crypt_frame {

bool EngineReady() {
    if (tervun_dll::TRVDllState == module_state::Ready)
        return true;
    window_link::Fehler(fehler::EngineNotReady);
    return false;
}

void EngineSettingsClick(QWidget *Frame, TTervunData &EngineData,
                         tervun_dll::TTervunDataPAS &EngineDataPAS) {
    using namespace tervun_dll;
    // When the engine is not ready, the error is reported and nothing is disabled.
    if (!EngineReady())
        return;
    // The main window stays disabled across the refresh, the modal dialog and the copy back, and
    // is enabled again only after all three.
    window_link::EnableWindow(false);
    RefreshEngineSettings(EngineData, EngineDataPAS);
    TervunPrefDialog(Frame, &EngineData);
    CopyBackEngineSettings(EngineDataPAS, EngineData);
    window_link::EnableWindow(true);
}

} // namespace crypt_frame
