// The server backup commands through the built executable: the manual server run, the agent pass
// with the server-now marker and the probe, the shared lock, and the status, schedule and working
// set queries.

#include "core/Ayarlar.h"
#include "core/Dosya.h"
#include "core/Json.h"
#include "core/Kilit.h"
#include "core/Komut.h"
#include "core/Yol.h"
#include "server/SunucuDurum.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/Program.h"
#include "tests/support/SunucuDeposu.h"
#include "tests/support/TestGrubu.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <arpa/inet.h>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

class SunucuYedekKomutlariTest : public ::testing::Test {
protected:
    void SetUp() override {
        o.ayarla("OMBREL_SFTP_KOMUT", std::nullopt);
        o.ayarla("OMBREL_GUC", QStringLiteral("fis"));
        // A port that was free a moment ago: every connection to it is refused at once.
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost));
        ayarlar.sunucu.port = s.serverPort();
        s.close();
        ayarlar.sunucu.adres = "root@127.0.0.1";
        ayarlar.sunucu.olculuBekle = false;
        ayarlar.kaynaklar = {o.dosya("ev/Belgeler/a.txt", "a\n").section('/', 0, -2)};
        kaydet();
    }

    void kaydet() { ASSERT_FALSE(ayarlar.kaydet()); }

    ProgramSonucu ombrel(const QStringList& argumanlar) {
        ProgramIstegi istek;
        istek.argumanlar = argumanlar;
        return programCalistir(istek);
    }

    QString isaret() const { return Yol::durum() + "/sunucu-simdi"; }
    QString gunluk() const { return Dosya::oku(Yol::gunluk()).value_or(QString()); }
    bool sunucuKostu() const { return gunluk().contains("Server backup started ("); }

    // The agent's server pass as launchd or systemd starts it, leader of a process group of its
    // own; not started yet.
    static std::shared_ptr<Cocuk> ajanCocugu() {
        SurecIstegi istek;
        istek.program = ombrelYolu();
        istek.argumanlar = {"--sunucu-yedekle"};
        istek.yeniGrup = true;
        return std::make_shared<Cocuk>(istek);
    }
    // Waits while `ajan` runs until `kosul` holds or `son` passes; gives whether `kosul` holds.
    static bool calisirken(Cocuk& ajan, const std::function<bool()>& kosul, const QDeadlineTimer& son) {
        while (!kosul() && !ajan.bitti() && !son.hasExpired())
            ajan.bekle(20);
        return kosul();
    }

    GeciciOrtam o;
    Ayarlar ayarlar;
};
OMBREL_TEST_GRUBU(SunucuYedekKomutlariTest, "slow");

} // namespace

TEST_F(SunucuYedekKomutlariTest, UnreachableServerFailsTheManualRun) {
    const ProgramSonucu s = ombrel({"--sunucu-yedekle"});
    EXPECT_EQ(s.kod, 1) << s.hata.toStdString();
    const SunucuDurum d = SunucuDurum::oku();
    EXPECT_EQ(d.tur, SonucTuru::sorun);
    EXPECT_EQ(d.baslik, "Server backup not done");
    EXPECT_TRUE(gunluk().contains("Server: Server backup not done "));
    EXPECT_FALSE(QFileInfo::exists(Yol::kilit()));

    const ProgramSonucu durum = ombrel({"--sunucu-durum"});
    EXPECT_EQ(durum.kod, 0);
    EXPECT_EQ(QJsonDocument::fromJson(durum.cikti).object().value("tur").toString(), "sorun");
}

