// The program body of Tervun.
#include "logic/constants.h"
#include "logic/text_convert.h"
#include "modules/tervun_dll.h"
#include "platform/http.h"
#include "platform/message_queue.h"
#include "platform/termination.h"
#include "window/hauptfenster.h"
#include "window/lang_load.h"

#include <QApplication>
#include <QLocale>
#include <QString>

int main(int argc, char *argv[]) {
    QApplication Application(argc, argv);
    // The application title.
    QApplication::setApplicationName(text_convert::ToQString(constants::_caption));
    // Ties the window to the desktop entry tervun.desktop (the task bar's icon under Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("tervun"));
    // The update check's download library loads while the window is built.
    platform::PrepareHttp();
    // trvcore's long routines keep the window alive through this handler.
    platform::InstallTrvcoreMessageHandler();
    // A logout or kill ends a running operation cleanly instead of mid-file.
    platform::EndOperationsOnTermination([] {
        if (tervun_dll::TRVDllState == module_state::Ready)
            tervun_dll::TervunAbort();
    });
    // Until a language module with a language tag is applied, the buttons and dialogs that Qt
    // draws itself speak the system's language.
    lang_texts::UseQtLanguage(QLocale::system());

    // Everything the program loads and keeps lies in the working directory.
    if (!StartDirectoryUsable())
        return 1;

    int Result = 0;
    {
        THauptfenster Window;
        Window.show();
        if (!platform::TerminationRequested())
            Result = QApplication::exec();
    }
    // The crypt engine is unloaded by its unit's finalisation at exit.
    return Result;
}
