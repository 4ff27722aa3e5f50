/*
 * Opens an address in the desktop's browser or starts a program detached, and hands either call to
 * the handler set through SetShellHandler whenever one is installed.
 */
#include "platform/shell.h"

#include <QDesktopServices>
#include <QProcess>
#include <QString>
#include <QUrl>

#include <utility>

namespace platform {

namespace {

ShellHandler &Redirect() {
    static ShellHandler Handler;
    return Handler;
}

} // namespace

bool ShellOpenUrl(QWidget *Owner, const std::string &Url) {
    if (Redirect())
        return Redirect()(ShellCall{Owner, ShellAction::OpenUrl, Url});
    // StrictMode makes a malformed address invalid, so the call can fail instead of opening a
    // guessed address.
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(Url), QUrl::StrictMode));
}

bool ShellStartProgram(QWidget *Owner, const std::string &Path) {
    if (Redirect())
        return Redirect()(ShellCall{Owner, ShellAction::StartProgram, Path});
    return QProcess::startDetached(QString::fromStdString(Path), {});
}

ShellHandler SetShellHandler(ShellHandler Handler) {
    return std::exchange(Redirect(), std::move(Handler));
}

} // namespace platform
