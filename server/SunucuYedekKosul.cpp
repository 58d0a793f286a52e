#include "server/SunucuYedekKosul.h"

#include "core/Deneme.h"
#include "core/Gunluk.h"
#include "core/Yol.h"
#include "server/Restic.h"
#include "server/Ssh.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QtGlobal>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace SunucuYedek {

namespace {

constexpr qint64 denemeAraligi = 900;     // s: no run within 15 minutes of the last attempt
constexpr qint64 saatlikAralik = 3480;    // s: 58 minutes, so a run that starts late stays hourly
constexpr qint64 bildirimAraligi = 86400; // s: at most one long-absence warning a day
const QString sshProgrami = QStringLiteral("/usr/bin/ssh");
const QString sftpProgrami = QStringLiteral("/usr/bin/sftp");

// A recorded time that can be trusted at `simdi`: none when absent, invalid or in the future.
std::optional<QDateTime> gecmis(const std::optional<QDateTime>& t, const QDateTime& simdi) {
    if (!t || !t->isValid() || *t > simdi) return std::nullopt;
    return t;
}

// The first instant at which the clock of `bolge` shows `gun` `saat`; none when it never does (the
// time falls into a gap of a change to summer time).
std::optional<QDateTime> tamDuvarSaati(QDate gun, QTime saat, const QTimeZone& bolge) {
    const qint64 utcGibi = QDateTime(gun, saat, Qt::UTC).toSecsSinceEpoch();
    // Every offset in force within a day of the wall time; a change of offset cannot hide from this.
    std::set<int> farklar;
    for (qint64 kaydir = -86400; kaydir <= 86400; kaydir += 3 * 3600)
        farklar.insert(bolge.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utcGibi + kaydir, Qt::UTC)));
    std::optional<qint64> en;
    for (int fark : farklar) {
        const qint64 an = utcGibi - fark;
        if (bolge.offsetFromUtc(QDateTime::fromSecsSinceEpoch(an, Qt::UTC)) != fark) continue;
        if (!en || an < *en) en = an;
    }
    if (!en) return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(*en, bolge);
}

// As above, moving a wall time that does not exist forward to the next minute that does.
std::optional<QDateTime> duvarSaati(QDate gun, QTime saat, const QTimeZone& bolge) {
    const QDateTime yerel(gun, saat, Qt::UTC);
    for (int dakika = 0; dakika <= 24 * 60; ++dakika) {
        const QDateTime aday = yerel.addSecs(dakika * 60);
        if (auto an = tamDuvarSaati(aday.date(), aday.time(), bolge)) return an;
    }
    return std::nullopt;
}

} // namespace

QString simdiIsareti() {
    return Yol::durum() + QStringLiteral("/sunucu-simdi");
}

bool tanimli(const SunucuAyari& ayar) {
    return ayar.adres.contains(QLatin1Char('@')) && !ayar.depoYolu.isEmpty();
}

QDateTime planZamani(const SunucuAyari& ayar, const QDateTime& simdi, const QTimeZone& bolge) {
    if (ayar.saat < 0 || ayar.saat > 23 || ayar.dakika < 0 || ayar.dakika > 59 || !bolge.isValid())
        return simdi;
    const QTime saat(static_cast<int>(ayar.saat), static_cast<int>(ayar.dakika));
    const QDate bugun = simdi.toTimeZone(bolge).date();
    auto plan = duvarSaati(bugun, saat, bolge);
    if (!plan) return simdi;
    if (*plan > simdi) {
        plan = duvarSaati(bugun.addDays(-1), saat, bolge);
        if (!plan) return simdi;
    }
    return *plan;
}

bool zamaniGeldi(const SunucuAyari& ayar, const std::optional<QDateTime>& sonDeneme,
                 const std::optional<QDateTime>& sonBasari, const QDateTime& simdi, const QTimeZone& bolge) {
    if (!ayar.etkin || !tanimli(ayar)) return false;
    if (auto deneme = gecmis(sonDeneme, simdi); deneme && deneme->secsTo(simdi) < denemeAraligi) return false;
    const auto basari = gecmis(sonBasari, simdi);
    switch (ayar.zamanlama) {
    case SunucuAyari::Zamanlama::saatlik:
        return !basari || basari->secsTo(simdi) >= saatlikAralik;
    case SunucuAyari::Zamanlama::gunluk:
        return !basari || *basari < planZamani(ayar, simdi, bolge);
    case SunucuAyari::Zamanlama::elle:
        return false;
    }
    return false;
}

