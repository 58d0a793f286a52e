#include "core/Komut.h"

#include "core/Dosya.h"
#include "core/Yol.h"
#include "tests/support/GeciciOrtam.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

Sonuc sh(const QString& betik, const std::optional<QString>& girdi = std::nullopt,
         const std::optional<QString>& cikti = std::nullopt,
         const std::optional<QString>& hata = std::nullopt) {
    return komut(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), betik}, girdi, cikti, hata);
}

// Restores a signal's disposition and the thread's mask when the test ends.
struct SinyalKoru {
    int no;
    struct sigaction eski {};
    sigset_t eskiMaske{};
    explicit SinyalKoru(int n) : no(n) {
        sigaction(no, nullptr, &eski);
        pthread_sigmask(SIG_SETMASK, nullptr, &eskiMaske);
    }
    ~SinyalKoru() {
        sigaction(no, &eski, nullptr);
        pthread_sigmask(SIG_SETMASK, &eskiMaske, nullptr);
    }
};

// True once the process runs the program `ad` (its name in /proc/<pid>/comm, set by its exec),
// looking for up to 10 s. Before its exec a child may still hold its parent's signal dispositions.
bool calistiriyor(pid_t pid, const QByteArray& ad) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    const QDeadlineTimer son(10000);
    for (;;) {
        if (comm.open(QIODevice::ReadOnly)) {
            const bool oldu = comm.readAll().trimmed() == ad;
            comm.close();
            if (oldu) return true;
        }
        if (son.hasExpired()) return false;
        QThread::msleep(5);
    }
}

} // namespace

TEST(KomutTest, MissingProgramGives127WithTheLaunchError) {
    Sonuc s = komut(QStringLiteral("/yok/boyle/bir/program"), {});
    EXPECT_EQ(s.kod, 127);
    EXPECT_FALSE(s.cikti.isEmpty());
    EXPECT_TRUE(Cocuklar::calisanlar().empty());
}

TEST(KomutTest, OutputRoutingTable) {
    GeciciOrtam o;
    // Without files both streams land in the result.
    Sonuc s = sh(QStringLiteral("echo out; echo err >&2; exit 3"));
    EXPECT_EQ(s.kod, 3);
    EXPECT_TRUE(s.cikti.contains("out"));
    EXPECT_TRUE(s.cikti.contains("err"));

    // With an output file only: appended, error output lost, empty result text.
    QString dosya = o.dosya("cikti.txt", "onceki\n");
    s = sh(QStringLiteral("echo yeni; echo kayip >&2"), std::nullopt, dosya);
    EXPECT_EQ(s.kod, 0);
    EXPECT_EQ(s.cikti, QString());
    EXPECT_EQ(Dosya::oku(dosya), QStringLiteral("onceki\nyeni\n"));

    // Both files: each stream in its own, created when missing.
    QString hata = o.yol("hata.txt");
    s = sh(QStringLiteral("echo a; echo b >&2"), std::nullopt, o.yol("c2.txt"), hata);
    EXPECT_EQ(Dosya::oku(o.yol("c2.txt")), QStringLiteral("a\n"));
    EXPECT_EQ(Dosya::oku(hata), QStringLiteral("b\n"));
}

TEST(KomutTest, InputIsWrittenAndClosed) {
    EXPECT_EQ(sh(QStringLiteral("cat"), QString()).cikti, QString());
    EXPECT_EQ(sh(QStringLiteral("cat"), QStringLiteral("parola şifre")).cikti,
              QStringLiteral("parola şifre"));
}

TEST(KomutTest, InvalidUtf8IsReplacedNotCut) {
    Sonuc s = sh(QStringLiteral("printf 'a\\377b'"));
    EXPECT_EQ(s.cikti, QStringLiteral("a\uFFFDb"));
}

TEST(KomutTest, MegabyteInputToChildThatExitsEarlyOrWritesFirst) {
    const QString megabayt(1 << 20, QLatin1Char('x'));
    // Exits without reading: the write ends with EPIPE, the caller lives on.
    Sonuc s = sh(QStringLiteral("exit 4"), megabayt);
    EXPECT_EQ(s.kod, 4);
    // Writes more than a pipe holds before reading: no deadlock.
    s = sh(QStringLiteral("head -c 300000 /dev/zero | tr '\\0' y; wc -c"), megabayt);
    EXPECT_EQ(s.kod, 0);
    EXPECT_TRUE(s.cikti.trimmed().endsWith(QStringLiteral("1048576")));
}

TEST(KomutTest, ChildOfAProcessThatIgnoresOrBlocksTermStillDiesOnTerm) {
    SinyalKoru koru(SIGTERM);
    signal(SIGTERM, SIG_IGN);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, nullptr);

    SurecIstegi istek;
    istek.program = QStringLiteral("/bin/sleep");
    istek.argumanlar = {QStringLiteral("30")};
    auto c = std::make_shared<Cocuk>(istek);
    auto bekle = bitisBekleyici(c);
    ASSERT_FALSE(c->baslat());
    EXPECT_EQ(Cocuklar::calisanlar().size(), 1u);
    ASSERT_TRUE(calistiriyor(c->pid(), "sleep"));
    EXPECT_TRUE(c->sinyal(SIGTERM));
    EXPECT_EQ(bekle(), 128 + SIGTERM);
    EXPECT_TRUE(Cocuklar::calisanlar().empty());
    EXPECT_FALSE(c->sinyal(SIGTERM)); // never to a recycled id
}

