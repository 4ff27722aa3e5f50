// Opening a web page or starting a program, as the desktop shell does.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace platform {

enum class ShellAction { OpenUrl, StartProgram };

struct ShellCall {
    QWidget *Owner;
    ShellAction Action;
    std::string Target; // the address, or the program's full path (UTF-8)
};

// Opens Url in the user's web browser. False when nothing could open it.
bool ShellOpenUrl(QWidget *Owner, const std::string &Url);
// Starts the program at Path, detached, without arguments and without a shell in between.
bool ShellStartProgram(QWidget *Owner, const std::string &Path);

// Redirects both to Handler (tests); an empty handler restores the real shell. Returns the
// handler installed before.
using ShellHandler = std::function<bool(const ShellCall &)>;
ShellHandler SetShellHandler(ShellHandler Handler);

} // namespace platform
