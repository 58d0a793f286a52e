// The finishing stage of a run: naming the copy, its records and figures, the result.

#include "engine/Bitis.h"

#include "core/Bayt.h"
#include "core/Ceviri.h"
#include "core/Deneme.h"
#include "core/DenemeAni.h"
#include "core/Disk.h"
#include "core/DiskImaj.h"
#include "core/Dosya.h"
#include "core/Gunluk.h"
#include "core/KlasorKipleri.h"
#include "core/Kopyalar.h"
#include "core/Yol.h"
#include "engine/Asama.h"
#include "engine/DerinYollar.h"
#include "engine/Iz.h"
#include "engine/Siniflama.h"
#include "platform/DosyaSistemi.h"
#include "platform/YolKodu.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <map>
#include <unistd.h>

namespace Yedekleme {

namespace {

// The texts are the Mac's words; the table gives them in this system's words.
constexpr Ceviri tr{"Yedekleme", Ceviri::Sozcuk::buSistemin};

// The labels of rsync's statistics (--stats) that a copy's figures are read from.
const QStringList& istatistikEtiketleri() {
    static const QStringList e{QStringLiteral("Total transferred file size:"),
                               QStringLiteral("Total file size:"), QStringLiteral("Number of files:")};
    return e;
}

// A number read from rsync's statistics: the first word after the label, summed over the lines that
// start with it (a source copied by several runs side by side has a block of each).
double istatistik(const QString& metin, const QString& etiket) {
    double toplam = 0;
    for (const QString& satir : metin.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!satir.startsWith(etiket)) continue;
        const QString kalan = satir.mid(etiket.size()).trimmed();
        const QString kelime = kalan.section(QLatin1Char(' '), 0, 0);
        bool tamam = false;
        const double d = kelime.toDouble(&tamam);
        if (tamam) toplam += d;
    }
    return toplam;
}

// The files (not the folders) of rsync's "Number of files:" lines, summed as in `istatistik`: rsync 3
// breaks the count down as "1941 (reg: 1877, dir: 64, link: 3)", where regular files and links are
// what the browser shows as files; an older rsync without the breakdown gives its total.
double dosyaAdedi(const QString& metin) {
    const QString& etiket = istatistikEtiketleri()[2];
    double n = 0;
    for (const QString& satir : metin.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!satir.startsWith(etiket)) continue;
        const qsizetype ac = satir.indexOf(QLatin1Char('('));
        if (ac < 0) {
            n += istatistik(satir, etiket);
            continue;
        }
        const QString dokum = satir.mid(ac + 1).section(QLatin1Char(')'), 0, 0);
        for (const QString& parca : dokum.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString tur = parca.section(QLatin1Char(':'), 0, 0).trimmed();
            if (tur != QLatin1String("reg") && tur != QLatin1String("link")) continue;
            n += parca.section(QLatin1Char(':'), 1).remove(QLatin1Char(',')).trimmed().toDouble();
        }
    }
    return n;
}

// Hours and minutes, abbreviated, zero units left out ("1 hr, 5 min"; "0 min" under a minute).
QString sureMetni(double saniye) {
    const qint64 toplam = static_cast<qint64>(saniye);
    const qint64 saat = toplam / 3600, dakika = (toplam % 3600) / 60;
    QStringList parcalar;
    if (saat > 0) parcalar << tr("%1 hr").arg(saat);
    if (dakika > 0 || saat == 0) parcalar << tr("%1 min").arg(dakika);
    return parcalar.join(QStringLiteral(", "));
}

// The paths below long paths that the finished copy `ad` holds, for the restore of such files.
void derinYollariYaz(const Kosu& kosu, const QString& ad, const BuyukAdaylar& adaylar) {
    DerinYollar::Kayit derin{ad, {}};
    for (const BuyukDosyalar::Aday& a : adaylar.hepsi)
        if (DerinYollar::derinMi(a.rel)) derin.yollar << a.rel;
    for (size_t k = 0; k < kosu.kaynaklar.size(); ++k)
        Dosya::satirlar(isDosyasi(QStringLiteral("esitle-%1.txt"), k), [&](const QString& satir) {
            if (auto rel = DerinYollar::satirdaki(satir, kosu.kaynaklar[k].ad)) derin.yollar << *rel;
        });
    derin.yollar.removeDuplicates();
    DerinYollar::yaz(derin);
}

