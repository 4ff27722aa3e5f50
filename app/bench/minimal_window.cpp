// The yardstick of the start-up bench: the smallest Qt Widgets program that shows a window of
// the main window's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[]) {
    QApplication Application(argc, argv);
    QWidget Window;
    Window.resize(900, 600);
    Window.show();
    return QApplication::exec();
}