BaslamaKarari baslamaKarari(const SunucuAyari& ayar, bool elle, const std::optional<QDateTime>& sonDeneme,
                            const std::optional<QDateTime>& sonBasari, const QDateTime& simdi, AgDurumu& ag,
                            const QString& gucKoku, const QTimeZone& bolge) {
    if (elle) return BaslamaKarari::basla;
    if (!zamaniGeldi(ayar, sonDeneme, sonBasari, simdi, bolge)) return BaslamaKarari::zamaniDegil;
    if (!gucUygun(ayar, gucKoku)) return BaslamaKarari::pilde;
    if (ayar.olculuBekle && olculu(ag)) return BaslamaKarari::olculuAg;
    return BaslamaKarari::basla;
}

std::optional<QString> bekleSatiri(BaslamaKarari karar) {
    switch (karar) {
    case BaslamaKarari::pilde:
        return QStringLiteral("Server backup waits: on battery");
    case BaslamaKarari::olculuAg:
        return QStringLiteral("Server backup waits: metered connection");
    case BaslamaKarari::basla:
    case BaslamaKarari::zamaniDegil:
        break;
    }
    return std::nullopt;
}

bool gucUygun(const SunucuAyari& ayar, const GucBilgisi& guc) {
    if (!guc.pilde) return true;
    if (!ayar.pildeDe) return false;
    if (!guc.sarj) return true;
    return *guc.sarj > 50;
}

bool gucUygun(const SunucuAyari& ayar, const QString& gucKoku) {
    if (Deneme::ayar(QStringLiteral("OMBREL_GUC")) == QStringLiteral("fis")) return true;
    return gucUygun(ayar, GucDurumu::oku(gucKoku));
}

bool olculu(AgDurumu& ag) {
    return ag.olculu();
}

qint64 sinir(const SunucuAyari& ayar, const QDateTime& zaman, const QTimeZone& bolge) {
    const int saat = zaman.toTimeZone(bolge).time().hour();
    return saat >= 8 && saat <= 21 ? ayar.gunduzSiniri : ayar.geceSiniri;
}

QJsonValue CalismaSeti::toJson() const {
    return QJsonObject{{QStringLiteral("haric"), QJsonArray::fromStringList(haric)},
                       {QStringLiteral("yollar"), QJsonArray::fromStringList(yollar)}};
}

CalismaSeti calismaSetiMetni(const QString& metin) {
    const QString ev = QDir::homePath();
    auto evAc = [&ev](const QString& yol) {
        return yol.startsWith(QLatin1String("~/")) ? ev + yol.mid(1) : yol;
    };
    CalismaSeti set;
    bool ayracGoruldu = false;
    const QStringList satirlar = metin.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& hamSatir : satirlar) {
        // Trimming also drops the carriage return of a list saved with CRLF line ends.
        const QString satir = hamSatir.trimmed();
        if (satir.startsWith(QLatin1String("=="))) {
            if (ayracGoruldu) break;
            ayracGoruldu = true;
        } else if (satir.startsWith(QLatin1Char('!'))) {
            const QString yol = evAc(satir.mid(1).trimmed());
            if (yol.startsWith(QLatin1Char('/'))) set.haric << yol;
        } else if (satir.startsWith(QLatin1Char('/')) || satir.startsWith(QLatin1String("~/"))) {
            const QString yol = evAc(satir);
            if (QFileInfo::exists(yol)) set.yollar << yol;
        }
    }
    return set;
}

CalismaSeti calismaSeti(const Ayarlar& ayarlar, const ListeAcici& listeAc) {
    if (!ayarlar.oncelikKlasorler.isEmpty()) {
        // A folder that is gone would make the whole upload fail, so only the existing ones count.
        CalismaSeti set;
        for (const QString& yol : ayarlar.oncelikKlasorler)
            if (QFileInfo::exists(yol)) set.yollar << yol;
        return set;
    }
    if (!ayarlar.oncelikListesi || ayarlar.oncelikListesi->isEmpty() || !listeAc) return {};
    const auto metin = listeAc(*ayarlar.oncelikListesi);
    if (!metin) return {};
    return calismaSetiMetni(*metin);
}

