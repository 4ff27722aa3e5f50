#include "window/hauptfenster.h"

#include "frames/frame_einstellungen.h"
#include "frames/frame_passgen.h"
#include "frames/frame_trv.h"
#include "frames/frame_trvmsg.h"
#include "frames/frame_version.h"
#include "frames/frame_wipe.h"
#include "logic/constants.h"
#include "logic/lang_texts.h"
#include "logic/text_convert.h"
#include "logic/update_check.h"
#include "modules/lang_module_texts.h"
#include "modules/tervun_dll.h"
#include "platform/file_names.h"
#include "platform/file_query.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/shell.h"
#include "platform/timing.h"
#include "ui_hauptfenster.h"
#include "window/hauptfenster_link.h"
#include "window/settings_ini.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShortcut>
#include <QString>

#include <algorithm>
#include <cmath>
#include <vector>

// A resource in a static library is registered by hand.
static void RegisterPictures() {
    Q_INIT_RESOURCE(pictures);
}

THauptfenster *Hauptfenster = nullptr;

namespace {

// Gives the keyboard to the first control of Frame in tab order that can take it, or to the
// frame itself when none can, so that no key reaches a control of a hidden frame.
void FocusFirstControl(TFrame *Frame) {
    for (QWidget *Next = Frame->nextInFocusChain(); Next != Frame; Next = Next->nextInFocusChain())
        if (Frame->isAncestorOf(Next) && (Next->focusPolicy() & Qt::TabFocus) &&
            Next->isEnabled() && Next->isVisibleTo(Frame)) {
            Next->setFocus(Qt::TabFocusReason);
            return;
        }
    Frame->setFocus(Qt::OtherFocusReason);
}

} // namespace

using text_convert::ToUtf16;

std::string ProductWebPage() {
    return std::string(TERVUN_WEB_HOST) + "/?page_id=2#update";
}

bool StartDirectoryUsable() {
    if (!platform::CurrentDirectory().empty())
        return true;
    // Built in, as no language module is applied yet: the default locale (the system's at
    // start-up) decides.
    platform::MessageBox(
        nullptr,
        lang_texts::DefaultLocaleIsGerman()
            ? u"Der aktuelle Ordner kann nicht gelesen werden (wurde er gelöscht?).\r\n"
              u"TERVUN Kestrum hält dort seine Einstellungen und wird jetzt beendet. Bitte "
              u"starten Sie das Programm aus einem vorhandenen Ordner."
            : u"The current folder cannot be read (was it deleted?).\r\n"
              u"TERVUN Kestrum keeps its settings there and now closes. Please start the "
              u"program from an existing folder.",
        ToUtf16(constants::_caption), platform::MB_OK | platform::MB_ICONERROR);
    return false;
}

