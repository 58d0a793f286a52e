#include "core/GeriYukle.h"

#include "core/Deneme.h"
#include "core/Gunluk.h"
#include "core/Json.h"
#include "core/Komut.h"
#include "core/Kopyalar.h"
#include "core/Yol.h"
#include "platform/CopKutusu.h"
#include "platform/DosyaSistemi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUuid>
#include <algorithm>
#include <mutex>

namespace GeriYukle {

namespace {

QString tr(const char* metin) {
    return QCoreApplication::translate("GeriYukle", metin);
}

Sorun sorun(Hata h, const QString& metin = {}) {
    return Sorun{h, metin};
}

bool duruyorMu(const QString& yol) {
    return DosyaSistemi::durum(yol).has_value();
}

QString yeniKimlik() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

double simdiSaniye() {
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// A name's base and extension: the extension begins at the last "." unless there is none or it is
// the name's first character.
std::pair<QString, QString> tabanUzanti(const QString& ad) {
    const int nokta = ad.lastIndexOf(QLatin1Char('.'));
    if (nokta <= 0) return {ad, QString()};
    return {ad.left(nokta), ad.mid(nokta)};
}

// `rel` standardized relative to a copy's root ("" for the root), or none when it leaves the copy.
// A dated name is one component without "." or "/", so this decides both joins of kopyaYolu.
std::optional<QString> copyIciGoreli(const QString& rel) {
    static const QString kok = QStringLiteral("/k");
    auto y = Yol::guvenliYol(kok, rel);
    if (!y) return std::nullopt;
    return y->size() == kok.size() ? QString() : y->mid(kok.size() + 1);
}

// The copy's source item, checked to stay inside the copy through its parent folders.
std::variant<QString, Sorun> kaynakBul(const QString& kopya, const QString& rel) {
    auto kaynak = kopyaYolu(kopya, rel);
    if (!kaynak) return sorun(Hata::yol);
    if (!DosyaSistemi::altinda(Yol::yedekler() + QLatin1Char('/') + kopya, *kaynak)) {
        if (!duruyorMu(*kaynak)) return sorun(Hata::yok);
        return sorun(Hata::yol);
    }
    if (!duruyorMu(*kaynak)) return sorun(Hata::yok);
    return *kaynak;
}

// The dated copies of a folder, remembered while the folder stays unchanged: the version panel
// asks for many items in turn, and telling dated names apart costs more than reading one status per
// copy. A folder changed within the last two seconds is listed again each time, so that a change
// within the file system's time granularity is never missed.
QStringList kopyaListesi(const QString& klasor) {
    struct Hafiza {
        QString klasor;
        DosyaDurumu durum;
        qint64 zamanNs = 0;
        QStringList liste;
    };
    static std::mutex kilit;
    static Hafiza hafiza;
    const auto d = DosyaSistemi::durum(klasor);
    if (!d) return {};
    const qint64 zamanNs = d->zamanNs;
    {
        std::lock_guard l(kilit);
        if (hafiza.klasor == klasor && hafiza.durum.dugum == d->dugum && hafiza.durum.aygit == d->aygit &&
            hafiza.zamanNs == zamanNs && zamanNs != 0)
            return hafiza.liste;
    }
    QStringList liste = Kopyalar::liste(klasor);
    const qint64 simdiNs = QDateTime::currentMSecsSinceEpoch() * 1000000;
    if (zamanNs != 0 && simdiNs - zamanNs > 2000000000LL) {
        std::lock_guard l(kilit);
        hafiza = Hafiza{klasor, *d, zamanNs, liste};
    }
    return liste;
}

std::optional<GeriYukleme> kayitBul(const QString& id) {
    for (const GeriYukleme& g : kayitlar())
        if (g.id == id) return g;
    return std::nullopt;
}

} // namespace

QString Sorun::mesaj() const {
    switch (hata) {
    case Hata::rafta:
        return tr("Could not move the current item aside: %1").arg(metin);
    case Hata::kopyalama:
        return tr("Copy failed: %1").arg(metin);
    case Hata::yol:
        return tr("This item cannot be restored (invalid path).");
    case Hata::yok:
        return tr("This version is not in the backup.");
    case Hata::sistem:
        return metin;
    }
    return metin;
}

std::optional<QString> kopyaYolu(const QString& kopya, const QString& rel) {
    if (!Kopyalar::tarih(kopya)) return std::nullopt;
    auto klasor = Yol::guvenliYol(Yol::yedekler(), kopya);
    if (!klasor) return std::nullopt;
    return Yol::guvenliYol(*klasor, rel);
}

std::optional<QString> macYolu(const QString& rel, const Ayarlar& ayarlar) {
    int bas = 0;
    while (bas < rel.size() && rel[bas] == QLatin1Char('/'))
        ++bas;
    const int kesme = rel.indexOf(QLatin1Char('/'), bas);
    if (kesme < 0 || kesme + 1 >= rel.size()) return std::nullopt;
    const QString ad = rel.mid(bas, kesme - bas);
    const QString kalan = rel.mid(kesme + 1);
    auto kaynak = ayarlar.kaynakYolu(ad);
    if (!kaynak) return std::nullopt;
    auto yol = Yol::guvenliYol(*kaynak, kalan);
    if (!yol || *yol == Yol::yolDuzelt(*kaynak)) return std::nullopt;
    if (!DosyaSistemi::altinda(*kaynak, *yol)) return std::nullopt;
    return yol;
}

QList<Surum> surumler(const QString& rel) {
    QList<Surum> sonuc;
    const QString yedekler = Yol::yedekler();
    const QStringList kopyalar = kopyaListesi(yedekler);
    if (kopyalar.isEmpty()) return sonuc;
    const auto goreli = copyIciGoreli(rel);
    if (!goreli) return sonuc;
    const DosyaSistemi::Taban taban(yedekler);
    const QString onek = yedekler + QLatin1Char('/');
    const QString sonek = goreli->isEmpty() ? QString() : QLatin1Char('/') + *goreli;
    // While `yeni` is set the next item found starts a version; otherwise `dugum` (on `aygit`) is
    // the inode of the last file version, at `konum`.
    bool yeni = true;
    quint64 dugum = 0, aygit = 0;
    qsizetype konum = -1;
    for (const QString& kopya : kopyalar) {
        const QString yol = onek + kopya + sonek;
        auto d = DosyaSistemi::durum(yol);
        const bool ayni = d && !d->klasor && !yeni && d->dugum == dugum && d->aygit == aygit;
        // An item that starts a version is read again below the copies without following any
        // symbolic link: one reached through a linked folder lies outside the copy and counts as
        // missing. An item that continues a version is the very file already read that way.
        if (d && !ayni) d = taban.durum(yol.mid(onek.size()));
        if (!d) {
            yeni = true;
            continue;
        }
        if (ayni) {
            sonuc[konum].sonKopya = kopya;
            continue;
        }
        sonuc.append(Surum{kopya, kopya, d->boy, static_cast<double>(d->zaman), d->klasor});
        if (d->klasor) {
            yeni = true;
        } else {
            yeni = false;
            dugum = d->dugum;
            aygit = d->aygit;
            konum = sonuc.size() - 1;
        }
    }
    std::reverse(sonuc.begin(), sonuc.end());
    return sonuc;
}

QList<GeriYukleme> kayitlar() {
    auto v = jsonDegerOku(Yol::geriYuklemeler());
    if (!v) return {};
    return GeriYukleme::listeCoz(*v).value_or(QList<GeriYukleme>());
}

std::optional<QString> kaydet(const QList<GeriYukleme>& liste) {
    const QString yol = Yol::geriYuklemeler();
    if (QFile::exists(yol)) {
        auto v = jsonDegerOku(yol);
        if (!v || !GeriYukleme::listeCoz(*v)) {
            const QString taban = yol + QStringLiteral(".bozuk-") +
                                  QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
            QString yedek = taban;
            std::optional<QString> hata;
            for (int n = 2; (hata = DosyaSistemi::tasi(yol, yedek)) && duruyorMu(yedek); ++n)
                yedek = taban + QStringLiteral("-%1").arg(n);
            if (hata)
                return QStringLiteral(
                           "The restore records could not be read and could not be kept aside as %1: %2")
                    .arg(yedek, *hata);
            Gunluk::yaz(QStringLiteral("WARNING: restore records could not be read; kept as %1").arg(yedek));
        }
    }
    return jsonDegerYaz(GeriYukleme::listeJson(liste), yol);
}

std::optional<QString> degistir(const QString& id, const QString& durum) {
    QList<GeriYukleme> liste = kayitlar();
    for (GeriYukleme& g : liste) {
        if (g.id != id) continue;
        g.durum = durum;
        return kaydet(liste);
    }
    return std::nullopt;
}

std::variant<GeriYukleme, Sorun> yerineKoy(const QString& kopya, const QString& rel,
                                           const std::optional<QString>& kaynakYol, const Ayarlar& ayarlar) {
    const auto hedef = macYolu(rel, ayarlar);
    if (!hedef) return sorun(Hata::yol);
    QString kaynak;
    if (kaynakYol) {
        kaynak = *kaynakYol;
        if (!duruyorMu(kaynak)) return sorun(Hata::yok);
    } else {
        auto k = kaynakBul(kopya, rel);
        if (auto* s = std::get_if<Sorun>(&k)) return *s;
        kaynak = std::get<QString>(k);
    }
    const auto kaynakDurumu = DosyaSistemi::durum(kaynak);
    if (!kaynakDurumu) return sorun(Hata::yok);

    std::optional<QString> damgali;
    if (duruyorMu(*hedef)) {
        const QString ad = damgaliAd(*hedef, isDirectory(*hedef));
        if (auto hata = DosyaSistemi::tasi(*hedef, ad)) return sorun(Hata::rafta, *hata);
        damgali = ad;
    }

    std::optional<Sorun> hata;
    const QString ust = QFileInfo(*hedef).absolutePath();
    if (!QDir().mkpath(ust))
        hata = sorun(Hata::sistem, QStringLiteral("Could not create the folder %1").arg(ust));
    if (!hata) hata = ditto(kaynak, *hedef);
    if (!hata && kaynakDurumu->klasor && damgali && isDirectory(*damgali))
        hata = sonradanEklenenler(*damgali, *hedef);
    if (hata) {
        if (damgali) {
            // Best effort: a failure here leaves the kept item under its kept name, never lost.
            if (duruyorMu(*hedef)) (void)copeTasi(*hedef);
            (void)DosyaSistemi::tasi(*damgali, *hedef);
        }
        return *hata;
    }

    GeriYukleme kayit;
    kayit.id = yeniKimlik();
    kayit.zaman = simdiSaniye();
    kayit.rel = rel;
    kayit.kopya = kopya;
    kayit.hedef = *hedef;
    kayit.damgali = damgali;
    kayit.durum = GeriYukleme::duruyor;
    QList<GeriYukleme> liste = kayitlar();
    liste << kayit;
    QString satir = tr("Restored %1 from %2").arg(rel, kopya);
    if (damgali) satir += QStringLiteral(" → ") + QFileInfo(*damgali).fileName();
    if (auto yazmaHatasi = kaydet(liste)) {
        // The files are already restored: report the restore as done, and that it cannot be undone
        // from the records.
        Gunluk::yaz(satir);
        Gunluk::yaz(
            QStringLiteral("ERROR: restore record of %1 could not be written: %2").arg(rel, *yazmaHatasi));
        return kayit;
    }
    Gunluk::yaz(satir);
    return kayit;
}

std::variant<QString, Sorun> farkliKaydet(const QString& kopya, const QString& rel, const QString& klasor) {
    auto k = kaynakBul(kopya, rel);
    if (auto* s = std::get_if<Sorun>(&k)) return *s;
    const QString kaynak = std::get<QString>(k);
    // The standardized last component: "Docs/x/.." names "Docs", and "", "." or ".." names nothing.
    const auto goreli = copyIciGoreli(rel);
    const QString ad = goreli ? goreli->section(QLatin1Char('/'), -1) : QString();
    if (ad.isEmpty() || ad == QLatin1String(".") || ad == QLatin1String("..")) return sorun(Hata::yol);
    const QString taban = Yol::yolDuzelt(klasor);
    QString hedef = taban + QLatin1Char('/') + ad;
    if (duruyorMu(hedef)) {
        const auto [govde, uzanti] = tabanUzanti(ad);
        const QString etiket = QString(kopya).replace(QLatin1Char('_'), QLatin1Char(' '));
        hedef = taban + QLatin1Char('/') + govde + QStringLiteral(" (") + etiket + QLatin1Char(')') + uzanti;
        for (int n = 2; duruyorMu(hedef); ++n)
            hedef = taban + QLatin1Char('/') + govde + QStringLiteral(" (") + etiket +
                    QStringLiteral(" %1)").arg(n) + uzanti;
    }
    if (auto hata = ditto(kaynak, hedef)) return *hata;
    return hedef;
}

std::optional<Sorun> geriAl(const QString& id) {
    const auto kayit = kayitBul(id);
    if (!kayit || kayit->durum != GeriYukleme::duruyor) return sorun(Hata::yol);
    if (kayit->damgali && !duruyorMu(*kayit->damgali)) return sorun(Hata::yok);
    if (duruyorMu(kayit->hedef))
        if (auto hata = copeTasi(kayit->hedef)) return sorun(Hata::sistem, *hata);
    if (kayit->damgali)
        if (auto hata = DosyaSistemi::tasi(*kayit->damgali, kayit->hedef))
            return sorun(Hata::sistem, QStringLiteral("%1: %2").arg(*kayit->damgali, *hata));
    if (auto hata = degistir(id, GeriYukleme::geriAlindi)) return sorun(Hata::sistem, *hata);
    Gunluk::yaz(tr("Undid restore of %1").arg(kayit->rel));
    return std::nullopt;
}

std::optional<Sorun> copeAt(const QString& id) {
    const auto kayit = kayitBul(id);
    if (!kayit || kayit->durum != GeriYukleme::duruyor || !kayit->damgali) return sorun(Hata::yol);
    if (duruyorMu(*kayit->damgali))
        if (auto hata = copeTasi(*kayit->damgali)) return sorun(Hata::sistem, *hata);
    if (auto hata = degistir(id, GeriYukleme::copeAtildi)) return sorun(Hata::sistem, *hata);
    Gunluk::yaz(tr("Moved to Trash: %1").arg(QFileInfo(*kayit->damgali).fileName()));
    return std::nullopt;
}

QString damgaliAd(const QString& yol, bool klasor, const QDateTime& zaman) {
    const QFileInfo bilgi(yol);
    const QString klasorYolu = bilgi.path();
    const auto [govde, uzanti] =
        klasor ? std::pair<QString, QString>{bilgi.fileName(), QString()} : tabanUzanti(bilgi.fileName());
    const QString kelime = tr("replaced");
    const QLocale posix(QStringLiteral("en_US_POSIX"));
    const QDateTime yerel = zaman.toLocalTime();
    auto bicimli = [&](const QString& an) {
        return klasorYolu + QLatin1Char('/') + govde + QStringLiteral(" (") + kelime + QLatin1Char(' ') + an +
               QLatin1Char(')') + uzanti;
    };
    const QString dakika = posix.toString(yerel, QStringLiteral("yyyy-MM-dd HH.mm"));
    const QString saniye = posix.toString(yerel, QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    for (const QString& an : {dakika, saniye})
        if (!duruyorMu(bicimli(an))) return bicimli(an);
    for (int n = 2;; ++n) {
        const QString aday = bicimli(saniye + QStringLiteral(" %1").arg(n));
        // A dangling symbolic link counts as standing here too: the rename never replaces it.
        if (!duruyorMu(aday)) return aday;
    }
}

std::optional<Sorun> ditto(const QString& kaynak, const QString& hedef) {
    const Sonuc s = komut(QStringLiteral("/usr/bin/cp"),
                          {QStringLiteral("-a"), QStringLiteral("-T"), QStringLiteral("--"), kaynak, hedef});
    if (s.kod != 0) return sorun(Hata::kopyalama, s.cikti.trimmed());
    return std::nullopt;
}

std::optional<Sorun> sonradanEklenenler(const QString& saklanan, const QString& geriYuklenen) {
    QDir d(saklanan);
    if (!d.exists() || !d.isReadable())
        return sorun(Hata::sistem, QStringLiteral("Could not list the folder %1").arg(saklanan));
    const QStringList adlar =
        d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& ad : adlar) {
        const QString eski = saklanan + QLatin1Char('/') + ad;
        const QString yeni = geriYuklenen + QLatin1Char('/') + ad;
        if (duruyorMu(yeni)) {
            if (isDirectory(eski) && !isSymlink(eski) && isDirectory(yeni))
                if (auto hata = sonradanEklenenler(eski, yeni)) return hata;
            continue;
        }
        if (auto hata = ditto(eski, yeni)) return hata;
    }
    return std::nullopt;
}

std::optional<QString> copeTasi(const QString& yol) {
    const auto klasor = Deneme::ayar(QStringLiteral("OMBREL_COP"));
    if (!klasor || klasor->isEmpty()) return CopKutusu::tasi(yol);
    if (!QDir().mkpath(*klasor)) return QStringLiteral("Could not create the folder %1").arg(*klasor);
    const QString ad = QFileInfo(yol).fileName();
    const QString hedef = *klasor + QLatin1Char('/') + yeniKimlik().left(8) + QLatin1Char('-') + ad;
    if (auto hata = DosyaSistemi::tasi(yol, hedef)) return QStringLiteral("%1: %2").arg(yol, *hata);
    return std::nullopt;
}

bool isSymlink(const QString& yol) {
    const auto d = DosyaSistemi::durum(yol);
    return d && d->bag;
}

bool isDirectory(const QString& yol) {
    const auto d = DosyaSistemi::durum(yol);
    return d && !d->bag && d->klasor;
}

} // namespace GeriYukle
