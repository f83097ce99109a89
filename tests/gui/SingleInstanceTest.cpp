// One tray program per user: a later start hands its --drive values to the running one.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/SingleInstance.h"
#include "tests/gui/MainFormRig.h"

namespace zenolt::testing {
namespace {

TEST(SingleInstance, LaterStartsHandTheirDrivesToTheRunningOne) {
    EnsureGuiApp();
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/zenolt.socket");

    SingleInstance alone(path);
    EXPECT_FALSE(alone.HandToRunning({QStringLiteral("/media/a:zip")}, 500)) << "nobody runs yet";

    std::vector<QStringList> received;
    SingleInstance running(path);
    ASSERT_TRUE(running.Listen([&](const QStringList& values) { received.push_back(values); }));

    struct Case {
        QStringList values;
    };
    const Case cases[] = {
        {{QStringLiteral("/media/a:zip"), QStringLiteral("/media/b c:cdrom")}},
        {{}},  // a start without --drive hands over nothing and still ends
        {{QStringLiteral("/media/ä")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.join(QLatin1Char(' ')).toStdString());
        const size_t before = received.size();
        SingleInstance later(path);
        EXPECT_TRUE(later.HandToRunning(c.values, 2000));
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), before + 1, 3000);
        EXPECT_EQ(received.back(), c.values);
    }
}

// A program that crashed leaves its socket file: the next start runs instead of handing over.
TEST(SingleInstance, LeftoverSocketIsReplaced) {
    EnsureGuiApp();
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/zenolt.socket");
    {
        QFile leftover(path);
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    }
    SingleInstance starting(path);
    EXPECT_FALSE(starting.HandToRunning({}, 500));
    int calls = 0;
    ASSERT_TRUE(starting.Listen([&](const QStringList&) { ++calls; }));
    SingleInstance later(path);
    EXPECT_TRUE(later.HandToRunning({}, 2000));
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 3000);
}

}  // namespace
}  // namespace zenolt::testing
