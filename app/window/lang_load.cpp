#include "window/lang_load.h"

#include "frames/frame_einstellungen.h"
#include "frames/frame_passgen.h"
#include "frames/frame_trv.h"
#include "frames/frame_trvmsg.h"
#include "frames/frame_version.h"
#include "frames/frame_wipe.h"
#include "frames/window_link.h"
#include "logic/lang_texts.h"
#include "modules/lang_module_texts.h"
#include "modules/lng_dll.h"
#include "platform/file_dialog.h"
#include "platform/file_query.h"
#include "ui_frame_einstellungen.h"
#include "ui_frame_passgen.h"
#include "ui_frame_trv.h"
#include "ui_frame_trvmsg.h"
#include "ui_frame_wipe.h"
#include "ui_hauptfenster.h"
#include "window/hauptfenster.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

namespace lang_texts {

namespace {

QString Text(int32_t Id) {
    return QString::fromStdString(GetLangText(Id));
}

void ApplyLocale();

// Every text in the order the ids are asked for; each module call is over before the next.
void ApplyTexts(THauptfenster &Window) {
    Ui::THauptfenster &M = Window.form();
    M.LB_Tervun->setText(Text(101));
    M.LB_TervunMSG->setText(Text(102));
    M.LB_Wipe->setText(Text(103));
    M.LB_Einstellungen->setText(Text(104));
    M.ILogo_NS->setToolTip(Text(105));
    M.IUpdateInfo->setToolTip(Text(106));
    M.IInfo->setToolTip(Text(107));
    M.LB_PGen->setText(Text(108));

    TFrame_Tervun &Trv = *M.Frame_Tervun1;
    Trv.form().B_Quelldatei->setText(Text(200));
    Trv.form().B_Zieldatei->setText(Text(201));
    Trv.form().B_Kodieren->setText(Text(202));
    Trv.form().B_Dekodieren->setText(Text(203));
    Trv.form().B_Einstellungen->setText(Text(204));
    Trv.form().B_Abbruch->setText(Text(205));
    Trv.OpenFile.Title = Text(206);
    Trv.SaveFile.Title = Text(207);

    Ui::TFrame_TervunMSG &Msg = M.Frame_TervunMSG1->form();
    Msg.B_Clear->setText(Text(300));
    Msg.B_Encode->setText(Text(301));
    Msg.B_Decode->setText(Text(302));
    Msg.B_Einstellungen->setText(Text(303));

    TFrame_Wipe &Wipe = *M.Frame_Wipe1;
    Wipe.form().B_SelDateien->setText(Text(400));
    Wipe.form().B_WipeFile->setText(Text(401));
    SetLangMessageA(403, GetLangText(403));
    Wipe.form().L_Aktuelle_Datei->setText(Text(404));
    SetLangMessageA(404, GetLangText(404));
    Wipe.form().B_Abbruch->setText(Text(405));
    Wipe.OD_Dateien.Title = Text(406);

    for (int32_t Id = 500; Id <= 513; ++Id)
        SetLangMessage(Id, GetLangTextW(Id));
    SetLangMessage(1525, GetLangTextW(1525));

    M.Frame_Einstellungen1->form().L_Sprache->setText(Text(600));

    Ui::TFrame_PGen &PGen = M.Frame_PGen1->form();
    PGen.CB_Similar->setText(Text(700));
    PGen.L_Count->setText(Text(701));
    PGen.B_Generate->setText(Text(702));

    KeepProgramTexts();
    // Before the texts that fall back to the built-in ones, which follow the locale.
    ApplyLocale();
    M.ILogo_NS->setCaption(QString::fromStdU16String(ProgramTextW(UpdateLogoCaption)));
    Trv.OpenFile.Filter = platform::NameFilters(ProgramText(OpenFilter));
    Trv.SaveFile.Filter = platform::NameFilters(ProgramText(SaveFilter));
    Wipe.OD_Dateien.Filter = platform::NameFilters(ProgramText(EraseFilter));
    M.Frame_Version1->ShowUsageTerms();
    Window.ShowVersionText();
}

// Qt's own texts, replaced with each language; removed from the application when destroyed.
QTranslator &QtTexts() {
    static QTranslator Translator;
    return Translator;
}

// The module's language tag becomes the default locale of the process, which the crypt engine
// follows too; a module without one leaves the system's.
void ApplyLocale() {
    const QString Tag = QString::fromStdU16String(ProgramTextW(LanguageTag));
    const QLocale Locale = Tag.isEmpty() ? QLocale::system() : QLocale(Tag);
    QLocale::setDefault(Locale);
    UseQtLanguage(Locale);
}

} // namespace

void LoadLanguage(const std::string &FileName) {
    if (Hauptfenster == nullptr)
        return;
    if (!LanguageFilePresent(FileName)) {
        Hauptfenster->Fehler(fehler::LanguageMissing);
        return;
    }
    if (lng_dll::LoadLngDll(FileName.c_str()) != module_state::Ready)
        return;
    ApplyTexts(*Hauptfenster);
    // The labels have new lengths: the language box follows its label, the erase frame
    // rebuilds its pass-count text from the new pattern.
    Hauptfenster->FormResize(Hauptfenster);
}

bool LanguageFilePresent(const std::string &FileName) {
    // Joined to the program's folder even when empty: the folder itself is no file, so that is
    // a missing one. A module lies in that folder itself: a name with a folder in it names none.
    return FileName.find('/') == std::string::npos && platform::FileExists(ModuleFile(FileName));
}

void UseQtLanguage(const QLocale &Locale) {
    QCoreApplication::removeTranslator(&QtTexts());
    if (LoadQtTranslations(QtTexts(), Locale))
        QCoreApplication::installTranslator(&QtTexts());
}

bool LoadQtTranslations(QTranslator &Translator, const QLocale &Locale) {
    return Translator.load(Locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

} // namespace lang_texts
