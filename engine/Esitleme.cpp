// The copy stage of a run: the large files, then rsync source by source into ".devam".

#include "engine/Esitleme.h"

#include "core/Bayt.h"
#include "core/Bildirim.h"
#include "core/Ceviri.h"
#include "core/Disk.h"
#include "core/DiskImaj.h"
#include "core/Dosya.h"
#include "core/Durdurma.h"
#include "core/Gunluk.h"
#include "core/Komut.h"
#include "core/Yol.h"
#include "engine/Asama.h"
#include "engine/Bolme.h"
#include "engine/DerinYollar.h"
#include "engine/Siniflama.h"
#include "engine/ImajBekcisi.h"
#include "engine/OzetCikar.h"
#include "engine/YedeklemeCalistir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QFileInfo>
#include <csignal>
#include <functional>
#include <future>
#include <unistd.h>

namespace Yedekleme {

QString klasorGecisiIsareti() {
    return Yol::isKlasoru() + QStringLiteral("/klasorler");
}

namespace {

// The texts are the Mac's words; the table gives them in this system's words.
constexpr Ceviri tr{"Yedekleme", Ceviri::Sozcuk::buSistemin};

// A path below a transfer's root as an rsync pattern that matches it alone: rsync reads a backslash
// as an escape only in a pattern with wildcards, where each wildcard character and backslash is
// escaped.
QString desen(const QString& goreli) {
    if (!goreli.contains(QLatin1Char('*')) && !goreli.contains(QLatin1Char('?')) &&
        !goreli.contains(QLatin1Char('[')))
        return goreli;
    QString kacisli;
    for (QChar c : goreli) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('['))
            kacisli += QLatin1Char('\\');
        kacisli += c;
    }
    return kacisli;
}

// Ends the copy's running rsync once the image's attachment is gone: SIGTERM (with SIGCONT, so that
// a paused one ends too), SIGKILL for one still running 5 s later.
void koptugundaDurdur() {
    Gunluk::yaz(QStringLiteral("ERROR: the image's mount went away during the copy: ") + Yol::mnt());
    std::vector<std::shared_ptr<Cocuk>> rsynclar;
    for (const auto& c : Cocuklar::calisanlar())
        if (c->istek().program == rsyncYolu()) rsynclar.push_back(c);
    for (const auto& c : rsynclar) {
        c->sinyal(SIGTERM);
        c->sinyal(SIGCONT);
    }
    for (const auto& c : rsynclar)
        if (!c->bekle(5000)) c->sinyal(SIGKILL);
}

// The large files go first; a failure of theirs becomes the copy's error line and status 11.
void buyukleriAktar(const BuyukAdaylar& adaylar, ImajBekcisi& bekci, Kopya& kopya) {
    if (adaylar.hepsi.empty()) return;
    kopya.buyuk =
        BuyukDosyalar::aktar(adaylar.hepsi, [&bekci] { return Durdurma::durduruldu() || bekci.koptu(); });
    Gunluk::yaz(tr("Large files: %1 copied (%2), %3 with only a new date linked")
                    .arg(kopya.buyuk.kopyalanan)
                    .arg(Bayt::metin(kopya.buyuk.bayt))
                    .arg(kopya.buyuk.bagli - kopya.buyuk.derinBagli));
    if (adaylar.derin > 0)
        Gunluk::yaz(QStringLiteral("Long paths: %1 of %2 files linked unchanged to the last copy")
                        .arg(kopya.buyuk.derinBagli)
                        .arg(adaylar.derin));
    if (kopya.buyuk.hata) {
        Dosya::atomikYaz(
            esitleHatalari(),
            (QStringLiteral("rsync(ombrel): error: ") + *kopya.buyuk.hata + QLatin1Char('\n')).toUtf8());
        kopya.durum = 11;
    }
}

// One rsync run over a part of a source: what it selects (the rest's exclusions of the parts, or
// "-R" for a part), given ahead of every other option so that no pattern of the user's comes before
// them, and the paths it copies, the last one the copy's folder.
struct Secim {
    QStringList secenekler;
    QStringList yollar;
};