THauptfenster::THauptfenster(QWidget *Parent)
    : QWidget(Parent), ui(std::make_unique<Ui::THauptfenster>()) {
    // Reachable from the frames while the window is still being built.
    Hauptfenster = this;
    window_link::SetLink(&HauptfensterLink());
    RegisterPictures();
    ui->setupUi(this);
    // The program's mark in the title bar and the task bar; the application's dialogs show it too.
    const QIcon Icon(QStringLiteral(":/pictures/tervun.svg"));
    QGuiApplication::setWindowIcon(Icon);
    setWindowIcon(Icon);
    // The form holds no version; the caption takes it from the build.
    setWindowTitle(QString::fromUtf8(constants::WindowCaption.data(),
                                     qsizetype(constants::WindowCaption.size())));

    Ui::THauptfenster &F = *ui;
    using W = THauptfenster;
    SideMenu = {{
        {F.Frame_Tervun1, F.BTervun, F.LB_Tervun, &W::LB_TervunClick, &W::LB_TervunMouseEnter,
         &W::LB_TervunMouseLeave},
        {F.Frame_TervunMSG1, F.BTervunMSG, F.LB_TervunMSG, &W::LB_TervunMSGClick,
         &W::LB_TervunMSGMouseEnter, &W::LB_TervunMSGMouseLeave},
        {F.Frame_Wipe1, F.BWipe, F.LB_Wipe, &W::LB_WipeClick, &W::LB_WipeMouseEnter,
         &W::LB_WipeMouseLeave},
        {F.Frame_PGen1, F.BPGen, F.LB_PGen, &W::LB_PGenClick, &W::LB_PGenMouseEnter,
         &W::LB_PGenMouseLeave},
        {F.Frame_Einstellungen1, F.BEinstellungen, F.LB_Einstellungen, &W::LB_EinstellungenClick,
         &W::LB_EinstellungenMouseEnter, &W::LB_EinstellungenMouseLeave},
        {F.Frame_Version1, nullptr, F.IInfo, &W::IInfoClick, nullptr, nullptr},
    }};
    for (const SideEntry &Entry : SideMenu) {
        TClickable *Label = Entry.Label;
        connect(Label, &TClickable::clicked, this,
                [this, Label, Click = Entry.Click] { (this->*Click)(Label); });
        if (auto *Hovered = qobject_cast<TLabel *>(Label)) {
            connect(Hovered, &TLabel::mouseEntered, this,
                    [this, Label, Enter = Entry.Enter] { (this->*Enter)(Label); });
            connect(Hovered, &TLabel::mouseLeft, this,
                    [this, Label, Leave = Entry.Leave] { (this->*Leave)(Label); });
        }
    }
    connect(F.ILogo_NS, &TImage::clicked, this, [this] { ILogo_NSClick(ui->ILogo_NS); });
    connect(F.IUpdateInfo, &TImage::clicked, this, [this] { ILogo_NSClick(ui->IUpdateInfo); });

    // By keyboard: the side menu first, then the update logo and icon, then the frame on
    // screen; the form's order would put the frames amid the side menu.
    QWidget *Previous = nullptr;
    std::vector<TClickable *> Controls;
    for (const SideEntry &Entry : SideMenu)
        Controls.push_back(Entry.Label);
    Controls.insert(Controls.end(), {F.ILogo_NS, F.IUpdateInfo});
    for (TClickable *Control : Controls) {
        Control->setKeyboardClickable(true);
        if (Previous != nullptr)
            setTabOrder(Previous, Control);
        Previous = Control;
    }
    // As between the pages of a tab widget.
    const auto StepKeys = [this](std::initializer_list<QKeySequence> Keys, int Step) {
        for (const QKeySequence &Key : Keys)
            connect(new QShortcut(Key, this), &QShortcut::activated, this,
                    [this, Step] { StepFrame(Step); });
    };
    StepKeys({QKeySequence(Qt::CTRL | Qt::Key_PageDown), QKeySequence(Qt::CTRL | Qt::Key_Tab)}, 1);
    StepKeys({QKeySequence(Qt::CTRL | Qt::Key_PageUp),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)},
             -1);

    FormCreate(this);
}

TFrame_Einstellungen &THauptfenster::SettingsFrame() const {
    return *ui->Frame_Einstellungen1;
}

THauptfenster::~THauptfenster() {
    if (Hauptfenster == this)
        Hauptfenster = nullptr;
}

void THauptfenster::FormCreate(QObject *Sender) {
    // AppDir is the working directory, not the program's folder; it holds the settings file
    // alone. Modules, the updater and the files the update check compares come from ModuleDir.
    AppDir = platform::CurrentDirectory() + platform::PathDelimiter;

    resize(settings_file::DefaultClientWidth, settings_file::DefaultClientHeight);
    CentreOnScreen();

    // The erase frame's progress images have no pictures of their own: they take the file
    // frame's.
    ui->Frame_Wipe1->SetProgressPictures(ui->Frame_Tervun1->ProgressBarPicture(),
                                         ui->Frame_Tervun1->ProgressPicture());

    // The file frame is the one shown first, so its side button is the highlighted one.
    for (const SideEntry &Entry : SideMenu)
        if (Entry.Button != nullptr)
            Entry.Button->setPicture(
                (&Entry == &SideMenu.front() ? ui->BOver : ui->BOut)->picture());

    // The update logo's words, left of its bar, in the language applied.
    QFont LogoFont(QStringLiteral("DejaVu Sans"));
    LogoFont.setPixelSize(12);
    // Unhinted, as the outlines the picture once carried.
    LogoFont.setHintingPreference(QFont::PreferNoHinting);
    ui->ILogo_NS->setCaptionStyle(LogoFont, QColor(0xe4, 0xe6, 0xe8), QPointF(13, 15));
    ui->ILogo_NS->setCaption(
        QString::fromStdU16String(lang_texts::ProgramTextW(lang_texts::UpdateLogoCaption)));

    // Without a language module in the program's folder there is nothing to choose from.
    ui->Frame_Einstellungen1->InitializeLanguage();
    if (ui->Frame_Einstellungen1->LangFiles.empty())
        ui->Frame_Einstellungen1->EnableLanguageBox(false);

    // A settings file that cannot be read or written is reported and the start goes on.
    settings_ini::ReadINI();

    FormResize(Sender);

    // The update check; synchronous, so the window appears once it has its answer.
    if (update_check::CheckForUpdates(ModuleDir()) != 0)
        ui->IUpdateInfo->setVisible(true);
}

