/*
 * Shows a modal Qt message box described by a Windows-style style word and returns a Windows-style
 * answer, unless a handler set through SetMessageBoxHandler takes the call instead. The low four
 * bits of Style choose the buttons and the next four choose the icon.
 */
#include "platform/message_box.h"

#include <QMessageBox>
#include <QString>

#include <utility>

namespace platform {

namespace {

QString ToQString(std::u16string_view Text) {
    return QString::fromUtf16(Text.data(), qsizetype(Text.size()));
}

MessageBoxHandler &Redirect() {
    static MessageBoxHandler Handler;
    return Handler;
}

// Only bits 0xF0 pick the icon, and a value matching none of the four constants shows no icon.
QMessageBox::Icon IconOf(unsigned Style) {
    switch (Style & 0xF0u) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

int MessageBox(QWidget *Owner, std::u16string_view Text, std::u16string_view Caption,
               unsigned Style) {
    if (Redirect())
        return Redirect()(
            MessageBoxCall{Owner, std::u16string(Text), std::u16string(Caption), Style});

    // Any button code other than MB_YESNO gets a single OK button, and then the answer is always
    // IDOK.
    const bool YesNo = (Style & 0x0Fu) == MB_YESNO;
    QMessageBox Box(IconOf(Style), ToQString(Caption), ToQString(Text),
                    YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, Owner);
    // With plain text, markup-like characters in Text are shown as typed.
    Box.setTextFormat(Qt::PlainText);
    // Escape then answers No.
    if (YesNo)
        Box.setEscapeButton(QMessageBox::No);
    const int Answer = Box.exec();
    if (!YesNo)
        return IDOK;
    return Answer == QMessageBox::Yes ? IDYES : IDNO;
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler Handler) {
    return std::exchange(Redirect(), std::move(Handler));
}

} // namespace platform
