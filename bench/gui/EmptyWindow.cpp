// The reference for the desktop program's start: a Qt application that shows one empty
// 400 x 300 window and nothing else, so the time to its first map and its memory are Qt's own.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(400, 300);
    window.show();
    return QApplication::exec();
}
