/*
 * Lets the user pick a source file, proposes a target name, and runs the crypt engine's encode or
 * decode on the two names. The engine call blocks, but the engine serves the event queue
 * meanwhile, so a one-second timer can fill the progress bar and the abort button can reach the
 * engine. EnableButtons keeps the controls locked around each call. The handlers that open dialogs
 * run inside Guarded, which turns an exception into an error box. The engine record is filled from
 * the two text fields just before each call.
 */
#include "frames/frame_trv.h"

#include "frames/crypt_frame.h"
#include "frames/window_link.h"
#include "logic/constants.h"
#include "logic/lang_texts.h"
#include "logic/secure_wipe.h"
#include "logic/text_convert.h"
#include "platform/file_query.h"
#include "platform/message_box.h"
#include "tervun_data.h"
#include "ui_frame_trv.h"

#include <QTimer>

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace {

using text_convert::ToUtf16;

// The start folder of the two dialogs.
const QString StartFolder = QStringLiteral("/");

// Returns the readable form of a mangled type name, the raw name when demangling fails, and an
// empty string for null. The demangler allocates its result with malloc, so std::free releases it.
std::string Demangled(const char *Name) {
    if (Name == nullptr)
        return {};
    int Status = 0;
    std::unique_ptr<char, void (*)(void *)> Readable(
        abi::__cxa_demangle(Name, nullptr, nullptr, &Status), std::free);
    return Status == 0 && Readable ? std::string(Readable.get()) : std::string(Name);
}

} // namespace

namespace frame_trv {

// Compares the last four bytes case-insensitively and toggles the extension: "a.TRV" gives "a",
// "a.txt" gives "a.txt.trv", and a three-byte "trv" is too short to compare, so it gives
// "trv.trv".
std::string ProposeTargetName(std::string_view Source) {
    constexpr std::string_view Extension = ".trv";
    if (Source.size() >= Extension.size()) {
        const std::string_view Tail = Source.substr(Source.size() - Extension.size());
        bool Same = true;
        for (std::size_t i = 0; i < Extension.size(); ++i) {
            char Byte = Tail[i];
            // Only ASCII capitals are folded, so a byte of a multi-byte UTF-8 character never
            // matches a letter of ".trv".
            if (Byte >= 'A' && Byte <= 'Z')
                Byte = char(Byte - 'A' + 'a');
            Same = Same && Byte == Extension[i];
        }
        // ".trv" is ASCII, so cutting it never splits a multi-byte character.
        if (Same)
            return std::string(Source.substr(0, Source.size() - Extension.size()));
    }
    return std::string(Source) + std::string(Extension);
}

} // namespace frame_trv

TFrame_Tervun::TFrame_Tervun(QWidget *Parent)
    : TFrame(Parent), ui(std::make_unique<Ui::TFrame_Tervun>()) {
    ui->setupUi(this);

    // These fixed titles stand until ApplyTexts puts the language module's titles in their place.
    OpenFile.Title = QStringLiteral("TERVUN - Quelldatei angeben");
    OpenFile.InitialDir = StartFolder;
    SaveFile.Title = QStringLiteral("TERVUN - Zieldatei angeben");
    SaveFile.DefaultExt = QStringLiteral(".trv");
    SaveFile.InitialDir = StartFolder;
    ShowProgramTexts();
    NameFileFields();

    // The timer is parented to the frame, and RunEngine runs it only for the length of one engine
    // call.
    CryptTimer = new QTimer(this);
    CryptTimer->setInterval(1000);
    connect(CryptTimer, &QTimer::timeout, this, [this] { CryptTimerTimer(CryptTimer); });

    connect(ui->B_Quelldatei, &QPushButton::clicked, this,
            [this] { B_QuelldateiClick(ui->B_Quelldatei); });
    connect(ui->B_Zieldatei, &QPushButton::clicked, this,
            [this] { B_ZieldateiClick(ui->B_Zieldatei); });
    connect(ui->B_Kodieren, &QPushButton::clicked, this,
            [this] { B_KodierenClick(ui->B_Kodieren); });
    connect(ui->B_Dekodieren, &QPushButton::clicked, this,
            [this] { B_DekodierenClick(ui->B_Dekodieren); });
    connect(ui->B_Einstellungen, &QPushButton::clicked, this,
            [this] { B_EinstellungenClick(ui->B_Einstellungen); });
    connect(ui->B_Abbruch, &QPushButton::clicked, this, [this] { B_AbbruchClick(ui->B_Abbruch); });
}

TFrame_Tervun::~TFrame_Tervun() {
    // The pointer form holds a copy of the key matrix.
    secure_wipe::Wipe(&EngineData, sizeof EngineData);
}

