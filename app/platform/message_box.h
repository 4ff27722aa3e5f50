// Modal message boxes. Style, answer and icon values keep the meanings of the system the
// program was designed on, so callers and tests use the same numbers.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class QWidget;

namespace platform {

// Buttons (low four bits of the style).
inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_YESNO = 0x04;
// Icons.
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

struct MessageBoxCall {
    QWidget *Owner; // null: no owner window
    std::u16string Text;
    std::u16string Caption;
    unsigned Style;
};

// Shows a box modal to Owner and returns the answer when the user has closed it. An empty
// text or caption shows as empty.
int MessageBox(QWidget *Owner, std::u16string_view Text, std::u16string_view Caption,
               unsigned Style);

// Redirects every box to Handler, which returns the answer; an empty handler restores the
// real boxes. Returns the handler that was installed before.
using MessageBoxHandler = std::function<int(const MessageBoxCall &)>;
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler Handler);

} // namespace platform