void THauptfenster::FormShow(QObject *) {
    using namespace tervun_dll;
    // By the full path of the file in the program's folder, never through the loader's search.
    const std::string EnginePath = ModuleFile(EngineFileName());
    if (platform::FileExists(EnginePath))
        LoadTRVDll(EnginePath.c_str());

    CheckTRVDllVersion();

    // Every frame comes visible from its form; only the file frame, the first, stays.
    for (std::size_t I = 1; I < SideMenu.size(); ++I)
        SideMenu[I].Frame->hide();
    FocusFirstControl(SideMenu.front().Frame);

    // After the version test, so that only an engine it accepted gives its matrix.
    TFrame_Tervun *Trv = ui->Frame_Tervun1;
    SetEngineDefaults(Trv->EngineDataPAS);

    // The message frame starts from a copy; from now on each frame keeps its own.
    ui->Frame_TervunMSG1->EngineDataPAS = Trv->EngineDataPAS;

    platform::ProcessMessages();
}

void THauptfenster::FormClose(QObject *) {
    // The clipboard may hold a password or a decrypted message: whatever it holds is gone.
    QClipboard *Clipboard = QGuiApplication::clipboard();
    Clipboard->setText(QString());
    Clipboard->clear();
    // Text selected in the window (a password, a decrypted message) stays pasteable with the
    // middle button as long as the program owns the selection; another program's is left alone.
    if (Clipboard->ownsSelection())
        Clipboard->clear(QClipboard::Selection);

    // A settings file that cannot be written is reported, and the window closes all the same:
    // the user must always be able to end the program.
    settings_ini::WriteINI();
}

void THauptfenster::CentreOnScreen() {
    if (const QScreen *Screen = QGuiApplication::primaryScreen()) {
        const QRect Area = Screen->geometry();
        move(int(std::floor(Area.width() * 0.5 - width() * 0.5)),
             int(std::floor(Area.height() * 0.5 - height() * 0.5)));
    }
}

void THauptfenster::Fehler(uint8_t Code) {
    using namespace lang_texts;
    std::u16string Text;
    unsigned Icon = platform::MB_ICONERROR;
    switch (Code) {
    case fehler::EngineNotReady:
        Text = LangMessage(EngineNotReadyMessage);
        break;
    case fehler::NoText:
        Text = LangMessage(NoTextMessage);
        Icon = platform::MB_ICONWARNING;
        break;
    case fehler::NoMessage:
        Text = LangMessage(NoEncryptedMessage);
        Icon = platform::MB_ICONWARNING;
        break;
    case fehler::FileNotFound:
        Text = LangMessage(FileNotFoundMessage);
        break;
    case fehler::FileNotAccessible:
        Text = LangMessage(FileNotAccessibleMessage);
        break;
    case fehler::Unexpected:
        Text = LangMessage(UnexpectedErrorMessage);
        break;
    case fehler::EngineVersion:
        Text =
            FormatLangText(LangMessage(EngineVersionMessage), ToUtf16(constants::ProgramVersion));
        break;
    case fehler::LanguageMissing:
        Text = ProgramTextW(LanguageFileMissing);
        break;
    case fehler::TooLong:
        Text = LangMessage(TooLongMessage);
        break;
    case fehler::EraseFailed:
        Text = LangMessage(EraseFailedMessage);
        break;
    case fehler::EraseKeepsCopies:
        Text = lang_texts::ProgramTextW(lang_texts::EraseKeepsCopies);
        break;
    default:
        Text = ProgramTextW(UndefinedError);
        break;
    }
    platform::MessageBox(this, Text, ToUtf16(constants::_caption), platform::MB_OK | Icon);
}

