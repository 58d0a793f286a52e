#include "engine/OnceKomut.h"

#include "core/Ceviri.h"
#include "core/Deneme.h"
#include "core/Gunluk.h"
#include "core/Komut.h"
#include "core/UygulamaBilgisi.h"
#include "core/Yol.h"
#include "platform/Surec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace OnceKomut {

namespace {

constexpr Ceviri tr{"OnceKomut"};

// Names never handed to the command: passwords, the helpers that answer password prompts, and
// every variable of restic (which may hold a repository password or a cloud key).
bool gizli(const QString& ad) {
    static const char* const parcalar[] = {"PAROLA", "PASSWORD", "PASSWD", "PASSPHRASE", "ASKPASS"};
    for (const char* p : parcalar)
        if (ad.contains(QLatin1String(p), Qt::CaseInsensitive)) return true;
    return ad.startsWith(QLatin1String("RESTIC_"), Qt::CaseInsensitive);
}

int milisaniye(double saniye) {
    return std::max(1, static_cast<int>(saniye * 1000));
}

// Ends what is left of the group after its leader was reaped: SIGTERM, the grace time, SIGKILL.
// The leader's id stays reserved while the group has members, so the signal never reaches a
// stranger. Waits until the group is empty (a member that left the group is beyond reach).
void grubuBitir(pid_t grup, const Zamanlama& zaman) {
    auto kalan = [&] {
        Surec::grubuTopla(grup);
        return Surec::grupVar(grup);
    };
    if (!kalan()) return;
    Surec::sinyal(grup, SIGTERM, true);
    for (int i = 0; i < zaman.beklemeSayisi && kalan(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(milisaniye(zaman.bekleme)));
    if (!kalan()) return;
    Surec::sinyal(grup, SIGKILL, true);
    for (int i = 0; i < 500 && kalan(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace

double zamanAsimi() {
    if (auto d = Deneme::ayar(QStringLiteral("OMBREL_ONCE_SN"))) {
        bool tamam = false;
        double s = d->toDouble(&tamam);
        if (tamam) return s;
    }
    return 600;
}

QString cikti() {
    return Yol::isKlasoru() + QStringLiteral("/once-komut.log");
}

QStringList ortam(const QString& yedek) {
    QStringList r;
    const auto& e = Deneme::e();
    for (auto it = e.constBegin(); it != e.constEnd(); ++it) {
        const QString& ad = it.key();
        if (gizli(ad) || ad == QLatin1String("OMBREL_YEDEK") || ad == QLatin1String("OMBREL_SURUM")) continue;
        r << ad + QLatin1Char('=') + it.value();
    }
    r << QStringLiteral("OMBREL_YEDEK=") + yedek;
    r << QStringLiteral("OMBREL_SURUM=") + UygulamaBilgisi::surum();
    return r;
}

std::optional<QString> calistir(const Ayarlar& ayarlar, const QString& yedek,
                                const std::function<bool()>& dur, const Zamanlama& zaman) {
    if (!ayarlar.onceKomut || ayarlar.onceKomut->isEmpty()) return std::nullopt;
    const QString yol = *ayarlar.onceKomut;
    const QString ad = QFileInfo(yol).fileName();
    auto durdu = [&] { return dur && dur(); };
    auto saat = [&]() -> double {
        if (zaman.saat) return zaman.saat();
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };

    const QFileInfo bilgi(yol);
    if (!bilgi.exists()) {
        Gunluk::yaz(QStringLiteral("WARNING: before-backup command not found: ") + yol);
        return tr("The command to run before the backup was not found (%1).").arg(ad);
    }
    // A relative path would name one file for the test above and another from the home folder.
    if (!yol.startsWith(QLatin1Char('/'))) {
        Gunluk::yaz(
            QStringLiteral("WARNING: before-backup command could not start: the path is not absolute: ") +
            yol);
        return tr("The command to run before the backup could not start (%1).").arg(ad);
    }

    SurecIstegi istek;
    if (bilgi.isFile() && bilgi.isExecutable()) {
        istek.program = yol;
    } else {
        istek.program = QFileInfo(QStringLiteral("/bin/zsh")).isExecutable() ? QStringLiteral("/bin/zsh")
                                                                             : QStringLiteral("/bin/sh");
        istek.argumanlar = {yol};
    }
    istek.klasor = QDir::homePath();
    istek.ortam = ortam(yedek);
    istek.yeniGrup = true;
    istek.olumSinyali = SIGTERM; // waited for on this thread; never left running by a killed run

    QDir().mkpath(Yol::isKlasoru());
    const QByteArray ciktiYolu = cikti().toLocal8Bit();
    int ciktiFd = ::open(ciktiYolu.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    // Without the log the output goes nowhere rather than into ours.
    if (ciktiFd < 0) ciktiFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int bos = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    istek.girdi = bos;
    istek.cikti = ciktiFd;
    istek.hata = ciktiFd;
    auto kapat = [&] {
        if (ciktiFd >= 0) ::close(ciktiFd);
        if (bos >= 0) ::close(bos);
        ciktiFd = -1;
    };

    // Members of the group whose parent ends become ours, so that we can reap them and see the
    // group empty; the previous setting comes back at the end.
    const bool oncekiSahip = Surec::yetimSahibi(true);
    auto cocuk = std::make_shared<Cocuk>(istek);
    auto bekle = bitisBekleyici(cocuk);
    const double baslangic = saat();
    Gunluk::yaz(QStringLiteral("Before-backup command started: ") + yol);
    if (auto hata = cocuk->baslat()) {
        Cocuklar::cikar(cocuk.get());
        Surec::yetimSahibi(oncekiSahip);
        Gunluk::yaz(QStringLiteral("WARNING: before-backup command could not start: ") + *hata);
        kapat();
        return tr("The command to run before the backup could not start (%1).").arg(ad);
    }
    const pid_t grup = cocuk->pid();
    kapat();

    const double sinir = zamanAsimi();
    bool asildi = false;
    bool kes = false;
    while (!cocuk->bitti()) {
        if (saat() - baslangic > sinir) {
            asildi = kes = true;
            break;
        }
        if (durdu()) {
            kes = true;
            break;
        }
        cocuk->bekle(milisaniye(zaman.yoklama));
    }
    if (kes) {
        cocuk->sinyal(SIGTERM, true);
        for (int i = 0; i < zaman.beklemeSayisi && !cocuk->bekle(milisaniye(zaman.bekleme)); ++i) {
        }
        if (!cocuk->bitti()) cocuk->sinyal(SIGKILL, true);
    }
    const int kod = bekle();
    grubuBitir(grup, zaman);
    Surec::yetimSahibi(oncekiSahip);
    const qint64 sure = static_cast<qint64>(saat() - baslangic);

    QString kuyruk;
    QFile dosya(cikti());
    if (dosya.open(QIODevice::ReadOnly)) kuyruk = QString::fromUtf8(dosya.readAll()).trimmed().right(300);
    kuyruk.replace(QLatin1Char('\n'), QLatin1Char(' '));

    if (asildi) {
        Gunluk::yaz(QStringLiteral("WARNING: before-backup command stopped after %1 s (time limit): %2")
                        .arg(sure)
                        .arg(kuyruk));
        return tr("The command to run before the backup took longer than %1 minutes and was stopped (%2).")
            .arg(static_cast<qint64>(sinir / 60))
            .arg(ad);
    }
    if (durdu()) return std::nullopt;
    if (kod == 0) {
        Gunluk::yaz(QStringLiteral("Before-backup command done (%1 s)").arg(sure));
        return std::nullopt;
    }
    Gunluk::yaz(QStringLiteral("WARNING: before-backup command failed (exit %1, %2 s): %3")
                    .arg(kod)
                    .arg(sure)
                    .arg(kuyruk));
    return tr("The command to run before the backup failed (%1); the backup was made anyway.").arg(ad);
}

} // namespace OnceKomut
