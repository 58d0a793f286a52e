// The agent, setup and diagnostic commands: the agent's state and its installation, opening at
// login, the permissions, the backup disk's connection, uninstalling.

#include "app/agent/Acilis.h"
#include "app/agent/Kaldirma.h"
#include "app/cli/KomutTablosu.h"
#include "app/agent/KurulumAjan.h"
#include "core/Disk.h"
#include "core/Izinler.h"
#include "core/Yol.h"

#include <cmath>

namespace Komutlar {

namespace {

// Gives words, because a bool sent to the stream or joined as a number would not read as "true" or
// "false" in the status lines.
QString b(bool deger) {
    return deger ? QStringLiteral("true") : QStringLiteral("false");
}

// Refusal text of ajanKur and acilis when ajanaDokunulur() is false; it goes out through
// basarisiz, so the command ends with status 1.
const QString dokunulmaz = QStringLiteral("denemede gerçek ajana dokunulmaz");

} // namespace

// Builds one line from state, speed and serial. Only bagli and cikarilmis carry a value, shown in
// quotes; a state without a case here would leave its text empty.
QString baglantiMetni(const Disk::BaglantiSonucu& s) {
    using D = Disk::DiskBaglantisi::Durum;
    QString durum;
    switch (s.durum.durum) {
    case D::bagli:
        durum = QStringLiteral("bagli(\"%1\")").arg(s.durum.deger);
        break;
    case D::cikarilmis:
        durum = QStringLiteral("cikarilmis(\"%1\")").arg(s.durum.deger);
        break;
    case D::kabloVar:
        durum = QStringLiteral("kabloVar");
        break;
    case D::yok:
        durum = QStringLiteral("yok");
        break;
    }
    // Bits per second become whole megabits, rounded down: 480000000 gives "480 Mb/s", 1999999
    // gives "1 Mb/s". An unknown speed is "-", so it can't be mistaken for 0.
    const QString hiz =
        s.hiz ? QString::number(static_cast<qint64>(std::floor(*s.hiz / 1e6))) + QStringLiteral(" Mb/s")
              : QStringLiteral("-");
    return durum + QStringLiteral("  hız: ") + hiz + QStringLiteral("  seri: ") +
           s.seri.value_or(QStringLiteral("-"));
}

// Only reports: the status is 0 even when the agent is not installed or cannot start, so a caller
// has to read the line.
int ajanDurumu(Baglam& k) {
    const Kurulum::AjanOrtami o = Kurulum::sistemAjanOrtami();
    const auto is = Kurulum::launchdIsi(o);
    QString satir = QStringLiteral("etiket: ") + Yol::ajanEtiketi() + QStringLiteral("  kurulu: ") +
                    b(Kurulum::ajanKurulu(o)) + QStringLiteral("  izin: ") +
                    QString::number(static_cast<int>(Kurulum::ajanDurumu(o))) + QStringLiteral("  ");
    // launchdIsi may find no job; the test of "is" must stay before the dereference, and no job
    // reads as "false".
    satir += QStringLiteral("smd işi: ") + b(is && Kurulum::smdIsi(*is)) +
             QStringLiteral("  başlatılamıyor: ") + b(Kurulum::ajanBaslatilamiyor(o)) + QStringLiteral("  ");
    satir += QStringLiteral("eski etiket (") + Yol::eskiAjanEtiketi() + QStringLiteral(") kaldı: ") +
             b(Kurulum::eskiKayitVar(o)) + QStringLiteral("  ");
    const bool acik = Acilis::acik();
    satir += QStringLiteral("açılışta başlat: ") + b(acik);
    // The note appears only when opening at login is on yet not permitted; when it is off,
    // permission is not asked about.
    if (acik && !Acilis::izinli()) satir += QStringLiteral(" (Giriş Öğeleri'nde kapalı)");
    k.cikti << satir << "\n";
    return Basari;
}

int ajanKur(Baglam& k) {
    if (!Kurulum::ajanaDokunulur()) return k.basarisiz(dokunulmaz);
    const Kurulum::AjanOrtami o = Kurulum::sistemAjanOrtami();
    if (auto hata = Kurulum::ajaniKur(o)) return k.basarisiz(*hata);
    // An agent that installs but fails the probe still ends with status 0; only the text tells the
    // two apart.
    k.cikti << (Kurulum::ajanYokla(o) ? "kurulu, başlatılabiliyor" : "kurulu ama BAŞLATILAMIYOR") << "\n";
    return Basari;
}

// The guard runs before the argument is read, so a refused call without an argument ends with 1,
// not 64.
int acilis(Baglam& k) {
    if (!Kurulum::ajanaDokunulur()) return k.basarisiz(dokunulmaz);
    // The match is exact and case-sensitive: "ac" turns opening at login on, and every other word
    // turns it off.
    if (k.arg(1) == QLatin1String("ac")) {
        if (auto hata = Acilis::ac()) return k.basarisiz(*hata);
    } else {
        Acilis::kapat();
    }
    // The state is read again after the change, so the line shows what took effect and not what
    // was asked for.
    k.cikti << "açılışta başlat: " << b(Acilis::acik()) << "\n";
    return Basari;
}

int izinler(Baglam& k) {
    const Kurulum::AjanOrtami o = Kurulum::sistemAjanOrtami();
    Kurulum::KurulumAjanSorgusu ajan(o);
    // Missing permissions are an answer, not a failure: "false" still ends with status 0.
    k.cikti << "tam disk erişimi: " << b(Izinler::tamDiskErisimi())
            << "  arka plan: " << b(Izinler::arkaPlan(ajan)) << "\n";
    return Basari;
}

int baglanti(Baglam& k) {
    k.cikti << baglantiMetni(Disk::baglanti(k.ayarlar)) << "\n";
    return Basari;
}

int kaldir(Baglam& k) {
    // An error text goes to the error stream with status 1; on success this handler itself prints
    // nothing.
    if (auto hata = Kaldirma::kaldir(false)) return k.basarisiz(*hata);
    return Basari;
}

} // namespace Komutlar