void THauptfenster::CheckTRVDllVersion() {
    using namespace tervun_dll;
    uint32_t Version[3] = {0, 0, 0};
    EngineVersion = "n/a";
    if (TRVDllState == module_state::Ready) {
        TervunGetVersion(Version);
        EngineVersion = std::to_string(Version[0]) + "." + std::to_string(Version[1]) + "." +
                        std::to_string(Version[2]);
        if (Version[0] != TERVUN_VERSION_MAJOR || Version[1] != TERVUN_VERSION_MINOR) {
            Fehler(fehler::EngineVersion);
            TRVDllState = module_state::Incomplete;
        }
    }
    ShowVersionText();
}

void THauptfenster::ShowVersionText() {
    // The product line stays; the build date and the maker's notice follow the language.
    const std::string_view Product =
        constants::_version.substr(0, constants::_version.find("\r\n"));
    QString Notice = QString::fromStdU16String(lang_texts::ProgramTextW(lang_texts::MakersNotice));
    Notice.replace(u'\n', QStringLiteral("\r\n"));
    const QString Text =
        QString::fromUtf8(Product) + QStringLiteral("\r\n") +
        QString::fromStdU16String(lang_texts::ProgramTextW(lang_texts::CompiledOn)) +
        QStringLiteral("\r\n") + Notice + QStringLiteral("\r\n\r\n") +
        QStringLiteral("TERVUN Kestrum Crypt Engine Version: ") +
        QString::fromStdString(EngineVersion) + QStringLiteral("\r\n\r\n\r\n") +
        QString::fromUtf8(constants::_version_end);
    ui->Frame_Version1->ShowVersion(Text);
}

void THauptfenster::ApplyTexts() {
    using namespace lang_texts;
    ApplyLangTexts({
        {FileFrameLabel, ui->LB_Tervun},
        {MessageFrameLabel, ui->LB_TervunMSG},
        {EraseFrameLabel, ui->LB_Wipe},
        {SettingsFrameLabel, ui->LB_Einstellungen},
        TextTarget::Hint(UpdateLogoHint, ui->ILogo_NS),
        TextTarget::Hint(UpdateInfoHint, ui->IUpdateInfo),
        TextTarget::Hint(VersionInfoHint, ui->IInfo),
        {PasswordFrameLabel, ui->LB_PGen},
    });
    ui->Frame_Tervun1->ApplyTexts();
    ui->Frame_TervunMSG1->ApplyTexts();
    ui->Frame_Wipe1->ApplyTexts();
    // The messages that the window and the frames show later.
    for (TextId Id : KeptMessageIds)
        KeepLangText(Id);
    ui->Frame_Einstellungen1->ApplyTexts();
    ui->Frame_PGen1->ApplyTexts();
}

void THauptfenster::ShowProgramTexts() {
    ui->ILogo_NS->setCaption(
        QString::fromStdU16String(lang_texts::ProgramTextW(lang_texts::UpdateLogoCaption)));
    ui->Frame_Tervun1->ShowProgramTexts();
    ui->Frame_TervunMSG1->ShowProgramTexts();
    ui->Frame_Wipe1->ShowProgramTexts();
    ui->Frame_PGen1->ShowProgramTexts();
    ui->Frame_Version1->ShowUsageTerms();
    ShowVersionText();
}

void THauptfenster::EnableButtons(bool Enable) {
    for (const SideEntry &Entry : SideMenu)
        Entry.Label->setEnabled(Enable);
    ui->ILogo_NS->setEnabled(Enable);
}

void THauptfenster::FormResize(QObject *Sender) {
    const int CW = width();
    const int CH = height();
    Ui::THauptfenster &F = *ui;
    F.IBG->resize(CW - F.IBG->x(), CH);
    F.IBG_header->resize(CW, F.IBG_header->height());
    F.ILogo_NS->move(CW - F.ILogo_NS->width() - 20, F.ILogo_NS->y());
    F.IUpdateInfo->move(F.ILogo_NS->x() + F.ILogo_NS->width() - F.IUpdateInfo->width() - 20,
                        F.IUpdateInfo->y());
    F.IInfo->move(F.IInfo->x(), CH - F.IInfo->height() - 21);
    F.BEinstellungen->move(F.BEinstellungen->x(), F.IInfo->y() - 60);
    F.LB_Einstellungen->move(F.LB_Einstellungen->x(), F.IInfo->y() - 60);
    F.FramePanel->resize(CW - F.FramePanel->x() - 26, CH - F.FramePanel->y() - 26);
    F.IBG_mo->resize(F.FramePanel->width(), F.IBG_mo->height());
    F.IBG_ro->move(CW - 26, F.IBG_ro->y());
    F.IBG_l->resize(F.IBG_l->width(), F.FramePanel->height());
    F.IBG_lu->move(F.IBG_lu->x(), F.FramePanel->y() + F.FramePanel->height());
    F.IBG_ru->move(F.IBG_ro->x(), F.IBG_lu->y());
    F.IBG_r->setGeometry(F.IBG_ru->x(), F.IBG_r->y(), F.IBG_r->width(), F.IBG_l->height());
    F.IBG_mu->setGeometry(F.IBG_mu->x(), F.IBG_lu->y(), F.IBG_mo->width(), F.IBG_mu->height());

    const QSize Panel = F.FramePanel->contentsRect().size();
    for (const SideEntry &Entry : SideMenu) {
        Entry.Frame->resize(Panel);
        Entry.Frame->FrameResize(Sender);
    }
}

