/*
 * Installs, checks, removes and probes the background agent through the service in AjanOrtami,
 * branching on yoneticiVar() between a service manager and the direct mode. ajaniKur and
 * ajaniKaldir both ask ajanaDokunulur first, then clear the older label's job, and unload the
 * current job before touching its files. ajanKurulu is the shared test: it lets ajaniKur stop
 * early, excuses a failed load and answers ajanBaslatilamiyor in the direct mode. Apart from one
 * service object, nothing about the agent is remembered between calls, so each query asks again.
 */
#include "app/agent/KurulumAjan.h"

#include "core/Deneme.h"
#include "core/Dosya.h"
#include "core/Gunluk.h"
#include "core/Komut.h"
#include "core/Yol.h"
#include "engine/CalisanKosu.h"
#include "platform/CopKutusu.h"
#include "platform/Paket.h"
#include "platform/Surec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>

namespace Kurulum {

bool hazir = false;

namespace {

using namespace std::chrono_literals;

const QString urunKimligi = QStringLiteral("com.dravik.ombrel");

// Starts "<exe> --ajan" so that it outlives us and belongs to no session of ours: setsid forks the
// agent off and ends at once, so there is nothing of it left to reap. Its streams go to /dev/null.
void dogrudanBaslat(const QString& calistirilabilir) {
    // One descriptor serves all three streams. Close-on-exec keeps this extra number from leaking
    // into the started program.
    const int bos = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    SurecIstegi istek;
    istek.program = QStringLiteral("/usr/bin/setsid");
    istek.argumanlar = {QStringLiteral("--fork"), calistirilabilir, QStringLiteral("--ajan")};
    istek.girdi = istek.cikti = istek.hata = bos;
    istek.yeniOturum = true;
    const auto pid = Surec::baslat(istek);
    if (bos >= 0) ::close(bos);
    // Only a pid leaves something to reap. A failed start is not reported here; ajanYokla notices
    // it because its marker stays in place.
    if (const pid_t* p = std::get_if<pid_t>(&pid)) Surec::topla(*p);
}

// Moves the file to the Trash; deletes it when that fails, so that it cannot keep a job installed.
void copeAt(const QString& yol) {
    QFileInfo bilgi(yol);
    // exists() follows links and is false for a dangling one, so the link test keeps such a
    // leftover from being passed over. A path with nothing at it is skipped.
    if (!bilgi.exists() && !bilgi.isSymLink()) return;
    if (CopKutusu::tasi(yol)) QFile::remove(yol);
}

bool herhangiVar(const QStringList& yollar) {
    for (const QString& y : yollar)
        if (QFileInfo::exists(y)) return true;
    return false;
}

} // namespace

AjanOrtami sistemAjanOrtami() {
    // AjanOrtami holds the service by reference only, so the object must outlive every copy handed
    // out. As a static it is built once: OMBREL_SYSTEMCTL counts as it stood at the first call,
    // and an empty value counts as unset.
    static const std::unique_ptr<AjanServisi> servis = [] {
        const auto systemctl = Deneme::ayar(QStringLiteral("OMBREL_SYSTEMCTL"));
        return systemctl && !systemctl->isEmpty() ? AjanServisleri::sistem(sistemCalistiricisi(), *systemctl)
                                                  : AjanServisleri::sistem(sistemCalistiricisi());
    }();
    const QString exe = Paket::calistirilabilir();
    return AjanOrtami{*servis,
                      exe,
                      Paket::kaynakKlasoru(),
                      Paket::paketten(),
                      Yedekleme::calisanPid,
                      [exe] { dogrudanBaslat(exe); },
                      Disk::uyu};
}

bool ajanaDokunulur() {
    const auto& e = Deneme::e();
    if (!e.contains(QStringLiteral("OMBREL_DURUM"))) return true;
    if (!e.contains(QStringLiteral("OMBREL_AJAN_DENE"))) return false;
    // Reached only with both variables present. A process without an identifier passes; only an
    // exact match with the product's is refused.
    const auto kimlik = Paket::kimlik();
    return !kimlik || *kimlik != urunKimligi;
}

std::optional<std::vector<AjanDosyasi>> istenenDosyalar(const AjanOrtami& o) {
    if (o.calistirilabilir.isEmpty()) return std::nullopt;
    return o.servis.istenen(Yol::ajanEtiketi(), o.calistirilabilir, o.kaynaklar);
}

bool smdIsi(const QString& metin) {
    return metin.contains(QLatin1String("resolve program")) ||
           metin.contains(QLatin1String("submitted by smd")) ||
           metin.contains(QLatin1String("managed_by = com.apple.xpc.ServiceManagement"));
}

bool ajanKurulu(const AjanOrtami& o) {
    const auto program = o.servis.program(Yol::ajanEtiketi());
    // A unit written by a copy of the program at another place is not this copy's agent.
    if (!program || *program != o.calistirilabilir) return false;
    // Without a manager there is no loaded job to ask about, so the unit files' content decides.
    // With one, the job's state decides and the files are not compared, which is why ajaniKur
    // calls guncel() as well.
    if (!o.servis.yoneticiVar()) {
        const auto istenen = istenenDosyalar(o);
        return istenen && o.servis.guncel(*istenen);
    }
    const auto is = o.servis.goster(Yol::ajanEtiketi());
    return is && !is->baskaYonetici && !smdIsi(is->metin);
}

bool ajanDogrudan(const AjanOrtami& o) {
    return !o.servis.yoneticiVar();
}

std::optional<QString> launchdIsi(const AjanOrtami& o) {
    if (!o.servis.yoneticiVar()) return std::nullopt;
    const auto is = o.servis.goster(Yol::ajanEtiketi());
    if (!is) return std::nullopt;
    return is->metin;
}

AjanDurumu ajanDurumu(const AjanOrtami& o) {
    return o.servis.durum(Yol::ajanEtiketi());
}

bool ajanBaslatilamiyor(const AjanOrtami& o) {
    if (!o.servis.yoneticiVar()) return !ajanKurulu(o);
    // Asks only about the label, not whose executable the job runs: another copy's startable job
    // gives false here although ajanKurulu is false too.
    const auto is = o.servis.goster(Yol::ajanEtiketi());
    return !is || is->baslatilamaz;
}

std::optional<QString> ajaniKur(const AjanOrtami& o) {
    if (!o.paketten) return QStringLiteral("not running from an install prefix");
    if (!ajanaDokunulur()) return std::nullopt;
    // Refuses before anything is unloaded or removed. An environment without calisanPid skips this
    // check.
    if (o.calisanPid && o.calisanPid())
        return QCoreApplication::translate("Kurulum", "A backup is running. Try again when it is done.");
    eskiKaydiKaldir(o);
    const auto istenen = istenenDosyalar(o);
    if (!istenen) return QStringLiteral("agent template missing");
    if (auto hata = o.servis.yolHatasi(o.calistirilabilir)) return hata;
    // Both must hold: under a manager an armed job can still stem from outdated unit files, which
    // then have to be rewritten and loaded again.
    if (ajanKurulu(o) && o.servis.guncel(*istenen)) return std::nullopt;

    Dosya::ozelKlasor(Yol::durum());
    const QString etiket = Yol::ajanEtiketi();
    const bool yonetici = o.servis.yoneticiVar();
    if (yonetici) o.servis.bosalt(etiket);
    // Stops at the first file that cannot be written; earlier ones stay in place and nothing is
    // loaded.
    for (const AjanDosyasi& d : *istenen) {
        QDir().mkpath(QFileInfo(d.yol).absolutePath());
        if (!Dosya::atomikYaz(d.yol, d.icerik))
            return QStringLiteral("agent unit files could not be written");
    }
    if (yonetici) {
        const Sonuc s = o.servis.yukle(etiket);
        // A failed load of a job that the manager has anyway counts as success.
        if (s.kod != 0 && !ajanKurulu(o)) {
            // The manager's own words are preferred; with blank output and status 5 the text is
            // "systemctl failed (5)".
            const QString metin = s.cikti.trimmed();
            return metin.isEmpty() ? QStringLiteral("systemctl failed (%1)").arg(s.kod) : metin;
        }
    }
    Gunluk::yaz(QStringLiteral("Arka plan ajanı kuruldu"));
    return std::nullopt;
}

void ajaniKaldir(const AjanOrtami& o) {
    if (!ajanaDokunulur()) return;
    eskiKaydiKaldir(o);
    const QString etiket = Yol::ajanEtiketi();
    const bool yonetici = o.servis.yoneticiVar();
    if (yonetici) o.servis.bosalt(etiket);
    for (const QString& yol : o.servis.dosyalar(etiket))
        copeAt(yol);
    // Comes after the files have gone, so that the manager no longer finds them when it reads its
    // units again.
    if (yonetici) o.servis.yenidenOku();
}

bool eskiKayitVar(const AjanOrtami& o) {
    const QString etiket = Yol::eskiAjanEtiketi();
    // Either trace is enough: files the manager has not loaded, or a loaded job whose files are
    // gone. The files are also the only trace without a manager.
    if (herhangiVar(o.servis.dosyalar(etiket))) return true;
    return o.servis.yoneticiVar() && o.servis.goster(etiket).has_value();
}

void eskiKaydiKaldir(const AjanOrtami& o) {
    if (!eskiKayitVar(o)) return;
    const QString etiket = Yol::eskiAjanEtiketi();
    const bool yonetici = o.servis.yoneticiVar();
    // Must be read before the unload, after which the manager may no longer show the job. It
    // decides whether there is a registration to delete and a disappearance to wait for.
    const bool vardi = yonetici && o.servis.goster(etiket).has_value();
    if (yonetici) o.servis.bosalt(etiket);
    for (const QString& yol : o.servis.dosyalar(etiket))
        copeAt(yol);
    if (yonetici) o.servis.yenidenOku();
    if (vardi) {
        if (auto hata = o.servis.kaydiSil(etiket))
            Gunluk::yaz(QStringLiteral("NOTE: SMAppService unregister (%1): %2").arg(etiket, *hata));
    }
    // The manager is given about 5 s to let the job go.
    for (int i = 0; vardi && i < 20 && o.servis.goster(etiket); ++i)
        o.bekle(250ms);
    Gunluk::yaz(QStringLiteral("Eski arka plan ajanı (%1) kaldırıldı").arg(etiket));
}

bool ajanYokla(const AjanOrtami& o) {
    Dosya::ozelKlasor(Yol::durum());
    const QString isaret = Yol::yoklama();
    // The marker has to exist before the start, since the loop below takes its absence as the sign
    // that the run consumed it.
    Dosya::atomikYaz(isaret, {});
    if (o.servis.yoneticiVar())
        o.servis.baslat(Yol::ajanEtiketi());
    else if (o.dogrudanBaslat)
        o.dogrudanBaslat();
    // Checks come 250 ms apart: a marker gone at the third check gives true after two waits, 0.5
    // s.
    for (int i = 0; i < 20; ++i) {
        if (!QFileInfo::exists(isaret)) return true;
        o.bekle(250ms);
    }
    // A marker left behind could be consumed by a later run that nobody is probing.
    QFile::remove(isaret);
    return false;
}

} // namespace Kurulum
