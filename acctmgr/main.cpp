// mendrel: the account-set manager.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("账套管理"));
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("账套管理"));
    main.show();
    return app.exec();
}