// The runs that copy the source at `yol` into `hedef` together: the rest (the top folder and every
// item no part takes) first, then each part of Bolme::parcalar, whose folders land at their own paths
// below `hedef` ("-R" from the source's "/./").
std::vector<Secim> secimler(const QString& yol, const QString& hedef,
                            const std::vector<QStringList>& parcalar) {
    std::vector<Secim> r(1);
    for (const QStringList& parca : parcalar) {
        Secim s{{QStringLiteral("-R")}, {}};
        for (const QString& ad : parca) {
            r[0].secenekler << QStringLiteral("--exclude=/") + desen(ad) + QLatin1Char('/');
            s.yollar << yol + QStringLiteral("/./") + ad;
        }
        s.yollar << hedef;
        r.push_back(s);
    }
    r[0].yollar << yol + QLatin1Char('/') << hedef;
    return r;
}

// Runs rsync once for each argument list, all at once, each to its end, its output into `cikti(i)`
// and its errors into `hata(i)` (both emptied first); gives their results in order.
std::vector<Sonuc> hepsiniCalistir(const std::vector<QStringList>& argumanlar,
                                   const std::function<QString(size_t)>& cikti,
                                   const std::function<QString(size_t)>& hata) {
    std::vector<std::future<Sonuc>> calisan;
    for (size_t i = 0; i < argumanlar.size(); ++i) {
        QFile::remove(cikti(i));
        QFile::remove(hata(i));
        calisan.push_back(std::async(std::launch::async, [a = argumanlar[i], c = cikti(i), h = hata(i)] {
            return komut(rsyncYolu(), a, std::nullopt, c, h);
        }));
    }
    std::vector<Sonuc> r;
    for (auto& c : calisan)
        r.push_back(c.get());
    return r;
}

// The status of runs that copied one source together: the first that ended it, else rsync's 23 or
// 24 (items passed over) when a run gave it, else 0.
Sonuc birlesik(const std::vector<Sonuc>& sonuclar) {
    Sonuc r;
    for (const Sonuc& s : sonuclar) {
        if (s.kod != 0 && s.kod != 23 && s.kod != 24) return s;
        if (s.kod == 23 || (s.kod == 24 && r.kod == 0)) r = s;
    }
    return r;
}

// Appends the files `parca(0)` to `parca(adet - 1)` to the file `hedef` in order, and removes them.
void ekle(const QString& hedef, const std::function<QString(size_t)>& parca, size_t adet) {
    QFile f(hedef);
    const bool acik = f.open(QIODevice::Append);
    for (size_t i = 0; i < adet; ++i) {
        QFile p(parca(i));
        if (acik && p.open(QIODevice::ReadOnly))
            while (!p.atEnd())
                f.write(p.read(1 << 20));
        p.close();
        QFile::remove(parca(i));
    }
}

// The passes over the folders alone of source number k (`temel` the options of each, the runs'
// `secim`) that give them their attributes and times. They meet the same unreadable folders as the
// copy before them, which named them already: a pass's own error output joins the copy's
// (`hataDosyasi`) only when it fails for another reason, whose status then becomes the copy's (`s`).
void klasorOzellikleri(const Kosu& kosu, size_t k, const QStringList& temel, const QStringList& haric,
                       const std::vector<Secim>& secim, const QString& hataDosyasi, Sonuc& s) {
    (void)Dosya::atomikYaz(klasorGecisiIsareti(), QByteArray());
    const auto isaretiSil = qScopeGuard([] { QFile::remove(klasorGecisiIsareti()); });
    std::vector<QStringList> argumanlar;
    for (const Secim& c : secim) {
        // rsync takes a folder's time for its own when the second is the same, and a copy's folder
        // whose time moved within that second would keep it: nanoseconds count here.
        QStringList a = c.secenekler;
        a << QStringLiteral("-8") << QStringLiteral("--modify-window=-1") << haricSecenegi();
        a << haric << QStringLiteral("--include=*/") << QStringLiteral("--exclude=*") << temel << c.yollar;
        argumanlar.push_back(a);
    }
    const auto liste = [k](size_t i) { return isDosyasi(QStringLiteral("klasorler-%1-%2.txt"), k).arg(i); };
    const auto kendiHatasi = [k](size_t i) {
        return isDosyasi(QStringLiteral("klasorler-%1-%2.err"), k).arg(i);
    };
    const std::vector<Sonuc> sonuclar = hepsiniCalistir(argumanlar, liste, kendiHatasi);
    for (size_t i = 0; i < sonuclar.size(); ++i) {
        const Sonuc& g = sonuclar[i];
        if (g.kod == 0) continue;
        const QString hata = metinVeyaBos(kendiHatasi(i));
        if ((g.kod == 23 || g.kod == 24) && Siniflama::atlananlar(hata, kosu.yollar)) continue;
        QFile f(hataDosyasi);
        if (f.open(QIODevice::Append)) f.write(hata.toUtf8());
        if (s.kod == 0 || s.kod == 23 || s.kod == 24) s = g;
    }
}