TEST(KomutTest, ChildInheritsNoStrayDescriptor) {
    int fd = ::open("/dev/null", O_RDONLY); // deliberately without O_CLOEXEC
    ASSERT_GE(fd, 3);
    Sonuc s = sh(QStringLiteral("ls /proc/$$/fd"));
    ::close(fd);
    QStringList acik = s.cikti.split('\n', Qt::SkipEmptyParts);
    EXPECT_FALSE(acik.contains(QString::number(fd))) << s.cikti.toStdString();
}

TEST(KomutTest, StopEndsChildrenWithTermAndKillsThoseThatIgnoreIt) {
    GeciciOrtam o;
    Cocuklar::durdur(0.5); // none running: returns at once, logs nothing
    EXPECT_FALSE(QFile::exists(Yol::gunluk()));

    auto baslat = [](const QString& betik) {
        SurecIstegi istek;
        istek.program = QStringLiteral("/bin/sh");
        istek.argumanlar = {QStringLiteral("-c"), betik};
        auto c = std::make_shared<Cocuk>(istek);
        bitisBekleyici(c);
        EXPECT_FALSE(c->baslat());
        return c;
    };
    auto uysal = baslat(QStringLiteral("exec sleep 30"));
    auto inatci = baslat(QStringLiteral("trap '' TERM; exec sleep 30"));
    // Both run sleep: the stubborn one's trap is set, since it came before its exec.
    ASSERT_TRUE(calistiriyor(uysal->pid(), "sleep"));
    ASSERT_TRUE(calistiriyor(inatci->pid(), "sleep"));
    Cocuklar::durdur(0.5);
    EXPECT_EQ(uysal->bekle(), 128 + SIGTERM);
    EXPECT_EQ(inatci->bekle(), 128 + SIGKILL);
    auto gunluk = Dosya::oku(Yol::gunluk());
    ASSERT_TRUE(gunluk);
    EXPECT_TRUE(gunluk->contains(QStringLiteral("NOTE: quitting: stopping 2 running command(s): sh, sh")));
}

TEST(KomutTest, ChildEndsWithTheThreadThatStartedItByItsOwnDeathSignal) {
    struct Satir {
        const char* ad;
        int olumSinyali;
        int beklenen; // the child's status once the starter is gone (and, without one, we end it)
    };
    const Satir satirlar[] = {
        {"killed", SIGKILL, 128 + SIGKILL},
        {"interrupted, as a program that cleans up wants it", SIGINT, 128 + SIGINT},
        {"none: outlives its starter", 0, 128 + SIGTERM},
    };
    for (const Satir& s : satirlar) {
        SCOPED_TRACE(s.ad);
        SurecIstegi istek;
        istek.program = QStringLiteral("/bin/sleep");
        istek.argumanlar = {QStringLiteral("30")};
        istek.olumSinyali = s.olumSinyali;
        pid_t pid = -1;
        std::thread([&] {
            auto r = Surec::baslat(istek);
            if (auto* p = std::get_if<pid_t>(&r)) pid = *p;
        }).join();
        ASSERT_GT(pid, 0);
        if (s.olumSinyali == 0) {
            EXPECT_TRUE(Surec::var(pid));
            Surec::sinyal(pid, SIGTERM);
        }
        Surec::bitisiBekle(pid);
        EXPECT_EQ(Surec::topla(pid), s.beklenen);
    }
}

TEST(KomutTest, ProgramOfAProcessKilledWhileItRunsEndsWithIt) {
    GeciciOrtam o;
    const QByteArray fifo = QFile::encodeName(o.yol("pid"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    // The program's parent dies by SIGKILL, so its orphan comes to us and we can wait for it.
    const bool oncekiSahip = Surec::yetimSahibi(true);
    const pid_t calistiran = ::fork();
    if (calistiran == 0) {
        komut(QStringLiteral("/bin/sh"),
              {QStringLiteral("-c"), QStringLiteral("echo $$ > \"$0\"; exec sleep 20"), o.yol("pid")});
        ::_exit(0);
    }
    ASSERT_GT(calistiran, 0);
    QFile f(o.yol("pid"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)); // waits for the program to open it for writing
    const pid_t program = f.readAll().trimmed().toInt();
    ASSERT_GT(program, 0);
    ::kill(calistiran, SIGKILL);
    ::waitpid(calistiran, nullptr, 0);
    int durum = 0;
    ASSERT_EQ(::waitpid(program, &durum, 0), program);
    Surec::yetimSahibi(oncekiSahip);
    EXPECT_TRUE(WIFSIGNALED(durum) && WTERMSIG(durum) == SIGTERM) << "status " << durum;
}
