// Opens a main window with a button, writes and reads a value in the settings store (the
// registry under HKEY_CURRENT_USER on Windows), prints the platform and style names and
// quits from a timer.
#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    QMainWindow window;
    window.setWindowTitle("Toolchain check");
    auto *button = new QPushButton("Close", &window);
    window.setCentralWidget(button);
    QObject::connect(button, &QPushButton::clicked, &window, &QMainWindow::close);
    window.show();

    bool settingsOk = false;
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Quenvale", "TaiToolchainCheck");
        settings.setValue("Check/Value", "Grüße 42");
        settings.sync();
    }
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Quenvale", "TaiToolchainCheck");
        settingsOk = settings.value("Check/Value").toString() == QString("Grüße 42");
        std::printf("settings file: %s\n", qPrintable(settings.fileName()));
        settings.remove("");
    }

    int result = 1;
    QTimer::singleShot(200, &app, [&] {
        std::printf("platform=%s style=%s settings=%s\n", qPrintable(QGuiApplication::platformName()),
                    qPrintable(app.style()->name()), settingsOk ? "ok" : "FAILED");
        std::fflush(stdout);
        result = settingsOk && window.isVisible() ? 0 : 1;
        app.quit();
    });
    app.exec();
    return result;
}
