/*
 * Gives the frames one link object, made on the first HauptfensterLink call; window calls are
 * dropped while Hauptfenster is null, and language loading and settings writing go straight to
 * their own units.
 */
#include "window/hauptfenster_link.h"

#include "window/hauptfenster.h"
#include "window/lang_load.h"
#include "window/settings_ini.h"

namespace {

class THauptfensterLink final : public window_link::TWindowLink {
public:
    void Fehler(uint8_t Code) override {
        // A call made before the window exists or after it is gone does nothing.
        if (Hauptfenster != nullptr)
            Hauptfenster->Fehler(Code);
    }
    void EnableButtons(bool Enable) override {
        if (Hauptfenster != nullptr)
            Hauptfenster->EnableButtons(Enable);
    }
    void EnableWindow(bool Enable) override {
        if (Hauptfenster != nullptr)
            Hauptfenster->setEnabled(Enable);
    }
    void LoadLanguage(const std::string &FileName) override { lang_texts::LoadLanguage(FileName); }
    void WriteINI() override { settings_ini::WriteINI(); }
};

} // namespace

window_link::TWindowLink &HauptfensterLink() {
    // Every call returns this same object.
    static THauptfensterLink Link;
    return Link;
}