// The statistics of the finished copy `ad`.
void bilgiYaz(const Kosu& kosu, const QString& ad, const Ozet& ozet, const Kopya& kopya,
              const Rakamlar& rakam) {
    KopyaBilgisi bilgi;
    bilgi.ad = ad;
    double aktarilanToplam = kopya.buyuk.bayt, toplamBoyut = 0, dosyaSayisi = 0;
    std::map<QString, double> kaynakBoyutlari;
    for (size_t k = 0; k < kosu.kaynaklar.size(); ++k) {
        aktarilanToplam += istatistik(rakam.istatistikler[k], istatistikEtiketleri()[0]);
        const double boyut = istatistik(rakam.istatistikler[k], istatistikEtiketleri()[1]);
        toplamBoyut += boyut;
        dosyaSayisi += dosyaAdedi(rakam.istatistikler[k]);
        kaynakBoyutlari[kosu.kaynaklar[k].ad] = boyut;
    }
    bilgi.aktarilan = aktarilanToplam;
    bilgi.kopyalanan = rakam.kopyalanan;
    bilgi.yeni = ozet.yeni;
    bilgi.degisen = ozet.degisen;
    bilgi.silinen = static_cast<qint64>(ozet.silinen.size());
    bilgi.silinenBayt = ozet.silinenBayt;
    bilgi.sure = kopya.sure;
    bilgi.toplamBoyut = toplamBoyut;
    bilgi.dosyaSayisi = static_cast<qint64>(dosyaSayisi);
    bilgi.kaynaklar = kaynakBoyutlari;
    Kopyalar::yazaniKoy(bilgi);
    Kopyalar::bilgiYaz(bilgi);
}

} // namespace

Rakamlar rakamlar(const Kosu& kosu, const Kopya& kopya) {
    Rakamlar r;
    // Line by line: the list of a first copy names every item of the source.
    for (size_t k = 0; k < kosu.kaynaklar.size(); ++k) {
        QString istatistikler;
        Dosya::satirlar(isDosyasi(QStringLiteral("esitle-%1.txt"), k), [&](const QString& satir) {
            if (satir.startsWith(QLatin1String("sent "))) {
                for (QString kelime : satir.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                    kelime.remove(QLatin1Char(','));
                    bool tamam = false;
                    double d = kelime.toDouble(&tamam);
                    if (tamam) {
                        r.gonderilen += d;
                        break;
                    }
                }
            }
            if (satir.startsWith(QLatin1String(">f"))) ++r.kopyalanan;
            for (const QString& etiket : istatistikEtiketleri())
                if (satir.startsWith(etiket)) {
                    istatistikler += satir + QLatin1Char('\n');
                    break;
                }
        });
        r.istatistikler.push_back(istatistikler);
    }
    for (const QString& satirlar : r.istatistikler)
        r.aktarilan += istatistik(satirlar, istatistikEtiketleri()[0]);
    r.kopyalanan += kopya.buyuk.kopyalanan;
    return r;
}

void durdurulduYaz() {
    sonucYap(SonucTuru::bilgi, tr("Backup stopped"),
             tr("You stopped the backup. Files copied so far are safe; the next backup continues where it "
                "stopped."),
             std::nullopt, QString())
        .yaz();
}

Bitis bitir(Kosu& kosu, const Ozet& ozet, const BuyukAdaylar& adaylar, Kopya& kopya, const Rakamlar& rakam,
            std::future<::Kurtulus::ProgramListesi>& programlar) {
    Bitis r;
    // Named after now; tests place runs minutes apart within one hour (OMBREL_SAAT).
    const QString ad = Kopyalar::siradakiAd(Deneme::an());
    // The copy is named only in the store proved at the attach: one that is no longer it (or can no
    // longer be written) ends the run as an attachment gone would.
    if (auto hata = Disk::tutulanSorunu()) {
        Gunluk::yaz(QStringLiteral("ERROR: the backup folder is not the one opened: ") + *hata);
        kopya.koptu = true;
        kopya.durum = 20;
        return r;
    }
    // The record first: a copy that has its name says from the start which computer made it, as
    // every other computer's runs and this one's tell their copies apart by it.
    bilgiYaz(kosu, ad, ozet, kopya, rakam);
    if (auto hata = DosyaSistemi::tasi(Yol::devam(), Yol::yedekler() + QLatin1Char('/') + ad)) {
        Gunluk::yaz(QStringLiteral("ERROR: rename .devam: ") + *hata);
        QFile::remove(Kopyalar::metaKlasoru() + QLatin1Char('/') + ad + QStringLiteral(".json"));
        kopya.durum = 20;
        return r;
    }
    r.bitti = true;
    kopya.kayit.kopya = ad;
    Ozellikler::kayitYaz(kopya.kayit);
    // An ordinary user's copy keeps the modes of the folders it opened for him; its record, empty
    // too, also tells that every folder of it is open (KlasorKipleri).
    if (::geteuid() != 0)
        if (auto hata = KlasorKipleri::yaz(ad, kopya.kipler))
            Gunluk::yaz(
                QStringLiteral("WARNING: the folder modes of %1 were not recorded: %2").arg(ad, *hata));
    derinYollariYaz(kosu, ad, adaylar);
    Dosya::atomikYaz(Yol::sonYedek(),
                     QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat).toUtf8());
    Dosya::atomikYaz(Yol::imajKoku() + QStringLiteral("/_son-yedek.txt"), (ad + QLatin1Char('\n')).toUtf8());
    Gunluk::yaz(tr("DONE: %1, %2, %3 sent, %4 files copied")
                    .arg(ad, sureMetni(kopya.sure), Bayt::metin(rakam.gonderilen + kopya.buyuk.bayt))
                    .arg(rakam.kopyalanan));
    // What each figure counts: "sent" is rsync's traffic (its file list included), the result's
    // "copied" the contents of the files copied.
    Gunluk::yaz(tr("Copied: %1 of file contents in %2 new or changed files; sent includes rsync's file list")
                    .arg(Bayt::metin(rakam.aktarilan + kopya.buyuk.bayt))
                    .arg(rakam.kopyalanan));
    asama(Asama::budama);
    if (kosu.ayarlar.seyrelt) r.budanan = Kopyalar::buda(kosu.ayarlar.saklama, ad);
    Kopyalar::gecmisEsitle();
    const Disk::Tanim tanim = Disk::bilgi(Yol::mnt());
    const bool brewfile = ::Kurtulus::tarifYaz(kosu.ayarlar, ad, programlar.get(), tanim.birimAdi);
    kosu.kurtulus = KurtulusKopyasi{ad, tanim.birimAdi, brewfile, ::Kurtulus::klasorKopyalari()};
    if (!r.budanan.isEmpty())
        Gunluk::yaz(tr("Retention: deleted %1 old backup(s): %2")
                        .arg(r.budanan.size())
                        .arg(r.budanan.join(QStringLiteral(", "))));
    // The finished copy's status as rsync would give it for what was passed over: 23 for unreadable
    // items (the result stays "incomplete" and names them), 24 for vanished files only.
    kopya.durum = !kopya.okunamayan.isEmpty() ? 23 : kopya.atlanan.isEmpty() ? 0 : 24;
    Siniflama::okunamayanlariYaz(kopya.okunamayan);
    return r;
}

