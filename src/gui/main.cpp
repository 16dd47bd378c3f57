#include <QApplication>
#include <QMainWindow>

// FIXME: replaced by the application object once the main window exists.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Pressvault");
    window.show();
    return app.exec();
}
