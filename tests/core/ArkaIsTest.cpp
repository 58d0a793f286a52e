// Work off the view's thread: late answers of older requests are dropped, an answer never reaches
// an object that is gone, and answers run on the thread their owner lives on.

#include "core/ArkaIs.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <future>
#include <mutex>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A gate a piece of work waits at until the test opens it; it opens at the latest when the test
// leaves its scope, so that a failed assertion never leaves a pool thread waiting.
struct Kapi {
    std::promise<void> soz;
    std::shared_future<void> bekle = soz.get_future().share();
    std::once_flag bir;
    void ac() {
        std::call_once(bir, [this] { soz.set_value(); });
    }
};

struct KapiSahibi {
    std::shared_ptr<Kapi> kapi = std::make_shared<Kapi>();
    ~KapiSahibi() { kapi->ac(); }
};

// Every piece of work has ended and every answer it posted has been delivered (or dropped).
void hepsiBitsin() {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(ArkaIsTest, TheAnswersOfEveryRequestOfOneGenerationLand) {
    ArkaIs is;
    std::vector<int> gelen;
    for (int i = 0; i < 3; ++i)
        is.baslat([i] { return i; }, [&](int n) { gelen.push_back(n); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return gelen.size() == 3; }, 20000));
    std::sort(gelen.begin(), gelen.end());
    EXPECT_EQ(gelen, (std::vector<int>{0, 1, 2}));
}

TEST(ArkaIsTest, ALateAnswerOfAnOlderRequestIsDropped) {
    struct Durum {
        const char* ad;
        bool yerine; // the newer request replaces (rather than the older being made stale alone)
    } const durumlar[] = {{"a newer request", true}, {"the requests made stale", false}};
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        ArkaIs is;
        KapiSahibi sahibi;
        auto kapi = sahibi.kapi;
        QStringList gelen;
        is.baslat(
            [kapi] {
                kapi->bekle.wait();
                return QStringLiteral("old");
            },
            [&](const QString& s) { gelen << s; });
        if (d.yerine) {
            is.yerineBaslat([] { return QStringLiteral("new"); }, [&](const QString& s) { gelen << s; });
            ASSERT_TRUE(QTest::qWaitFor([&] { return !gelen.isEmpty(); }, 20000));
        } else {
            is.eskit();
        }
        kapi->ac();
        hepsiBitsin();
        EXPECT_EQ(gelen, d.yerine ? QStringList{"new"} : QStringList{});
    }
}

TEST(ArkaIsTest, AnAnswerAfterItsOwnerIsGoneNeverRuns) {
    KapiSahibi sahibi;
    auto kapi = sahibi.kapi;
    auto calisti = std::make_shared<int>(0);
    auto is = std::make_unique<ArkaIs>();
    is->baslat(
        [kapi] {
            kapi->bekle.wait();
            return 1;
        },
        [calisti](int) { ++*calisti; });
    auto sahip = std::make_unique<QObject>();
    ArkaIs::calistir(
        sahip.get(),
        [kapi] {
            kapi->bekle.wait();
            return 2;
        },
        [calisti](int) { ++*calisti; });
    is.reset();
    sahip.reset();
    kapi->ac();
    hepsiBitsin();
    EXPECT_EQ(*calisti, 0);
}

TEST(ArkaIsTest, TheAnswerRunsOnTheOwnersThreadAndTheWorkOffIt) {
    QThread iplik;
    iplik.start();
    QObject yer;
    yer.moveToThread(&iplik);
    std::unique_ptr<ArkaIs> is;
    std::promise<std::pair<QThread*, QThread*>> cevap; // the work's thread, the answer's thread
    QMetaObject::invokeMethod(
        &yer,
        [&] {
            is = std::make_unique<ArkaIs>();
            is->baslat([] { return QThread::currentThread(); },
                       [&](QThread* isinki) {
                           cevap.set_value({isinki, QThread::currentThread()});
                       });
        },
        Qt::BlockingQueuedConnection);
    auto gelecek = cevap.get_future();
    ASSERT_EQ(gelecek.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const auto [isinki, cevabinki] = gelecek.get();
    EXPECT_EQ(cevabinki, &iplik);
    EXPECT_NE(isinki, &iplik);
    EXPECT_NE(isinki, QThread::currentThread());
    QMetaObject::invokeMethod(
        &yer, [&] { is.reset(); }, Qt::BlockingQueuedConnection);
    iplik.quit();
    iplik.wait();
}

// A view's own pool that is cleared (as its destructor does) drops the work not yet started: that
// work gives no answer, the running one still does.
TEST(ArkaIsTest, WorkTakenOffItsPoolBeforeItRanGivesNoAnswer) {
    QThreadPool havuz;
    havuz.setMaxThreadCount(1);
    KapiSahibi sahibi, basladi;
    auto kapi = sahibi.kapi;
    QStringList gelen;
    {
        ArkaIs is(&havuz);
        is.baslat(
            [kapi, b = basladi.kapi] {
                b->ac();
                kapi->bekle.wait();
                return QStringLiteral("ran");
            },
            [&](const QString& s) { gelen << s; });
        is.baslat([] { return QStringLiteral("queued"); }, [&](const QString& s) { gelen << s; });
        ASSERT_EQ(basladi.kapi->bekle.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        havuz.clear();
        kapi->ac();
        havuz.waitForDone();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !gelen.isEmpty(); }, 20000));
        hepsiBitsin();
    }
    EXPECT_EQ(gelen, QStringList{"ran"});
}
