// The baseline of HostStartBench: a program with a login at its least. It reads the password from
// standard input, checks it against the Argon2id hash string given as its argument (the hash
// carries its own parameters), shows a bare main window and quits once the window is up.
#include <QApplication>
#include <QMainWindow>
#include <QTextStream>
#include <QTimer>
#include <sodium.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2 || sodium_init() < 0) return 2;
    const QByteArray hash(argv[1]);
    QTextStream in(stdin);
    const QByteArray password = in.readLine().toUtf8();
    if (crypto_pwhash_str_verify(hash.constData(), password.constData(), password.size()) != 0) return 3;
    QMainWindow win;
    win.resize(1100, 760);
    win.show();
    QTimer::singleShot(0, &win, &QWidget::close);
    return app.exec();
}