// Rewrites what a run appended to the error file `dosya` after its first `bas` bytes as `yeni`.
void ekiYenile(const QString& dosya, qint64 bas, const QString& yeni) {
    QFile f(dosya);
    QByteArray once;
    if (f.open(QIODevice::ReadOnly)) once = f.read(bas);
    f.close();
    (void)Dosya::atomikYaz(dosya, once + yeni.toUtf8());
}

// The rsync copy of source number k (`temel` its options, `secim` its runs) into `hedef`: the runs
// side by side, their lists joined into "esitle-<k>.txt" and their errors, in order, appended to the
// copy's error file; then the folders' attributes and times (klasorOzellikleri).
Sonuc parcalarlaKopyala(const Kosu& kosu, size_t k, const QStringList& temel, const QStringList& haric,
                        const std::vector<Secim>& secim, const QStringList& klasorSecenekleri) {
    std::vector<QStringList> argumanlar;
    for (const Secim& c : secim)
        argumanlar.push_back(QStringList(c.secenekler) << temel << c.yollar);
    const auto liste = [k](size_t i) { return isDosyasi(QStringLiteral("esitle-%1-%2.txt"), k).arg(i); };
    const auto hata = [k](size_t i) { return isDosyasi(QStringLiteral("esitle-%1-%2.err"), k).arg(i); };
    // A part whose folder is made while the rest's rsync runs changes the top folder's time; the
    // folder passes come after every run, and set it.
    Sonuc s = birlesik(hepsiniCalistir(argumanlar, liste, hata));
    ekle(isDosyasi(QStringLiteral("esitle-%1.txt"), k), liste, secim.size());
    ekle(esitleHatalari(), hata, secim.size());
    // Folders are made anew in every copy, never linked, so a run without the attribute options
    // gives them none, and rsync leaves a folder whose time is within a second of its source's as it
    // is: a second pass over the folders alone, with the options and to the nanosecond, sets theirs,
    // also after a run that passed over items it could not read. It calls into the image once per
    // folder, not once per item.
    if (s.kod == 0 || s.kod == 23 || s.kod == 24)
        klasorOzellikleri(kosu, k, klasorSecenekleri, haric, secim, esitleHatalari(), s);
    return s;
}

