// MirlPlay's entry. For now it brings the application up and exits once the
// event loop has turned; the shell grows here subsystem by subsystem.
#include <QApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("MirlPlay");
    std::fprintf(stderr, "MirlPlay started\n");
    QTimer::singleShot(0, &application, &QApplication::quit);
    return QApplication::exec();
}