// One HTTP request on a loopback port, answered 200; its request line is kept.
class TekIstek {
public:
    TekIstek() {
        soket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (::bind(soket_, reinterpret_cast<sockaddr*>(&a), n) != 0 || ::listen(soket_, 1) != 0 ||
            ::getsockname(soket_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            return;
        port_ = ntohs(a.sin_port);
        is_ = std::thread([this] {
            pollfd p{soket_, POLLIN, 0};
            if (::poll(&p, 1, 60000) != 1) return;
            const int b = ::accept4(soket_, nullptr, nullptr, SOCK_CLOEXEC);
            if (b < 0) return;
            char tampon[4096];
            const ssize_t okunan = ::read(b, tampon, sizeof tampon);
            if (okunan > 0) istek_ = QByteArray(tampon, int(okunan));
            const char cevap[] = "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n";
            (void)!::write(b, cevap, sizeof cevap - 1);
            ::close(b);
        });
    }
    ~TekIstek() {
        if (is_.joinable()) is_.join();
        ::close(soket_);
    }
    int port() const { return port_; }
    // The request line, once the request arrived (call after the client ended).
    QByteArray satir() {
        if (is_.joinable()) is_.join();
        return istek_.left(istek_.indexOf("\r\n"));
    }

private:
    int soket_ = -1;
    int port_ = 0;
    std::thread is_;
    QByteArray istek_;
};

TEST_F(SunucuYedekKomutlariTest, HeartbeatReportsTheFailedRun) {
    TekIstek dinleyici;
    ASSERT_GT(dinleyici.port(), 0);
    ayarlar.sunucu.heartbeat = QStringLiteral(" http://127.0.0.1:%1/ping/abc ").arg(dinleyici.port());
    kaydet();
    EXPECT_EQ(ombrel({"--sunucu-yedekle"}).kod, 1);
    EXPECT_EQ(dinleyici.satir(), "GET /ping/abc/fail HTTP/1.1");
}

TEST_F(SunucuYedekKomutlariTest, HeldLockKeepsTheServerRunFromStarting) {
    ASSERT_TRUE(Kilit::al());
    const ProgramSonucu s = ombrel({"--sunucu-yedekle"});
    EXPECT_EQ(s.kod, 0);
    EXPECT_TRUE(gunluk().contains("Server backup waits: another backup is running"));
    EXPECT_FALSE(sunucuKostu());
    EXPECT_FALSE(QFileInfo::exists(SunucuDurum::yol()));
    Kilit::birak();
}

TEST_F(SunucuYedekKomutlariTest, AgentPassWithMarkersAndProbe) {
    struct Durum {
        const char* ad;
        bool isaretVar, yoklamaVar;
        bool sunucuKosar;
    } durumlar[] = {
        {"marker: a manual server run, though switched off", true, false, true},
        {"probe only: the pass ends before the server run", false, true, false},
        {"both: the marker's run happens and the probe is answered", true, true, true},
        {"neither, switched off: no server run", false, false, false},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        QFile::remove(Yol::gunluk());
        if (d.isaretVar) o.dosya("durum/sunucu-simdi", "");
        if (d.yoklamaVar) o.dosya("durum/yoklama", "");
        const ProgramSonucu s = ombrel({"--ajan"});
        EXPECT_EQ(s.kod, 0) << s.hata.toStdString();
        EXPECT_FALSE(QFileInfo::exists(isaret()));
        EXPECT_FALSE(QFileInfo::exists(Yol::yoklama()));
        EXPECT_EQ(sunucuKostu(), d.sunucuKosar) << gunluk().toStdString();
    }

    // Switched on with an hourly schedule and never run: due, so the plain pass runs it; a probe
    // still keeps it from starting.
    ayarlar.sunucu.etkin = true;
    ayarlar.sunucu.zamanlama = SunucuAyari::Zamanlama::saatlik;
    kaydet();
    // The manual runs above count as attempts, which the schedule waits 900 s after.
    QFile::remove(SunucuDurum::yol());
    QFile::remove(Yol::gunluk());
    o.dosya("durum/yoklama", "");
    EXPECT_EQ(ombrel({"--ajan"}).kod, 0);
    EXPECT_FALSE(sunucuKostu());
    EXPECT_EQ(ombrel({"--ajan"}).kod, 0);
    EXPECT_TRUE(sunucuKostu());
}

TEST_F(SunucuYedekKomutlariTest, ScheduleAndWorkingSetQueries) {
    ayarlar.oncelikKlasorler = {ayarlar.kaynaklar[0], o.yol("yok")};
    kaydet();
    ProgramSonucu s = ombrel({"--sunucu-calisma-seti"});
    EXPECT_EQ(s.kod, 0);
    const QJsonObject set = QJsonDocument::fromJson(s.cikti).object();
    EXPECT_EQ(set.value("yollar").toArray(), QJsonArray{ayarlar.kaynaklar[0]});
    EXPECT_TRUE(set.value("haric").isArray());

    // Switched off: never due; switched on, hourly and never run: due.
    s = ombrel({"--sunucu-zamani"});
    EXPECT_EQ(s.kod, 0);
    EXPECT_EQ(s.cikti, "false\n");
    ayarlar.sunucu.etkin = true;
    ayarlar.sunucu.zamanlama = SunucuAyari::Zamanlama::saatlik;
    kaydet();
    EXPECT_EQ(ombrel({"--sunucu-zamani"}).cikti, "true\n");
}

// The window process stops a run by sending SIGTERM (and SIGCONT) to the agent's whole process
// group. restic 0.14 dies of a SIGTERM and leaves its repository lock behind; only SIGINT makes it
// clean up. So the agent's group must not hold restic: the stop reaches restic as the runner's SIGINT.
TEST_F(SunucuYedekKomutlariTest, StopSentToTheAgentsGroupLeavesNoRepositoryLock) {
    const SunucuDeposu depo(o, SunucuDeposu::Tasima::sftp);
    SUNUCU_DEPOSU_YOKSA_ATLA(depo);
    o.ayarla("OMBREL_TEST_DEPO_PAROLA", QStringLiteral("deneme parolası"));
    depo.doldur(ayarlar.sunucu);
    ayarlar.sunucu.host = "deneme-makine";
    // Enough data, sent slowly enough, that the stage still runs when the stop arrives.
    ayarlar.sunucu.gunduzSiniri = ayarlar.sunucu.geceSiniri = 8192;
    QFile f(ayarlar.kaynaklar[0] + "/buyuk.bin");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray parca(1 << 20, '\0');
    for (int i = 0; i < 200; ++i) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(parca.data()), parca.size() / 4);
        f.write(parca);
    }
    f.close();
    kaydet();
    const ProgramSonucu olustur = ombrel({"--sunucu-olustur"});
    ASSERT_EQ(olustur.kod, 0) << olustur.cikti.toStdString();

