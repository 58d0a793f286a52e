/*
 * Prepares the world of the server window tests and ends it in a fixed order. SetUp() saves the
 * settings that kur() and yedekle() later hand to the engine, so both depend on it. Agent runs
 * enter a mutex-guarded pid list, which TearDown() empties once the thread pool is idle. While a
 * test waits, bekle() keeps the event loop turning so that results of background work can arrive.
 */
#include "tests/ui/server/SunucuPencereOrtami.h"

#include "core/Yol.h"
#include "server/DepoParola.h"
#include "server/Restic.h"
#include "server/Ssh.h"
#include "server/Sunucu.h"
#include "tests/support/Program.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QThreadPool>
#include <QWidget>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

Sonuc DeneAjan::baslat() {
    const QByteArray program = QFile::encodeName(ombrelYolu());
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>("--ajan"), nullptr};
    posix_spawnattr_t nit;
    posix_spawnattr_init(&nit);
    posix_spawnattr_setflags(&nit, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child lead a new group numbered like its own pid; posix_spawn reads this
    // value only because of the flag above.
    posix_spawnattr_setpgroup(&nit, 0);
    pid_t pid = -1;
    const int hata = posix_spawn(&pid, program.constData(), nullptr, &nit, argv, environ);
    posix_spawnattr_destroy(&nit);
    // posix_spawn returns its error number; 0 says only that the child was started, not how its
    // pass ends.
    if (hata != 0) return {127, QStringLiteral("could not start the agent")};
    const std::lock_guard<std::mutex> k(kilit_);
    pidler_.push_back(pid);
    ++baslatilan_;
    return {0, QString()};
}

void DeneAjan::bitir() {
    const std::lock_guard<std::mutex> k(kilit_);
    for (pid_t pid : pidler_) {
        int durum = 0;
        waitpid(pid, &durum, 0);
    }
    // With the list emptied, the destructor can call this again after TearDown() without waiting
    // on pids already reaped.
    pidler_.clear();
}

bool bekle(const std::function<bool()>& kosul, int enCokMs) {
    QDeadlineTimer son(enCokMs);
    // The condition comes before the deadline, so one that already holds gives true even with a
    // limit of 0.
    while (!kosul()) {
        if (son.hasExpired()) return false;
        QTest::qWait(10);
    }
    return true;
}

std::unique_ptr<Model> modelKur(AjanDenetimi& ajan) {
    ModelOrtami mo;
    mo.ajan = &ajan;
    return std::make_unique<Model>(std::move(mo));
}

void resimCek(QWidget* w, const QString& ad) {
    const QString klasor = qEnvironmentVariable("OMBREL_EKRAN_KLASORU");
    if (klasor.isEmpty()) return;
    QDir().mkpath(klasor);
    if (!w->isVisible()) w->show();
    (void)QTest::qWaitForWindowExposed(w);
    QApplication::processEvents();
    if (!w->grab().save(klasor + QLatin1Char('/') + ad + QStringLiteral(".png"), "PNG"))
        ADD_FAILURE() << "could not write the picture " << ad.toStdString();
}

void SunucuPencereTest::SetUp() {
    if (!QFileInfo(ombrelYolu()).isExecutable()) GTEST_SKIP() << "the built executable is missing";
    ANAHTARLIK_YOKSA_ATLA(anahtarlik);
    SUNUCU_DEPOSU_YOKSA_ATLA(depo);
    // restic asks the built executable for the password, not this test program.
    o.ayarla("OMBREL_PAROLA_PROGRAMI", ombrelYolu());
    QDir().mkpath(kaynak);
    depo.doldur(ayarlar.sunucu);
    ayarlar.kaynaklar = {kaynak};
    ASSERT_EQ(ayarlar.kaydet(), std::nullopt);
}

void SunucuPencereTest::TearDown() {
    // Work of the windows that is still out ends before the world it uses goes away.
    QThreadPool::globalInstance()->waitForDone();
    ajan.bitir();
}

void SunucuPencereTest::kur() {
    ASSERT_NO_FATAL_FAILURE(depo.guvenKur(ayarlar.sunucu));
    // olustur() is handed no password, so the keyring must hold it first.
    ASSERT_TRUE(DepoParola::kaydet(ayarlar.sunucu.depo(), parola));
    ASSERT_EQ(Sunucu::olustur(ayarlar.sunucu), std::nullopt);
}

// Both tags are fixed, so calls differ only by host; `--` keeps the path from being read as an
// option.
void SunucuPencereTest::yedekle(const QString& host) {
    const Sonuc s = Restic::calistir(
        ayarlar.sunucu, {QStringLiteral("backup"), QStringLiteral("--host"), host, QStringLiteral("--tag"),
                         QStringLiteral("yazan:ombrel"), QStringLiteral("--tag"),
                         QStringLiteral("makine:0123456789abcdef"), QStringLiteral("--"), kaynak});
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString();
}
