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
#include "engine/IsKlasoru.h"
#include "engine/OzetCikar.h"
#include "engine/ParcaliKopya.h"
#include "engine/Iz.h"
#include "engine/RsyncTemel.h"
#include "platform/Baglamalar.h"
#include "platform/Dagilim.h"
#include "platform/YolKodu.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QFileInfo>
#include <csignal>
#include <functional>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <numeric>
#include <unistd.h>

namespace Yedekleme {

QString klasorGecisiIsareti() {
    return Yol::isKlasoru() + QStringLiteral("/klasorler");
}

namespace {

using ParcaliKopya::birlesik;
using ParcaliKopya::ekle;
using ParcaliKopya::Kosular;
using ParcaliKopya::Secim;
using ParcaliKopya::secimler;
using ParcaliKopya::sert;

// The texts are the Mac's words; the table gives them in this system's words.
constexpr Ceviri tr{"Yedekleme", Ceviri::Sozcuk::buSistemin};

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

// Ends the rsyncs still running of this copy: SIGTERM (with SIGCONT, so that a paused one ends
// too), SIGKILL for one still running 5 s later.
void rsynclariBitir() {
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

// Set once the watch of the attachment ends the copy's runs: their failures then are its doing.
std::atomic<bool> koptuguIcin{false};

// Ends the copy's running rsync once the image's attachment is gone.
void koptugundaDurdur() {
    Gunluk::yaz(QStringLiteral("ERROR: the image's mount went away during the copy: ") + Yol::mnt());
    koptuguIcin = true;
    rsynclariBitir();
}

// Runs rsync once for each argument list, all at once, its output into `cikti(i)` and its errors into
// `hata(i)` (both emptied first). The first run that fails hard ends the others: what they would
// still copy goes into a copy that will not be kept.
Kosular hepsiniCalistir(const std::vector<QStringList>& argumanlar,
                        const std::function<QString(size_t)>& cikti,
                        const std::function<QString(size_t)>& hata) {
    std::mutex kilit;
    std::condition_variable bitti;
    std::vector<size_t> bitenler; // in the order they ended
    std::vector<std::future<Sonuc>> calisan;
    for (size_t i = 0; i < argumanlar.size(); ++i) {
        QFile::remove(cikti(i));
        QFile::remove(hata(i));
        calisan.push_back(
            std::async(std::launch::async, [&, i, a = argumanlar[i], c = cikti(i), h = hata(i)] {
                const Sonuc s = komut(rsyncYolu(), a, std::nullopt, c, h);
                {
                    std::lock_guard l(kilit);
                    bitenler.push_back(i);
                }
                bitti.notify_all();
                return s;
            }));
    }
    Kosular r;
    r.sonuclar.resize(calisan.size());
    size_t bakilan = 0;
    while (bakilan < calisan.size()) {
        size_t i = 0;
        {
            std::unique_lock l(kilit);
            bitti.wait(l, [&] { return bitenler.size() > bakilan; });
            i = bitenler[bakilan++];
        }
        r.sonuclar[i] = calisan[i].get();
        qCDebug(izEngine) << "copy run" << i << "of" << calisan.size() << "ended with status"
                          << r.sonuclar[i].kod;
        if (r.ilkHata || !sert(r.sonuclar[i].kod)) continue;
        r.ilkHata = i;
        // A stop, or the attachment gone, ends them all at once, and says so itself.
        if (bakilan < calisan.size() && !Durdurma::durduruldu() && !koptuguIcin) {
            Gunluk::yaz(QStringLiteral("ERROR: copy run %1 of %2 failed (status %3); the others are ended")
                            .arg(i + 1)
                            .arg(calisan.size())
                            .arg(r.sonuclar[i].kod));
            rsynclariBitir();
        }
    }
    return r;
}

// One source's rsync copy, as its runs make it.
struct KaynakKopyasi {
    const Kosu& kosu;
    size_t k = 0;                  // the source's number in Kosu::kaynaklar
    QStringList temel;             // the options of each run of the copy, its paths aside
    QStringList haric;             // the places inside the source that no copy carries (kaynakIciHaric)
    QStringList klasorSecenekleri; // the attribute options of the passes over its folders
    std::vector<Secim> secim;      // its runs: the rest, then each part
};

// The passes over the folders alone of the copy `c` that give them their attributes and times, after
// its runs ended with `s`. They meet the same unreadable folders as the copy before them, which named
// them already: a pass's own error output joins the copy's only when it fails for another reason,
// whose status then is the copy's; otherwise the copy's status stays `s`.
Sonuc klasorOzellikleri(const KaynakKopyasi& c, Sonuc s) {
    (void)Dosya::atomikYaz(klasorGecisiIsareti(), QByteArray());
    const auto isaretiSil = qScopeGuard([] { QFile::remove(klasorGecisiIsareti()); });
    std::vector<QStringList> argumanlar;
    for (const Secim& secim : c.secim) {
        // rsync takes a folder's time for its own when the second is the same, and a copy's folder
        // whose time moved within that second would keep it: nanoseconds count here.
        QStringList a = secim.secenekler;
        a << QStringLiteral("-8") << QStringLiteral("--modify-window=-1") << haricSecenegi();
        a << c.haric << QStringLiteral("--include=*/") << QStringLiteral("--exclude=*") << c.klasorSecenekleri
          << secim.yollar;
        argumanlar.push_back(a);
    }
    const size_t k = c.k;
    const auto liste = [k](size_t i) { return isDosyasi(QStringLiteral("klasorler-%1-%2.txt"), k).arg(i); };
    const auto kendiHatasi = [k](size_t i) {
        return isDosyasi(QStringLiteral("klasorler-%1-%2.err"), k).arg(i);
    };
    const std::vector<Sonuc> sonuclar = hepsiniCalistir(argumanlar, liste, kendiHatasi).sonuclar;
    for (size_t i = 0; i < sonuclar.size(); ++i) {
        const Sonuc& g = sonuclar[i];
        if (g.kod == 0) continue;
        const QString hata = metinVeyaBos(kendiHatasi(i));
        if ((g.kod == 23 || g.kod == 24) && Siniflama::atlananlar(hata, c.kosu.yollar)) continue;
        QFile f(esitleHatalari());
        if (f.open(QIODevice::Append)) f.write(hata.toUtf8());
        if (!sert(s.kod)) s = g;
    }
    return s;
}

// Rewrites what a run appended to the error file `dosya` after its first `bas` bytes as `yeni`.
void ekiYenile(const QString& dosya, qint64 bas, const QString& yeni) {
    QFile f(dosya);
    QByteArray once;
    if (f.open(QIODevice::ReadOnly)) once = f.read(bas);
    f.close();
    (void)Dosya::atomikYaz(dosya, once + yeni.toUtf8());
}

// The rsync copy `c`: the runs side by side, their lists joined into "esitle-<k>.txt" and their
// errors, in order, appended to the copy's error file; then the folders' attributes and times
// (klasorOzellikleri).
Sonuc parcalarlaKopyala(const KaynakKopyasi& c) {
    std::vector<QStringList> argumanlar;
    for (const Secim& secim : c.secim)
        argumanlar.push_back(QStringList(secim.secenekler) << c.temel << secim.yollar);
    const size_t k = c.k;
    const auto liste = [k](size_t i) { return isDosyasi(QStringLiteral("esitle-%1-%2.txt"), k).arg(i); };
    const auto hata = [k](size_t i) { return isDosyasi(QStringLiteral("esitle-%1-%2.err"), k).arg(i); };
    // A part whose folder is made while the rest's rsync runs changes the top folder's time; the
    // folder passes come after every run, and set it.
    const Sonuc s = birlesik(hepsiniCalistir(argumanlar, liste, hata));
    qCDebug(izEngine) << "copy of source" << k << "by" << c.secim.size() << "run(s) ended with status"
                      << s.kod;
    ekle(isDosyasi(QStringLiteral("esitle-%1.txt"), k), liste, c.secim.size());
    ekle(esitleHatalari(), hata, c.secim.size());
    // Folders are made anew in every copy, never linked, so a run without the attribute options
    // gives them none, and rsync leaves a folder whose time is within a second of its source's as it
    // is: a second pass over the folders alone, with the options and to the nanosecond, sets theirs,
    // also after a run that passed over items it could not read. It calls into the image once per
    // folder, not once per item.
    return sert(s.kod) ? s : klasorOzellikleri(c, s);
}

// The parts of source number k, from a walk of it now: the question before the copy can wait for
// hours, and a hard link made meanwhile between two folders must not be split over two runs, nor a
// folder made a file or renamed be copied by its part. Says in the log how it was split. With
// `kapali`, the walk is made also for a single run, and gives the folders that deny their owner
// reading or searching them, with their modes (the copy opens them for him and records the modes).
std::vector<QStringList> bol(const Kosu& kosu, size_t k, std::map<QByteArray, unsigned>* kapali) {
    if (QFileInfo(kosu.kaynaklar[k].yol).canonicalFilePath().isEmpty()) return {};
    QElapsedTimer sure;
    sure.start();
    const size_t enCok = Bolme::esZamanli();
    Dagilim dagilim = enCok < 2 && !kapali ? Dagilim{} : kaynakDagilimi(kosu, k);
    if (kapali) *kapali = std::move(dagilim.kapali);
    const std::vector<QStringList> parcalar = Bolme::parcalar(dagilim, enCok);
    QStringList boy;
    for (const QStringList& p : parcalar)
        boy << QString::number(p.size());
    Gunluk::yaz(QStringLiteral("Copy of %1: %2 run(s) side by side (up to %3), %4 of %5 top-level folders in "
                               "parts [%6], %7 hard link(s) between them, walked in %8 ms")
                    .arg(kosu.kaynaklar[k].ad)
                    .arg(parcalar.size() + 1)
                    .arg(enCok)
                    .arg(std::accumulate(parcalar.begin(), parcalar.end(), qsizetype(0),
                                         [](qsizetype n, const QStringList& p) { return n + p.size(); }))
                    .arg(dagilim.klasorler.size())
                    .arg(boy.join(QLatin1Char(' ')))
                    .arg(dagilim.baglar.size())
                    .arg(sure.elapsed()));
    for (size_t i = 0; i < parcalar.size(); ++i)
        qCDebug(izEngine) << "copy of" << kosu.kaynaklar[k].ad << "run" << i + 1 << "copies" << parcalar[i];
    return parcalar;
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
    std::map<QByteArray, unsigned> kapali;
    const std::vector<QStringList> parcalar =
        yerVar ? bol(kosu, k, yonetici ? nullptr : &kapali) : std::vector<QStringList>{};
    const KaynakKopyasi kopyasi{kosu,
                                k,
                                argumanlar,
                                haric,
                                QStringList(rsyncTemel()) << ozellik.secenekler,
                                secimler(yol, hedef, parcalar)};
    // The error file collects every source's run; this run's verdict rests on its own lines only,
    // or the vanished files of earlier sources would be listed again.
    const QString hataDosyasi = esitleHatalari();
    const qint64 hataBasi = QFileInfo(hataDosyasi).size();
    const QString liste = isDosyasi(QStringLiteral("esitle-%1.txt"), k);
    const Sonuc s = parcalarlaKopyala(kopyasi);
    // What rsync set but the image cannot give back; it lists such an item again in every run with
    // the options, and without them the items linked to the last copy lack what they lacked there.
    const std::vector<Ozellikler::Eksik> bunda =
        ayniOzellikler ? onceki->eksik : Ozellikler::dosyadakiEksikler(liste, yol, kopyaKlasoru, yonetici);
    kopya.eksikOzellik.insert(kopya.eksikOzellik.end(), bunda.begin(), bunda.end());
    kopya.kayit.kaynaklar[ad] = Ozellikler::KaynakKaydi{ozellik.ozet, bunda};
    for (const auto& [goreli, kip] : kapali)
        kopya.kipler[ad + QLatin1Char('/') + YolKodu::metin(goreli)] = kip;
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
        const QString arguman =
            QStringLiteral("--exclude=/") + ParcaliKopya::desen(goreli) + QLatin1Char('/');
        if (!r.contains(arguman)) r << arguman;
    }
    return r;
}

Dagilim kaynakDagilimi(const Kosu& kosu, size_t k) {
    const QString kok = QFileInfo(kosu.kaynaklar[k].yol).canonicalFilePath();
    if (kok.isEmpty()) return {};
    QStringList atla;
    for (const QString& y : kendiYerlerimiz(kosu.birim)) {
        const QString c = QFileInfo(y).canonicalFilePath();
        if (!c.isEmpty()) atla << c;
    }
    return Dagilimlar::oku(kok, atla, [] { return Durdurma::durduruldu(); });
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
    koptuguIcin = false;
    QFile::remove(esitleHatalari());
    // What the last copy was made with, and what this one is made with, source by source.
    const std::optional<Ozellikler::KopyaKaydi> oncekiKayit = Ozellikler::kayitOku();
    // A copy into an attachment that went away writes into nothing (or into the folder beneath the
    // mount point): it ends as soon as the attachment is gone.
    // The disk's own mount counts too: one detached lazily lives on for the descriptors into it, and
    // the copy would write on into a disk no longer there.
    const std::optional<Baglama> disk = Baglamalar::birimi(kosu.birim);
    ImajBekcisi bekci(
        [disk] {
            if (!Disk::yazilabilirBagli()) return false;
            if (!disk) return true;
            for (const Baglama& b : Baglamalar::liste())
                if (b.kimlik == disk->kimlik && b.hedef == disk->hedef) return true;
            return false;
        },
        koptugundaDurdur);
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
