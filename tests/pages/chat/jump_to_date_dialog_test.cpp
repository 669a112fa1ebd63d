#include "app/qml_views.h"

#include <QDate>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>
#include <memory>

namespace zv {
namespace {

// What the dialog answered.
class DialogAnswers : public QObject {
    Q_OBJECT
public slots:
    void picked(double dayMs) { days.append(qint64(dayMs)); }
    void cancelled() { ++cancels; }

public:
    QList<qint64> days;
    int cancels = 0;
};

qint64 midnight(int year, int month, int day) {
    return QDate(year, month, day).startOfDay().toMSecsSinceEpoch();
}

TEST(JumpToDateDialogTest, OffersTheMonthsBetweenItsBoundsAndAnswersOncePerAsk) {
    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQuickWindow window;
    window.resize(800, 600);
    QQmlComponent component(
        &engine, QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/pages/JumpToDateDialog.qml")));
    std::unique_ptr<QObject> dialog(component.createWithInitialProperties(
        {{QStringLiteral("parent"), QVariant::fromValue<QObject *>(window.contentItem())},
         {QStringLiteral("animationsDisabled"), true}}));
    ASSERT_TRUE(dialog) << component.errorString().toStdString();
    DialogAnswers answers;
    QObject::connect(dialog.get(), SIGNAL(picked(double)), &answers, SLOT(picked(double)));
    QObject::connect(dialog.get(), SIGNAL(cancelled()), &answers, SLOT(cancelled()));
    const auto ask = [&](qint64 first, qint64 initial, qint64 last) {
        QMetaObject::invokeMethod(dialog.get(), "ask", Q_ARG(QVariant, double(first)),
                                  Q_ARG(QVariant, double(initial)), Q_ARG(QVariant, double(last)));
        QCoreApplication::processEvents();
    };
    const auto call = [&](const char *method, QVariant argument = {}) {
        if (argument.isValid()) {
            QMetaObject::invokeMethod(dialog.get(), method, Q_ARG(QVariant, argument));
        } else {
            QMetaObject::invokeMethod(dialog.get(), method);
        }
        QCoreApplication::processEvents();
    };
    const qint64 first = midnight(2023, 9, 10);
    const qint64 last = midnight(2023, 11, 14);

    // A start after the last day opens at the last day.
    ask(first, midnight(2023, 11, 20) + 3'600'000, last);
    EXPECT_TRUE(dialog->property("visible").toBool());
    EXPECT_EQ(qint64(dialog->property("selectedDayMs").toDouble()), last);
    EXPECT_EQ(dialog->property("shownMonth").toInt(), 10);
    EXPECT_FALSE(dialog->property("canGoForward").toBool());
    EXPECT_TRUE(dialog->property("canGoBack").toBool());
    call("showMonth", -1);
    call("showMonth", -1);
    EXPECT_EQ(dialog->property("shownMonth").toInt(), 8);
    EXPECT_FALSE(dialog->property("canGoBack").toBool()) << "nothing before the first month";
    call("jump");
    EXPECT_EQ(answers.days, QList<qint64>{last});
    EXPECT_EQ(answers.cancels, 0);

    ask(first, midnight(2023, 10, 3) + 7'200'000, last);
    EXPECT_EQ(qint64(dialog->property("selectedDayMs").toDouble()), midnight(2023, 10, 3));
    call("close");
    EXPECT_EQ(answers.cancels, 1) << "closed without a day";
    EXPECT_EQ(answers.days.size(), 1);
}

} // namespace
} // namespace zv

#include "jump_to_date_dialog_test.moc"