    const QString locks = ayarlar.sunucu.depoYolu + "/locks";
    auto kilitVar = [&] {
        for (const QFileInfo& k : QDir(locks).entryInfoList(QDir::Files))
            if (k.size() > 0) return true;
        return false;
    };
    const auto ajan = ajanCocugu();
    auto bitis = bitisBekleyici(ajan);
    ASSERT_FALSE(ajan->baslat());
    const QDeadlineTimer son(60000);
    ASSERT_TRUE(calisirken(*ajan, kilitVar, son)) << gunluk().toStdString();
    // restic writes its lock file some 200 ms before it takes it into its clean-up list; a stop
    // within that window would leave the lock whatever the signal. It reads the files to back up
    // only once it holds the lock.
    const QString kaynak = QFileInfo(f).canonicalFilePath();
    auto resticOkuyor = [&] {
        for (const QString& d : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm("/proc/" + d + "/comm");
            if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "restic") continue;
            const QString fd = "/proc/" + d + "/fd";
            for (const QString& n :
                 QDir(fd).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
                if (QFile::symLinkTarget(fd + "/" + n) == kaynak) return true;
        }
        return false;
    };
    ASSERT_TRUE(calisirken(*ajan, resticOkuyor, son)) << gunluk().toStdString();
    ASSERT_FALSE(ajan->bitti()) << gunluk().toStdString();
    // What the window's stop does.
    ::kill(-ajan->pid(), SIGTERM);
    ::kill(-ajan->pid(), SIGCONT);
    ASSERT_TRUE(ajan->bekle(60000));
    EXPECT_EQ(bitis(), 0);

    const SunucuDurum d = SunucuDurum::oku();
    EXPECT_EQ(d.baslik, "Server backup stopped") << gunluk().toStdString();
    EXPECT_FALSE(kilitVar()) << "restic was killed and left its lock";
    EXPECT_FALSE(QFileInfo::exists(Yol::kilit()));
}

// A stop that arrives during the connection test ends the ssh of the test with the rest of the
// agent's group. That is the user's stop, recorded as such: not a failed backup with a notification
// and exit status 1.
TEST_F(SunucuYedekKomutlariTest, StopDuringTheConnectionTestIsAStop) {
    // A server that takes the connection and never says a word: ssh waits for its greeting.
    QTcpServer sessiz;
    ASSERT_TRUE(sessiz.listen(QHostAddress::LocalHost));
    ayarlar.sunucu.port = sessiz.serverPort();
    kaydet();
    const auto ajan = ajanCocugu();
    auto bitis = bitisBekleyici(ajan);
    ASSERT_FALSE(ajan->baslat());
    ASSERT_TRUE(calisirken(
        *ajan, [this] { return sunucuKostu(); }, QDeadlineTimer(20000)))
        << gunluk().toStdString();
    // ssh is connected and waiting for the greeting.
    ASSERT_TRUE(sessiz.hasPendingConnections() || sessiz.waitForNewConnection(20000))
        << gunluk().toStdString();
    ASSERT_FALSE(ajan->bitti()) << gunluk().toStdString();
    ::kill(-ajan->pid(), SIGTERM);
    ::kill(-ajan->pid(), SIGCONT);
    ASSERT_TRUE(ajan->bekle(30000));
    EXPECT_EQ(bitis(), 0) << gunluk().toStdString();
    const SunucuDurum d = SunucuDurum::oku();
    EXPECT_EQ(d.tur, SonucTuru::dikkat);
    EXPECT_EQ(d.baslik, "Server backup stopped") << d.aciklama.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Yol::kilit()));
}
