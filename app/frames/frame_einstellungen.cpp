#include "frames/frame_einstellungen.h"

#include "frames/window_link.h"
#include "logic/app_dir.h"
#include "logic/lang_texts.h"
#include "modules/lang_module_texts.h"
#include "modules/lng_dll.h"
#include "platform/file_names.h"
#include "platform/file_query.h"
#include "ui_frame_einstellungen.h"

#include <QString>

TFrame_Einstellungen::TFrame_Einstellungen(QWidget *Parent)
    : TFrame(Parent), ui(std::make_unique<Ui::TFrame_Einstellungen>()) {
    ui->setupUi(this);
    // Only the user's choice applies and saves a language; the selection made at start-up
    // from the settings file does not.
    connect(ui->CB_Sprache, &QComboBox::activated, this,
            [this] { CB_SpracheChange(ui->CB_Sprache); });
}

TFrame_Einstellungen::~TFrame_Einstellungen() = default;

void TFrame_Einstellungen::FrameResize(QObject *) {
    // The label sizes itself to its caption; the box stays 10 pixels to its right.
    ui->L_Sprache->adjustSize();
    ui->CB_Sprache->move(ui->L_Sprache->x() + ui->L_Sprache->width() + 10, ui->CB_Sprache->y());
}

void TFrame_Einstellungen::InitializeLanguage() {
    LangFiles.clear();
    const std::string Pattern = "lng.*" + std::string(platform::LibrarySuffix);
    // Only the program's own folder: a module in the working directory is not even tried.
    for (const std::string &Name : platform::ListFolder(ModuleDir(), Pattern.c_str())) {
        if (lng_dll::LoadLngDll(Name.c_str()) == module_state::Ready) {
            const std::u16string DisplayName = lang_texts::GetLangTextW(lang_texts::LanguageName);
            if (!DisplayName.empty()) {
                LangFiles.push_back(Name);
                ui->CB_Sprache->addItem(QString::fromStdU16String(DisplayName));
            }
        }
        lng_dll::UnloadLngDll();
    }
    // The box picks its first item by itself; nothing is chosen until the settings file or
    // the user chooses.
    ui->CB_Sprache->setCurrentIndex(-1);
}

void TFrame_Einstellungen::ApplyTexts() {
    ApplyLangTexts({{lang_texts::LanguageLabel, ui->L_Sprache}});
}

int TFrame_Einstellungen::SelectedLanguage() const {
    return ui->CB_Sprache->currentIndex();
}

void TFrame_Einstellungen::SelectLanguage(int Index) {
    // The box's change handler runs on the user's choice only (activated).
    ui->CB_Sprache->setCurrentIndex(Index);
}

void TFrame_Einstellungen::EnableLanguageBox(bool Enable) {
    ui->CB_Sprache->setEnabled(Enable);
}

void TFrame_Einstellungen::CB_SpracheChange(QObject *) {
    const int Index = ui->CB_Sprache->currentIndex();
    if (Index >= 0 && std::size_t(Index) < LangFiles.size())
        window_link::LoadLanguage(LangFiles[std::size_t(Index)]);
    // Saved in every case, also when the module turned out missing or unusable.
    window_link::WriteINI();
}