void THauptfenster::AllButtonsOut() {
    for (const SideEntry &Entry : SideMenu)
        if (Entry.Button != nullptr)
            Entry.Button->setPicture(ui->BOut->picture());
}

const THauptfenster::SideEntry &THauptfenster::EntryOf(const TFrame *Frame) const {
    return *std::find_if(SideMenu.begin(), SideMenu.end(),
                         [Frame](const SideEntry &Entry) { return Entry.Frame == Frame; });
}

void THauptfenster::ShowFrame(const TFrame *Frame) {
    const SideEntry &Entry = EntryOf(Frame);
    if (!Entry.Frame->isHidden())
        return;
    FadeIn(ui->FramePanel->contentsRect().width(), 0, 70, Entry.Frame);
    AllButtonsOut();
    if (Entry.Button != nullptr)
        Entry.Button->setPicture(ui->BOver->picture());
}

void THauptfenster::StepFrame(int Step) {
    // Keys that come while a slide runs are dropped, as between the frames no frame is current.
    if (Sliding > 0)
        return;
    const auto Visible = std::find_if(SideMenu.begin(), SideMenu.end(), [](const SideEntry &Entry) {
        return !Entry.Frame->isHidden();
    });
    if (Visible == SideMenu.end())
        return;
    const auto Count = std::ptrdiff_t(SideMenu.size());
    const SideEntry &Next =
        SideMenu[std::size_t(((Visible - SideMenu.begin()) + Step + Count) % Count)];
    // Locked with the side menu during a long operation.
    if (Next.Label->isEnabled())
        (this->*Next.Click)(Next.Label);
}

void THauptfenster::Hover(const TFrame *Frame, bool Entered) {
    const SideEntry &Entry = EntryOf(Frame);
    if (Entered)
        Entry.Button->setPicture(ui->BOver->picture());
    else if (Entry.Frame->isHidden())
        Entry.Button->setPicture(ui->BOut->picture());
}

// The handlers the form binds; each names its frame, the table does the rest.
void THauptfenster::LB_TervunClick(QObject *) {
    ShowFrame(ui->Frame_Tervun1);
}
void THauptfenster::LB_TervunMSGClick(QObject *) {
    ShowFrame(ui->Frame_TervunMSG1);
}
void THauptfenster::LB_WipeClick(QObject *) {
    ShowFrame(ui->Frame_Wipe1);
}
void THauptfenster::LB_PGenClick(QObject *) {
    ShowFrame(ui->Frame_PGen1);
}
void THauptfenster::LB_EinstellungenClick(QObject *) {
    ShowFrame(ui->Frame_Einstellungen1);
}
void THauptfenster::IInfoClick(QObject *) {
    ShowFrame(ui->Frame_Version1);
}

void THauptfenster::LB_TervunMouseEnter(QObject *) {
    Hover(ui->Frame_Tervun1, true);
}
void THauptfenster::LB_TervunMouseLeave(QObject *) {
    Hover(ui->Frame_Tervun1, false);
}
void THauptfenster::LB_TervunMSGMouseEnter(QObject *) {
    Hover(ui->Frame_TervunMSG1, true);
}
void THauptfenster::LB_TervunMSGMouseLeave(QObject *) {
    Hover(ui->Frame_TervunMSG1, false);
}
void THauptfenster::LB_WipeMouseEnter(QObject *) {
    Hover(ui->Frame_Wipe1, true);
}
void THauptfenster::LB_WipeMouseLeave(QObject *) {
    Hover(ui->Frame_Wipe1, false);
}
void THauptfenster::LB_PGenMouseEnter(QObject *) {
    Hover(ui->Frame_PGen1, true);
}
void THauptfenster::LB_PGenMouseLeave(QObject *) {
    Hover(ui->Frame_PGen1, false);
}
void THauptfenster::LB_EinstellungenMouseEnter(QObject *) {
    Hover(ui->Frame_Einstellungen1, true);
}
void THauptfenster::LB_EinstellungenMouseLeave(QObject *) {
    Hover(ui->Frame_Einstellungen1, false);
}