YedekSonucu sonucuYaz(const Kosu& kosu, const Kopya& kopya, const Rakamlar& rakam, bool bitti,
                      const std::optional<QString>& uyari) {
    const QString hataMetni = metinVeyaBos(esitleHatalari());
    const QString sureYazi = sureMetni(kopya.sure);
    // Done is said only of a copy in the store that was proved, as it still is.
    bool koptu = kopya.koptu;
    if (bitti && !koptu)
        if (auto hata = Disk::tutulanSorunu()) {
            Gunluk::yaz(QStringLiteral("ERROR: the backup folder is not the one opened: ") + *hata);
            koptu = true;
        }
    qCDebug(izEngine) << "rsync's exit status" << kopya.durum << (bitti ? "(copy kept)" : "(copy not kept)");
    YedekSonucu r = koptu ? Siniflama::imajKoptu(QStringLiteral("mount gone: ") + Yol::mnt() +
                                                 QLatin1Char('\n') + hataMetni)
                          // The files' bytes, as the progress showed them: rsync's bytes sent add the file
                          // list, several times the data for many small files.
                          : Siniflama::esitlemeSonucu(kopya.durum, hataMetni, sureYazi,
                                                      rakam.aktarilan + kopya.buyuk.bayt, rakam.kopyalanan,
                                                      kosu.yollar, kopya.eksikOzellik);
    // rsync's "No space left on device" is also what a disk out of inodes answers, with bytes free.
    if (!bitti && !koptu && Siniflama::sinifla(hataMetni, kosu.yollar).count(HataTuru::yer) &&
        Disk::dosyaYeriKalmadi(Yol::mnt()))
        r = Siniflama::dosyaYeriYok(r.teknik, Disk::bosYer(Yol::mnt()), kosu.yerIcinSilinen);
    if (!koptu && !kopya.eksikOzellik.empty())
        Gunluk::yaz(
            QStringLiteral("NOTE: %1 items copied without some of their extended attributes, first: %2")
                .arg(kopya.eksikOzellik.size())
                .arg(kopya.eksikOzellik.front().yol));
    if (uyari && SonucTurleri::basarili(r.tur)) {
        r.tur = SonucTuru::dikkat;
        r.aciklama += QLatin1Char(' ') + *uyari;
    }
    r.yaz();
    for (const QString& a : koptu ? QStringList() : kopya.atlanan.mid(0, 50))
        Gunluk::yaz(tr("Skipped (deleted on the Mac during the backup): %1").arg(a));
    for (const QString& a : koptu ? QStringList() : kopya.okunamayan.mid(0, 50))
        Gunluk::yaz(tr("Skipped (could not be read): %1").arg(a));
    if (!bitti) {
        Gunluk::yaz(r.baslik);
        QString kuyruk = sonKarakterler(hataMetni, 400);
        kuyruk.replace(QLatin1Char('\n'), QLatin1Char(' '));
        Gunluk::yaz(QStringLiteral("rsync (%1) %2: %3").arg(kopya.durum).arg(sureYazi, kuyruk));
    }
    return r;
}

} // namespace Yedekleme