// The rsync copy of source number k into the unfinished copy, linked to the last copy. False when it
// ends the copy (its status is then the copy's).
bool kaynakKopyala(const Kosu& kosu, size_t k, const std::optional<Ozellikler::KopyaKaydi>& oncekiKayit,
                   Kopya& kopya) {
    const QString& ad = kosu.kaynaklar[k].ad;
    const QString& yol = kosu.kaynaklar[k].yol;
    const bool yonetici = ::geteuid() == 0;
    const QString kopyaKlasoru = kosu.yedekler + QStringLiteral("/.devam/") + ad;
    const QString hedef = kopyaKlasoru + QLatin1Char('/');
    const QStringList haric = kaynakIciHaric(yol, kendiYerlerimiz(kosu.birim));
    // rsync deletes nothing after a read error unless told to go on: a resumed copy would keep what
    // the source no longer holds. What it could not read is named in the result; a path too long to
    // name is beyond the deletion too, so the large-file copier's long paths stay.
    QStringList argumanlar{QStringLiteral("-i"),
                           QStringLiteral("-8"),
                           QStringLiteral("--no-human-readable"),
                           QStringLiteral("--stats"),
                           QStringLiteral("--delete"),
                           QStringLiteral("--ignore-errors"),
                           haricSecenegi()};
    const std::optional<QString> baglanan = oncekiKlasor(kosu, ad);
    // The attribute options cost a call into the image for every item: left out when the source has
    // no attributes, or has those of the copy it links to and none on an item that changed.
    const Ozellikler::KaynakDurumu ozellik =
        kosu.ozellikler.valid() ? kosu.ozellikler.get().at(k)
                                : Ozellikler::durum(yol, kendiYerlerimiz(kosu.birim), yonetici);
    std::optional<Ozellikler::KaynakKaydi> onceki;
    if (baglanan && oncekiKayit && oncekiKayit->kopya == kosu.tabanlar.at(ad) &&
        oncekiKayit->kaynaklar.count(ad))
        onceki = oncekiKayit->kaynaklar.at(ad);
    const bool ayniOzellikler =
        !ozellik.secenekler.isEmpty() &&
        Ozellikler::dosyaylaAtlanabilir(ozellik, onceki, isDosyasi(QStringLiteral("prova-%1.txt"), k), yol);
    argumanlar << rsyncTemel() << QStringLiteral("--sparse");
    if (!ayniOzellikler) argumanlar << ozellik.secenekler;
    argumanlar << haric;
    if (baglanan)
        argumanlar << QStringLiteral("--link-dest=") + kosu.tabanYedekler + QLatin1Char('/') +
                          kosu.tabanlar.at(ad) + QLatin1Char('/') + ad;
    // The runs side by side fill one folder, made first. Where it cannot be made one rsync runs, as it
    // would without parts, and says why once.
    const bool yerVar = QDir().mkpath(kopyaKlasoru);
    const std::vector<Secim> secim =
        secimler(yol, hedef,
                 yerVar ? Bolme::parcalar(ozellik.dagilim, Bolme::esZamanli()) : std::vector<QStringList>{});
    // The error file collects every source's run; this run's verdict rests on its own lines only,
    // or the vanished files of earlier sources would be listed again.
    const QString hataDosyasi = esitleHatalari();
    const qint64 hataBasi = QFileInfo(hataDosyasi).size();
    const QString liste = isDosyasi(QStringLiteral("esitle-%1.txt"), k);
    Sonuc s =
        parcalarlaKopyala(kosu, k, argumanlar, haric, secim, QStringList(rsyncTemel()) << ozellik.secenekler);
    // What rsync set but the image cannot give back; it lists such an item again in every run with
    // the options, and without them the items linked to the last copy lack what they lacked there.
    const std::vector<Ozellikler::Eksik> bunda =
        ayniOzellikler ? onceki->eksik : Ozellikler::dosyadakiEksikler(liste, yol, kopyaKlasoru, yonetici);
    kopya.eksikOzellik.insert(kopya.eksikOzellik.end(), bunda.begin(), bunda.end());
    kopya.kayit.kaynaklar[ad] = Ozellikler::KaynakKaydi{ozellik.ozet, bunda};
    if (s.kod == 23 || s.kod == 24) {
        const QString eklenenHata = eklenen(hataDosyasi, hataBasi);
        const QString hata = Siniflama::okunamayanKopyalariCikar(eklenenHata, yol, hedef);
        // The result reads the whole error file again: it holds what the verdict rests on.
        if (hata != eklenenHata) ekiYenile(hataDosyasi, hataBasi, hata);
        if (auto atlanan = Siniflama::atlananlar(hata, kosu.yollar)) {
            kopya.atlanan << atlanan->kaybolan;
            kopya.okunamayan << atlanan->okunamayan;
            return true;
        }
    }
    kopya.durum = s.kod;
    return s.kod == 0;
}

} // namespace

