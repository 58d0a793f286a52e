// The decision file and the wait for it.

#include "engine/Karar.h"

#include "core/Dosya.h"
#include "core/Json.h"
#include "tests/support/GeciciOrtam.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A clock that moves only when the wait sleeps, and counts the reads of the decision file's turns.
struct SahteSaat {
    double simdi = 1000;
    int uyku = 0;
    std::function<void(int)> her; // called after each sleep with its number
    KararBekleme bekleme(double sure = 7200) {
        KararBekleme b;
        b.sure = sure;
        b.saat = [this] { return simdi; };
        b.uyu = [this](double sn) {
            simdi += sn;
            ++uyku;
            if (her) her(uyku);
        };
        b.uygulamayiAc = [] {};
        return b;
    }
};

} // namespace

TEST(KararTest, RecordNeedsBothKeys) {
    EXPECT_EQ(Karar::fromJson(QJsonDocument::fromJson(R"({"islem":"cikar","sec":[4,1]})").object()),
              (Karar{KararIslemi::cikar, {4, 1}}));
    EXPECT_FALSE(Karar::fromJson(QJsonDocument::fromJson(R"({"islem":"yedekle"})").object()));
    EXPECT_FALSE(Karar::fromJson(QJsonDocument::fromJson(R"({"sec":[]})").object()));
    EXPECT_FALSE(Karar::fromJson(QJsonDocument::fromJson(R"({"islem":"yedekle","sec":[1.5]})").object()));
    EXPECT_FALSE(Karar::fromJson(QJsonDocument::fromJson(R"({"islem":3,"sec":[]})").object()));
    Karar k{KararIslemi::yedekle, {0, 7}};
    EXPECT_EQ(Karar::fromJson(k.toJson()), k);
}

TEST(KararTest, EachActionKeepsItsWordAndAnyOtherWordMeansNotNow) {
    const struct {
        const char* metin;
        KararIslemi islem;
        bool yazilir; // written back as the same word
    } durumlar[] = {
        {"yedekle", KararIslemi::yedekle, true}, {"cikar", KararIslemi::cikar, true},
        {"iptal", KararIslemi::iptal, true},     {"", KararIslemi::iptal, false},
        {"sonra", KararIslemi::iptal, false},    {"Yedekle", KararIslemi::iptal, false},
    };
    for (const auto& d : durumlar) {
        const QJsonObject o{{"islem", d.metin}, {"sec", QJsonArray{}}};
        const std::optional<Karar> k = Karar::fromJson(o);
        ASSERT_TRUE(k) << d.metin;
        EXPECT_EQ(k->islem, d.islem) << d.metin;
        EXPECT_EQ(k->toJson().toObject().value("islem").toString() == d.metin, d.yazilir) << d.metin;
    }
}

TEST(KararTest, AnswerArrivesAfterAnIncompleteFile) {
    GeciciOrtam o;
    SahteSaat s;
    s.her = [&](int n) {
        if (n == 3) o.dosya("durum/is/karar.json", R"({"islem":"yedekle"})"); // "sec" missing: not yet
        if (n == 5) o.dosya("durum/is/karar.json", "{\"islem\":\"yed");       // half a file
        if (n == 7) (void)Yedekleme::kararYaz(Karar{KararIslemi::cikar, {2, 9}});
    };
    EXPECT_EQ(Yedekleme::kararBekle(s.bekleme()), (Karar{KararIslemi::cikar, {2, 9}}));
    EXPECT_EQ(s.uyku, 7);
}

TEST(KararTest, WrittenDecisionReadsBackAndAFileInTheWayFails) {
    GeciciOrtam o;
    EXPECT_FALSE(Yedekleme::kararOku());
    const Karar k{KararIslemi::yedekle, {0, 3, 8}};
    ASSERT_FALSE(Yedekleme::kararYaz(k));
    EXPECT_EQ(Yedekleme::kararYolu(), o.durum() + "/is/karar.json");
    EXPECT_EQ(Yedekleme::kararOku(), k);
    o.dosya("durum/is/karar.json", R"({"islem":"cikar"})");
    EXPECT_FALSE(Yedekleme::kararOku());
    // A folder in the file's place: the write fails with a reason and the folder stays.
    QFile::remove(o.durum() + "/is/karar.json");
    ASSERT_TRUE(QDir().mkpath(o.durum() + "/is/karar.json/x"));
    const std::optional<QString> hata = Yedekleme::kararYaz(k);
    ASSERT_TRUE(hata);
    EXPECT_FALSE(hata->isEmpty());
    EXPECT_TRUE(QFileInfo(o.durum() + "/is/karar.json/x").isDir());
}