void TFrame_Tervun::ApplyTexts() {
    using namespace lang_texts;
    ApplyLangTexts({
        {SourceFileButton, ui->B_Quelldatei},
        {TargetFileButton, ui->B_Zieldatei},
        {FileEncryptButton, ui->B_Kodieren},
        {FileDecryptButton, ui->B_Dekodieren},
        {FileSettingsButton, ui->B_Einstellungen},
        {FileCancelButton, ui->B_Abbruch},
        {SourceDialogTitle, OpenFile.Title},
        {TargetDialogTitle, SaveFile.Title},
    });
    // The accessible names are taken from the button captions, so they must be set again after
    // ApplyTexts has changed those captions.
    NameFileFields();
}

void TFrame_Tervun::NameFileFields() {
    NameAfter(ui->E_Quelldatei, ui->B_Quelldatei);
    NameAfter(ui->E_Zieldatei, ui->B_Zieldatei);
}

void TFrame_Tervun::ShowProgramTexts() {
    OpenFile.Filter = platform::NameFilters(lang_texts::ProgramText(lang_texts::OpenFilter));
    SaveFile.Filter = platform::NameFilters(lang_texts::ProgramText(lang_texts::SaveFilter));
}

QString TFrame_Tervun::ProgressBarPicture() const {
    return ui->IProgressbar->picture();
}

QString TFrame_Tervun::ProgressPicture() const {
    return ui->IProgress->picture();
}

// On success it returns at once. A std::exception reports its class and what(). Any other
// exception reports only its type, with an empty message, or an empty class when the runtime gives
// no type.
void TFrame_Tervun::Guarded(const std::function<void()> &Step) {
    std::string ClassName;
    std::string Message;
    try {
        Step();
        return;
    } catch (const std::exception &Error) {
        ClassName = Demangled(typeid(Error).name());
        Message = Error.what();
    } catch (...) {
        const std::type_info *Type = abi::__cxa_current_exception_type();
        ClassName = Demangled(Type != nullptr ? Type->name() : nullptr);
    }
    platform::MessageBox(nullptr,
                         ToUtf16("Klasse: " + ClassName + "\r\nExceptionmessage: " + Message),
                         u"TERVUN Exception", platform::MB_OK | platform::MB_ICONERROR);
}

void TFrame_Tervun::B_QuelldateiClick(QObject *) {
    Guarded([this] {
        if (!OpenFile.Execute(this))
            return;
        ui->E_Quelldatei->setText(OpenFile.FileName);
        // ProposeTargetName works on UTF-8 bytes, so the name goes there as UTF-8 and comes back
        // through ToQString.
        const QByteArray Source = ui->E_Quelldatei->text().toUtf8();
        ui->E_Zieldatei->setText(text_convert::ToQString(
            frame_trv::ProposeTargetName(std::string_view(Source.constData(), Source.size()))));
        // With the proposal preset, the target dialog opens on it.
        SaveFile.FileName = ui->E_Zieldatei->text();
    });
}

void TFrame_Tervun::B_ZieldateiClick(QObject *) {
    Guarded([this] {
        if (SaveFile.Execute(this))
            ui->E_Zieldatei->setText(SaveFile.FileName);
    });
}

void TFrame_Tervun::B_KodierenClick(QObject *) {
    RunEngine(true);
}

void TFrame_Tervun::B_DekodierenClick(QObject *) {
    RunEngine(false);
}

void TFrame_Tervun::RunEngine(bool Encode) {
    using namespace tervun_dll;
    // When either check fails, nothing on the frame changes.
    if (!crypt_frame::EngineReady() || !NamesUsable())
        return;
    // The fill is emptied before the call, so no bar is left over from the previous run.
    ui->IProgress->resize(0, ui->IProgress->height());
    EnableButtons(false);

    // Beyond the checks above the names reach the engine as they stand; it judges them.
    EngineDataPAS.SourceFile = ui->E_Quelldatei->text().toStdU16String();
    EngineDataPAS.TargetFile = ui->E_Zieldatei->text().toStdU16String();
    // The record now carries both names, and EngineData is refreshed from it before the engine
    // reads it.
    RefreshEngineData(EngineData, EngineDataPAS);

    CryptTimer->start();
    // L_Time shows 00:00:00 while the engine works.
    InitTime();
    StartTime = QTime::currentTime();
    // The engine serves the event queue during the call: the timer and the abort button act
    // from there.
    const int32_t Result = (Encode ? TervunEncode : TervunDecode)(this, &EngineData);
    EndTime = QTime::currentTime();
    // A time of day: past midnight the difference wraps into the next day, as it should.
    ui->L_Time->setText(QTime(0, 0).addMSecs(StartTime.msecsTo(EndTime)).toString(LongTimeFormat));
    CryptTimer->stop();
    ui->IProgress->resize(0, ui->IProgress->height());

    const std::u16string Caption = ToUtf16(constants::_caption);
    const unsigned Style = platform::MB_OK | platform::MB_ICONINFORMATION;
    // OK shows the success text with the source name. Results above ABORTED show the engine's own
    // error text. Any other result, the abort among them, shows no message.
    if (Result == TERVUN_RESULT_OK) {
        platform::MessageBox(this,
                             lang_texts::FormatLangText(
                                 lang_texts::LangMessage(Encode ? lang_texts::FileEncryptedMessage
                                                                : lang_texts::FileDecryptedMessage),
                                 EngineDataPAS.SourceFile),
                             Caption, Style);
    } else if (Result > TERVUN_RESULT_ABORTED) {
        // A null error text is shown as an empty message.
        const char16_t *Text = TervunLastErrorMSG();
        platform::MessageBox(this, Text != nullptr ? std::u16string_view(Text) : u"", Caption,
                             Style);
    }
    // Reached after every result, so the frame always comes back unlocked.
    EnableButtons(true);
}