std::optional<QString> uzunSuredirYok(const SunucuAyari& ayar, const std::optional<QDateTime>& sonBasari,
                                      std::optional<QDateTime>& sonBildirim, const QDateTime& simdi) {
    if (!ayar.etkin || !tanimli(ayar) || ayar.uyariSaat <= 0) return std::nullopt;
    const auto basari = gecmis(sonBasari, simdi);
    if (!basari) return std::nullopt;
    const qint64 bosluk = basari->secsTo(simdi);
    // Compared in hours first, so that a huge setting cannot overflow the product.
    if (ayar.uyariSaat > bosluk / 3600 || bosluk <= ayar.uyariSaat * 3600) return std::nullopt;
    if (auto bildirim = gecmis(sonBildirim, simdi); bildirim && bildirim->secsTo(simdi) <= bildirimAraligi)
        return std::nullopt;
    sonBildirim = simdi;
    return QCoreApplication::translate("SunucuYedek", "No server backup for %1 hours.").arg(bosluk / 3600);
}

std::optional<QUrl> heartbeatAdresi(const SunucuAyari& ayar, bool basarili) {
    if (!ayar.heartbeat) return std::nullopt;
    const QString metin = ayar.heartbeat->trimmed();
    if (metin.isEmpty()) return std::nullopt;
    QUrl adres(metin, QUrl::StrictMode);
    const QString sema = adres.scheme();
    if (!adres.isValid() || (sema != QLatin1String("http") && sema != QLatin1String("https")) ||
        adres.host().isEmpty())
        return std::nullopt;
    if (!basarili) {
        // Into the path, so that a query or a trailing "/" of the address survives.
        QString yol = adres.path(QUrl::FullyEncoded);
        while (yol.endsWith(QLatin1Char('/')))
            yol.chop(1);
        adres.setPath(yol + QStringLiteral("/fail"), QUrl::TolerantMode);
    }
    return adres;
}

void heartbeat(const SunucuAyari& ayar, bool basarili, std::chrono::milliseconds istekSuresi,
               std::chrono::milliseconds bekleme) {
    const auto adres = heartbeatAdresi(ayar, basarili);
    if (!adres) return;
    if (!QCoreApplication::instance()) {
        Gunluk::yaz(QStringLiteral("WARNING: heartbeat: not sent (no application object)"));
        return;
    }
    struct Ortak {
        std::mutex kilit;
        std::condition_variable bitti;
        bool tamam = false;
    };
    auto ortak = std::make_shared<Ortak>();
    const int sureMs = static_cast<int>(istekSuresi.count());
    // The request lives on a thread of its own with its own event loop, so the caller's thread (and
    // any event loop it may run) is never re-entered. The thread always ends after at most
    // istekSuresi; a caller that stops waiting earlier leaves it to finish alone.
    std::thread is([url = *adres, sureMs, ortak] {
        {
            QEventLoop dongu;
            QNetworkAccessManager erisim;
            QNetworkRequest istek(url);
            istek.setTransferTimeout(sureMs);
            QNetworkReply* cevap = erisim.get(istek);
            bool zamanAsimi = false;
            QTimer sure;
            sure.setSingleShot(true);
            QObject::connect(&sure, &QTimer::timeout, cevap, [&zamanAsimi, cevap] {
                zamanAsimi = true;
                cevap->abort();
            });
            QObject::connect(cevap, &QNetworkReply::finished, &dongu, &QEventLoop::quit);
            sure.start(sureMs);
            if (!cevap->isFinished()) dongu.exec();
            bool sayi = false;
            const int kod = cevap->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(&sayi);
            if (sayi && kod > 0) {
                if (kod < 200 || kod > 299)
                    Gunluk::yaz(QStringLiteral("WARNING: heartbeat: the server answered HTTP %1").arg(kod));
            } else if (zamanAsimi || cevap->error() == QNetworkReply::TimeoutError ||
                       cevap->error() == QNetworkReply::OperationCanceledError) {
                // Only the time limits cancel this request.
                Gunluk::yaz(QStringLiteral("WARNING: heartbeat: no answer within %1 s").arg(sureMs / 1000.0));
            } else if (cevap->error() != QNetworkReply::NoError) {
                Gunluk::yaz(QStringLiteral("WARNING: heartbeat: ") + cevap->errorString());
            }
            delete cevap;
        }
        std::lock_guard kilit(ortak->kilit);
        ortak->tamam = true;
        ortak->bitti.notify_all();
    });
    bool tamam;
    {
        std::unique_lock kilit(ortak->kilit);
        tamam = ortak->bitti.wait_for(kilit, bekleme, [&ortak] { return ortak->tamam; });
    }
    if (tamam)
        is.join();
    else
        is.detach();
}

