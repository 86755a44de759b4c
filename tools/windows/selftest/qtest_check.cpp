// A QtTest case that shows a widget and clicks it, as the window tests do. CTest runs it
// with QT_QPA_PLATFORM=offscreen: the first case fails when that setting does not reach
// the program (Wine passes no QT_* variable unless it is handed on as WINEQT_*), or when
// the offscreen platform has no fonts to lay text out with.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class QTestCheck : public QObject {
    Q_OBJECT
private slots:
    void runsOffscreenWithFonts()
    {
        QCOMPARE(QGuiApplication::platformName(), QString("offscreen"));
        QVERIFY(!QFontDatabase::families().isEmpty());
    }

    void clicksAButton()
    {
        QPushButton button("Import");
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QVERIFY(button.sizeHint().width() > button.fontMetrics().horizontalAdvance("Import"));
        QSignalSpy clicked(&button, &QPushButton::clicked);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
    }
};

QTEST_MAIN(QTestCheck)
#include "qtest_check.moc"