void THauptfenster::FadeIn(int32_t Start, int32_t End, int32_t Step, TFrame *Frame) {
    const QScopedValueRollback<int> Running(Sliding, Sliding + 1);
    Ui::THauptfenster &F = *ui;
    const int PanelWidth = F.FramePanel->contentsRect().width();
    for (const SideEntry &Entry : SideMenu)
        if (!Entry.Frame->isHidden())
            FadeOut(0, PanelWidth, 90, Entry.Frame);
    platform::Sleep(250);

    // The running width starts at -1: nothing of the frame is to be seen yet.
    int64_t Left = Start;
    int64_t W = -1;
    Frame->setGeometry(int(Left), Frame->y(), 0, Frame->height());
    Frame->show();
    while (int64_t(End) + Step < Left) {
        Left -= Step;
        W += Step;
        Frame->setGeometry(int(Left), Frame->y(), int(std::max<int64_t>(W, 0)), Frame->height());
        platform::ProcessMessages();
        platform::Sleep(10);
    }
    // The panel may have been resized while the frame moved.
    Frame->setGeometry(End, Frame->y(), F.FramePanel->contentsRect().width(), Frame->height());
    // Unless a click during the slide has already sent another frame in.
    if (!Frame->isHidden())
        FocusFirstControl(Frame);
    platform::ProcessMessages();
}

void THauptfenster::FadeOut(int32_t Start, int32_t End, int32_t Step, TFrame *Frame) {
    int64_t Left = Start;
    int64_t W = Frame->width();
    Frame->move(int(Left), Frame->y());
    while (int64_t(End) - Step > Left) {
        Left += Step;
        W -= Step;
        Frame->setGeometry(int(Left), Frame->y(), int(std::max<int64_t>(W, 0)), Frame->height());
        platform::ProcessMessages();
        platform::Sleep(10);
    }
    Frame->setGeometry(End, Frame->y(), 0, Frame->height());
    // Qt passes the focus of a control that is hidden on only to a control it can show; with
    // every other frame hidden there is none and the hidden control would keep the keys. Until
    // a frame comes in, the window itself takes them.
    if (QWidget *Focus = focusWidget(); Focus != nullptr && Frame->isAncestorOf(Focus))
        setFocus(Qt::OtherFocusReason);
    Frame->hide();
    platform::ProcessMessages();
}

void THauptfenster::ILogo_NSClick(QObject *) {
    // From the program's folder alone, and only a file nobody else could have put there: the
    // working directory may be a folder of downloads.
    const std::string Updater = ModuleFile("Updater" + std::string(platform::ProgramSuffix));
    const std::u16string Caption = ToUtf16(constants::_caption);
    const unsigned Style = platform::MB_YESNO | platform::MB_ICONQUESTION;
    if (!platform::IsTrustedFile(Updater)) {
        if (platform::MessageBox(this, lang_texts::LangMessage(lang_texts::NoUpdaterQuestion),
                                 Caption, Style) == platform::IDYES)
            platform::ShellOpenUrl(this, ProductWebPage());
        return;
    }
    if (platform::MessageBox(this, lang_texts::LangMessage(lang_texts::StartUpdaterQuestion),
                             Caption, Style) != platform::IDYES)
        return;
    // The window closes first (clipboard, settings file); a close that was refused starts
    // nothing.
    if (close())
        platform::ShellStartProgram(this, Updater);
}

void THauptfenster::showEvent(QShowEvent *Event) {
    QWidget::showEvent(Event);
    if (Shown)
        return;
    // The engine is loaded and the records are filled once, when the window is first shown.
    Shown = true;
    FormShow(this);
}

void THauptfenster::closeEvent(QCloseEvent *Event) {
    FormClose(this);
    Event->accept();
}

void THauptfenster::resizeEvent(QResizeEvent *Event) {
    QWidget::resizeEvent(Event);
    FormResize(this);
}