bool TFrame_Tervun::NamesUsable() {
    const QString Source = ui->E_Quelldatei->text();
    const QString Target = ui->E_Zieldatei->text();
    const unsigned Style = platform::MB_OK | platform::MB_ICONERROR;
    QStringList Undecodable;
    // Both names are checked before anything is shown, so one message can list both.
    for (const QString &Path : {Source, Target})
        if (HasUndecodableName(Path))
            Undecodable << Path;
    if (!Undecodable.isEmpty()) {
        platform::MessageBox(this, UndecodableNamesMessage(Undecodable),
                             ToUtf16(constants::_caption), Style);
        return false;
    }
    // The proposal for "x.trv" is "x", and the target dialog's default extension can turn it
    // back into "x.trv": writing the target would destroy the source.
    if (platform::SameFile(Source.toStdString(), Target.toStdString())) {
        platform::MessageBox(this, lang_texts::ProgramTextW(lang_texts::SameSourceAndTarget),
                             ToUtf16(constants::_caption), Style);
        return false;
    }
    return true;
}

void TFrame_Tervun::B_EinstellungenClick(QObject *) {
    crypt_frame::EngineSettingsClick(this, EngineData, EngineDataPAS);
}

// Clicks reach this only during a call, through the event queue the engine serves. It does nothing
// when the module is not ready.
void TFrame_Tervun::B_AbbruchClick(QObject *) {
    if (tervun_dll::TRVDllState == module_state::Ready)
        tervun_dll::TervunAbort();
}

void TFrame_Tervun::CryptTimerTimer(QObject *) {
    if (tervun_dll::TRVDllState != module_state::Ready)
        return;
    // Whatever the engine reports, the fill stays inside its bar.
    const int32_t Percent = std::clamp<int32_t>(tervun_dll::TervunGetProgress(), 0, 100);
    const int64_t Product = int64_t(Percent) * ui->IProgressbar->width();
    ui->IProgress->resize(int(std::trunc(double(Product) / 100.0)), ui->IProgress->height());
}

void TFrame_Tervun::EnableButtons(bool Value) {
    // The abort button is always in the opposite state to the other controls: usable only while
    // the engine works.
    ui->B_Abbruch->setEnabled(!Value);
    for (QWidget *Control :
         {static_cast<QWidget *>(ui->B_Quelldatei), static_cast<QWidget *>(ui->B_Zieldatei),
          static_cast<QWidget *>(ui->B_Kodieren), static_cast<QWidget *>(ui->B_Dekodieren),
          static_cast<QWidget *>(ui->B_Einstellungen), static_cast<QWidget *>(ui->E_Quelldatei),
          static_cast<QWidget *>(ui->E_Zieldatei)})
        Control->setEnabled(Value);
    window_link::EnableButtons(Value);
}

void TFrame_Tervun::InitTime() {
    // The format is set again here before the label shows zero time, and RunEngine later reuses it
    // for the elapsed time.
    LongTimeFormat = QStringLiteral("hh:mm:ss");
    ui->L_Time->setText(QTime(0, 0).toString(LongTimeFormat));
}

void TFrame_Tervun::FrameResize(QObject *) {
    // The contents rectangle leaves out the frame's border, unlike the width the other frames
    // measure.
    const int CW = contentsRect().width();
    Ui::TFrame_Tervun &F = *ui;
    F.E_Quelldatei->resize(CW - F.E_Quelldatei->x() - 5, F.E_Quelldatei->height());
    F.E_Zieldatei->resize(CW - F.E_Zieldatei->x() - 5, F.E_Zieldatei->height());
    // The bar is centred with Round. For example, CW 600 and width 301 give 149.5, which rounds to
    // the even 150.
    F.IProgressbar->move(Round(CW * 0.5 - F.IProgressbar->width() * 0.5), F.IProgressbar->y());
    // The fill starts at the bar's left edge, so it follows the bar whenever the bar is
    // re-centred.
    F.IProgress->move(F.IProgressbar->x(), F.IProgress->y());
    F.B_Abbruch->move(Round(CW * 0.5 - F.B_Abbruch->width() * 0.5), F.B_Abbruch->y());
}