QStringList kaynakIciHaric(const QString& kaynak, const QStringList& yerler) {
    const QString kok = QFileInfo(kaynak).canonicalFilePath();
    QStringList r;
    if (kok.isEmpty()) return r;
    for (const QString& yer : yerler) {
        const QString y = QFileInfo(yer).canonicalFilePath();
        if (y.isEmpty() || y == kok || !icinde(y, kok)) continue;
        const QString goreli = y.mid(kok.endsWith(QLatin1Char('/')) ? kok.size() : kok.size() + 1);
        const QString arguman = QStringLiteral("--exclude=/") + desen(goreli) + QLatin1Char('/');
        if (!r.contains(arguman)) r << arguman;
    }
    return r;
}

BuyukAdaylar buyukAdaylar(const Kosu& kosu) {
    BuyukAdaylar r;
    r.hepsi = BuyukDosyalar::adaylar(kosu.ayarlar, kosu.tabanlar);
    const std::vector<BuyukDosyalar::Aday> derinler =
        DerinYollar::adaylar(kosu.ayarlar, kosu.tabanlar, r.hepsi);
    r.hepsi.insert(r.hepsi.end(), derinler.begin(), derinler.end());
    r.derin = derinler.size();
    BuyukDosyalar::bayatlariTemizle(r.hepsi);
    return r;
}

void kopyayaHazirla(const Kosu& kosu) {
    // The notice goes before the stage is written: a stop held at the copy's stage comes after it.
    // With ejecting off the disk stays mounted at the end: no promise to eject it.
    bildir(
        kosu.ayarlar.otomatikCikar
            ? tr("Backup started. Do not unplug the disk; I will eject it and let you know when it is done.")
            : tr("Backup started. Do not unplug the disk; I will let you know when it is done."));
    asama(Asama::esitleme);
    QDir().mkpath(Yol::devam());
    QStringList adlar;
    for (const KaynakAdi& k : kosu.kaynaklar)
        adlar << k.ad;
    for (const QFileInfo& f :
         QDir(Yol::devam())
             .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (adlar.contains(f.fileName())) continue;
        auto yol = Yol::guvenliYol(Yol::devam(), f.fileName());
        if (!yol || *yol == Yol::yolDuzelt(Yol::devam())) continue;
        if (f.isDir() && !f.isSymLink())
            QDir(*yol).removeRecursively();
        else
            QFile::remove(*yol);
    }
    baslangicYaz(Disk::doluYer(Yol::mnt()));
}

Kopya kopyaCalistir(const Kosu& kosu, const BuyukAdaylar& adaylar) {
    QElapsedTimer kopyaSuresi;
    kopyaSuresi.start();
    Kopya kopya;
    QFile::remove(esitleHatalari());
    // What the last copy was made with, and what this one is made with, source by source.
    const std::optional<Ozellikler::KopyaKaydi> oncekiKayit = Ozellikler::kayitOku();
    // A copy into an attachment that went away writes into nothing (or into the folder beneath the
    // mount point): it ends as soon as the attachment is gone.
    ImajBekcisi bekci([] { return Disk::yazilabilirBagli(); }, koptugundaDurdur);
    buyukleriAktar(adaylar, bekci, kopya);
    for (size_t k = 0; k < kosu.kaynaklar.size() && kopya.durum == 0; ++k) {
        if (Durdurma::durduruldu() || bekci.koptu()) break;
        if (!kaynakKopyala(kosu, k, oncekiKayit, kopya)) break;
    }
    bekci.bitir();
    kopya.koptu = bekci.koptu();
    // Nothing of a copy cut off that way can be named: the attachment it went into is gone.
    if (kopya.koptu && kopya.durum == 0) kopya.durum = 20;
    kopya.sure = static_cast<double>(kopyaSuresi.elapsed()) / 1000.0;
    return kopya;
}

} // namespace Yedekleme