TEST(KararTest, DeadlineAndStopGiveIptal) {
    GeciciOrtam o;
    SahteSaat s;
    EXPECT_EQ(Yedekleme::kararBekle(s.bekleme()), (Karar{KararIslemi::iptal, {}}));
    EXPECT_EQ(s.uyku, 7200);

    SahteSaat d;
    KararBekleme b = d.bekleme();
    b.durdu = [&] { return d.uyku >= 2; };
    EXPECT_EQ(Yedekleme::kararBekle(b), (Karar{KararIslemi::iptal, {}}));
    EXPECT_EQ(d.uyku, 2);
}

// With the system's clock the wait sleeps for real: the stop still ends it, long before the
// deadline of two hours (the suite's time limit catches a wait that does not end).
TEST(KararTest, RealClockStopEndsTheWait) {
    GeciciOrtam o;
    std::atomic<bool> dur{false};
    KararBekleme b;
    b.durdu = [&] { return dur.load(); };
    b.uygulamayiAc = [] {};
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        dur = true;
    });
    EXPECT_EQ(Yedekleme::kararBekle(b).islem, KararIslemi::iptal);
    t.join();
}

TEST(KararTest, TestAnswersCountOnlyInTestMode) {
    GeciciOrtam o;
    o.ayarla("OMBREL_CEVAP", QStringLiteral("yedekle"));
    o.ayarla("OMBREL_SEC", QStringLiteral("3,,x,5"));
    bool acildi = false;
    SahteSaat s;
    KararBekleme b = s.bekleme();
    b.uygulamayiAc = [&] { acildi = true; };
    EXPECT_EQ(Yedekleme::kararBekle(b), (Karar{KararIslemi::yedekle, {3, 5}}));
    EXPECT_FALSE(acildi);
    EXPECT_EQ(s.uyku, 0);

    o.ayarla("OMBREL_CEVAP", QString());
    o.ayarla("OMBREL_SEC", std::nullopt);
    EXPECT_EQ(Yedekleme::kararBekle(b), (Karar{KararIslemi::iptal, {}}));

    // Outside test mode a stray variable answers nothing: the wait reads the decision file.
    o.ayarla("OMBREL_CEVAP", QStringLiteral("yedekle"));
    o.ayarla("OMBREL_DURUM", std::nullopt);
    SahteSaat u;
    b = u.bekleme(5);
    b.uygulamayiAc = [&] { acildi = true; };
    EXPECT_EQ(Yedekleme::kararBekle(b), (Karar{KararIslemi::iptal, {}}));
    EXPECT_TRUE(acildi);
    EXPECT_EQ(u.uyku, 5);
}

namespace {

// The window a run brings up outlives it: a reader of the run's output (a pipe to "tail", "$( )")
// waits for every holder of its write end, so the window must hold none. The stand-in says
// something on both streams, tells it has started and stays.
TEST(PencereBaslatTest, TheWindowHoldsNoneOfTheRunsStreams) {
    GeciciOrtam o;
    const QString isaret = o.yol("basladi");
    const QString program = o.dosya("pencere", "#!/bin/sh\necho 'xdg-open: no method' >&2\necho pencere\n"
                                               "echo $$ > \"" +
                                                   isaret.toUtf8() + "\"\nexec sleep 60\n");
    ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0755), 0);
    int boru[2];
    ASSERT_EQ(::pipe2(boru, O_CLOEXEC), 0);
    const int cikti = ::dup(1), hata = ::dup(2);
    ::dup2(boru[1], 1);
    ::dup2(boru[1], 2);
    const std::optional<pid_t> pid = Yedekleme::pencereBaslat(program);
    ::dup2(cikti, 1);
    ::dup2(hata, 2);
    ::close(cikti);
    ::close(hata);
    ::close(boru[1]);
    ASSERT_TRUE(pid);
    while (Dosya::oku(isaret).value_or(QString()).trimmed().isEmpty())
        QThread::msleep(10);
    // The end of the stream at once, with nothing on it; the guard only ends a hang.
    pollfd p{boru[0], POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 20000), 1);
    char c;
    EXPECT_EQ(::read(boru[0], &c, 1), 0);
    ::close(boru[0]);
    ::kill(*pid, SIGKILL);
}

} // namespace