bool dolu(const Doluluk& d) {
    constexpr double enAz = 256.0 * 1024 * 1024;
    return d.bos < enAz;
}

namespace {

// The used and available KiB at `ilk` and `ilk` + 1 among the fields of the last line of `cikti`
// (`enAz` fields at least), as the space a user has: used plus available, the blocks reserved for
// the administrator left out, so that they never count as used.
std::optional<Doluluk> sonSatirdan(const QString& cikti, int enAz, int ilk) {
    const QStringList satirlar = cikti.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (satirlar.isEmpty()) return std::nullopt;
    static const QRegularExpression bosluk(QStringLiteral("\\s+"));
    const QStringList parcalar = satirlar.constLast().split(bosluk, Qt::SkipEmptyParts);
    if (parcalar.size() < enAz) return std::nullopt;
    bool kullanilanSayi = false, bosSayi = false;
    const double kullanilan = parcalar[ilk].toDouble(&kullanilanSayi);
    const double bos = parcalar[ilk + 1].toDouble(&bosSayi);
    if (!kullanilanSayi || !bosSayi || kullanilan < 0 || bos < 0) return std::nullopt;
    return Doluluk{bos * 1024, (kullanilan + bos) * 1024};
}

} // namespace

std::optional<Doluluk> dfCoz(const QString& cikti) {
    return sonSatirdan(cikti, 4, 2);
}

std::optional<Doluluk> sftpDfCoz(const QString& cikti) {
    // "Size Used Avail (root) %Capacity", in KiB.
    return sonSatirdan(cikti, 5, 1);
}

std::optional<Doluluk> doluluk(const SunucuAyari& ayar, const std::optional<double>& depoBoyutu,
                               Calistirici& calistirici) {
    if (!Restic::sftpKomutu() && !Ssh::ayarHatasi(ayar)) {
        // POSIX output of the repository's own file system: one line per file system, never wrapped,
        // and not some other mount that happens to be listed last. The folder is free of quotes and
        // blanks (the settings check refuses them). A Storage Box's restricted shell may know only
        // plain "df -k", which there lists the one file system of the account.
        QStringList uzakKomutlar{QStringLiteral("df -Pk -- '%1'").arg(ayar.depoYolu)};
        if (ayar.storageBox()) uzakKomutlar << QStringLiteral("df -k");
        for (const QString& uzak : uzakKomutlar) {
            QStringList argumanlar = Ssh::secenekler(ayar);
            argumanlar << QStringLiteral("--") << ayar.adres << uzak;
            const Sonuc s = calistirici.calistir(sshProgrami, argumanlar, QString());
            if (s.kod != 0) continue;
            if (auto d = dfCoz(s.cikti)) return d;
        }
        // An account that offers SFTP alone runs no command: the SFTP server itself tells the space
        // of the folder (OpenSSH's statvfs extension, sftp's "df").
        QStringList argumanlar = Ssh::secenekler(ayar);
        argumanlar[0] = QStringLiteral("-P");
        argumanlar << QStringLiteral("-b") << QStringLiteral("-") << QStringLiteral("--") << ayar.adres;
        const Sonuc s =
            calistirici.calistir(sftpProgrami, argumanlar, QStringLiteral("df %1\n").arg(ayar.depoYolu));
        if (s.kod == 0)
            if (auto d = sftpDfCoz(s.cikti)) return d;
    }
    if (ayar.kotaGB && depoBoyutu) {
        const double toplam = *ayar.kotaGB * 1e9;
        return Doluluk{qMax(0.0, toplam - *depoBoyutu), toplam};
    }
    return std::nullopt;
}

} // namespace SunucuYedek
