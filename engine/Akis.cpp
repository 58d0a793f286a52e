// The backup flow: attach, dry runs and summary, the question, then the copy into ".devam" with hard
// links to the last copy, its dated name, statistics, thinning, the result and the finishing step.

#include "core/Bayt.h"
#include "core/Ceviri.h"
#include "core/Dosya.h"
#include "core/Durdurma.h"
#include "engine/YedeklemeCalistir.h"

#include "core/Bildirim.h"
#include "core/Disk.h"
#include "core/DiskImaj.h"
#include "core/Gunluk.h"
#include "core/Json.h"
#include "core/Komut.h"
#include "core/Kopyalar.h"
#include "core/Deneme.h"
#include "core/Yol.h"
#include "engine/Asama.h"
#include "engine/BuyukDosyalar.h"
#include "engine/DerinYollar.h"
#include "engine/EskiDuzen.h"
#include "engine/GeriGetir.h"
#include "engine/ImajBekcisi.h"
#include "engine/Kurtulus.h"
#include "engine/Karar.h"
#include "engine/OnceKomut.h"
#include "engine/Ozellikler.h"
#include "engine/Siniflama.h"
#include "engine/YedekSonucu.h"
#include "engine/Yedekleme.h"
#include "platform/DosyaSistemi.h"
#include "platform/UykuEngeli.h"
#include "platform/YolKodu.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <csignal>
#include <future>
#include <tuple>
#include <map>
#include <unistd.h>

namespace Yedekleme {

namespace {

// The texts are the Mac's words; the table gives them in this system's words.
constexpr Ceviri tr{"Yedekleme", Ceviri::Sozcuk::buSistemin};

bool varMi(const QString& yol) {
    return QFileInfo::exists(yol) || QFileInfo(yol).isSymLink();
}

QString metinVeyaBos(const QString& yol) {
    return Dosya::oku(yol).value_or(QString());
}

// What was appended to a file after its first `bas` bytes; the empty text when nothing or unreadable.
QString eklenen(const QString& yol, qint64 bas) {
    QFile f(yol);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(bas)) return QString();
    return QString::fromUtf8(f.readAll());
}

// The last `n` characters of a text, never cutting a surrogate pair.
QString son(const QString& metin, qsizetype n) {
    if (metin.size() <= n) return metin;
    qsizetype bas = metin.size() - n;
    if (metin.at(bas).isLowSurrogate()) ++bas;
    return metin.mid(bas);
}

void ayirBagliysa() {
    // A failure is in the log already (imajiAyir writes it).
    if (Disk::imajDurumu() != Disk::Baglanti::yok) std::ignore = Disk::imajiAyir();
}

YedekSonucu sonucYap(SonucTuru tur, const QString& baslik, const QString& aciklama,
                     const std::optional<QString>& oneri, const QString& teknik) {
    YedekSonucu r;
    r.tur = tur;
    r.baslik = baslik;
    r.aciklama = aciklama;
    r.oneri = oneri;
    r.teknik = teknik;
    return r;
}

void sonucBildir(const YedekSonucu& r) {
    bildir(r.baslik + QStringLiteral(". ") + r.oneri.value_or(QString()));
}

void yazVeBildir(const YedekSonucu& r) {
    r.yaz();
    sonucBildir(r);
}

// The canonical form of a path, or the cleaned text when it does not exist.
QString kanonik(const QString& yol) {
    QString k = QFileInfo(yol).canonicalFilePath();
    return k.isEmpty() ? Yol::yolDuzelt(QFileInfo(yol).absoluteFilePath()) : k;
}

bool icinde(const QString& yol, const QString& taban) {
    return yol == taban ||
           yol.startsWith(taban.endsWith(QLatin1Char('/')) ? taban : taban + QLatin1Char('/'));
}

// Empties the work folder of the engine's own files. A server restore in the window process may be
// staging in "sunucu-geri" at this moment, so the server's entries stay.
void isKlasorunuSifirla() {
    QDir is(isK());
    static const QStringList sunucunun{QStringLiteral("sunucu-geri"), QStringLiteral("sunucu-haric.txt")};
    for (const QFileInfo& f :
         is.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (sunucunun.contains(f.fileName())) continue;
        if (f.isDir() && !f.isSymLink())
            QDir(f.filePath()).removeRecursively();
        else
            QFile::remove(f.filePath());
    }
    QDir().mkpath(isK() + QStringLiteral("/bos"));
}

// A number read from rsync's statistics: the first line starting with the label, its first word.
double istatistik(const QString& metin, const QString& etiket) {
    for (const QString& satir : metin.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!satir.startsWith(etiket)) continue;
        const QString kalan = satir.mid(etiket.size()).trimmed();
        const QString kelime = kalan.section(QLatin1Char(' '), 0, 0);
        bool tamam = false;
        double d = kelime.toDouble(&tamam);
        return tamam ? d : 0;
    }
    return 0;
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

QStringList kaynakYollari(const std::vector<KaynakAdi>& kaynaklar) {
    QStringList r;
    for (const KaynakAdi& k : kaynaklar)
        r << k.yol;
    return r;
}

// Refuses a source that cannot be backed up as it is set: one without a name of its own (it would
// map onto the copy's root), or one that lies on the backup disk or in the image (it would be copied
// into itself). Gives the result to write, or none.
std::optional<YedekSonucu> kaynakReddi(const Ayarlar& ayarlar, const QString& birim) {
    const QString disk = kanonik(birim), durum = kanonik(Yol::durum());
    for (const QString& yol : ayarlar.kaynaklar) {
        std::optional<QString> neden = Ayarlar::kaynakSorunu(yol);
        const QString k = kanonik(yol);
        if (!neden && (icinde(k, disk) || icinde(k, durum)))
            neden =
                tr("The folder %1 is on the backup disk or in the app's own folder and cannot be backed up.")
                    .arg(yol);
        if (!neden) continue;
        Gunluk::yaz(QStringLiteral("ERROR: source refused: ") + *neden);
        return sonucYap(SonucTuru::dikkat, tr("A folder to back up cannot be used: %1").arg(yol),
                        tr("No backup was made."),
                        tr("Remove the folder in Settings > Folders and add the folder itself."), *neden);
    }
    return std::nullopt;
}

int kopyala(const Ayarlar& ayarlar, const QString& birim, const QString& imaj, const Ozet& ozet,
            const Karar& karar, const std::optional<QString>& L);

const QString rsyncYolu = QStringLiteral("/usr/bin/rsync");

// Ends the copy's running rsync once the image's attachment is gone: SIGTERM (with SIGCONT, so that
// a paused one ends too), SIGKILL for one still running 5 s later.
void koptugundaDurdur() {
    Gunluk::yaz(QStringLiteral("ERROR: the image's mount went away during the copy: ") + Yol::mnt());
    std::vector<std::shared_ptr<Cocuk>> rsynclar;
    for (const auto& c : Cocuklar::calisanlar())
        if (c->istek().program == rsyncYolu) rsynclar.push_back(c);
    for (const auto& c : rsynclar) {
        c->sinyal(SIGTERM);
        c->sinyal(SIGCONT);
    }
    for (const auto& c : rsynclar)
        if (!c->bekle(5000)) c->sinyal(SIGKILL);
}

// The moment a finished copy is named after: now, or in test mode the seconds since 1970 that
// OMBREL_SAAT gives, so that tests can place runs minutes apart within one hour.
QDateTime kopyaAni() {
    if (auto saat = Deneme::ayar(QStringLiteral("OMBREL_SAAT"))) {
        bool tamam = false;
        const qint64 saniye = saat->toLongLong(&tamam, 10);
        if (tamam) return QDateTime::fromSecsSinceEpoch(saniye);
    }
    return QDateTime::currentDateTime();
}

// The places no source may carry into a copy: the state folder (a home folder holds it; its lock,
// work files and log would land in every copy and read as deleted in the next run), the image's
// mount point and the backup disk.
QStringList kendiYerlerimiz(const QString& birim) {
    return {Yol::durum(), Yol::mnt(), birim};
}

} // namespace

QStringList kaynakIciHaric(const QString& kaynak, const QStringList& yerler) {
    const QString kok = QFileInfo(kaynak).canonicalFilePath();
    QStringList r;
    if (kok.isEmpty()) return r;
    for (const QString& yer : yerler) {
        const QString y = QFileInfo(yer).canonicalFilePath();
        if (y.isEmpty() || y == kok || !icinde(y, kok)) continue;
        QString goreli = y.mid(kok.endsWith(QLatin1Char('/')) ? kok.size() : kok.size() + 1);
        // rsync reads a backslash as an escape only in a pattern with wildcards.
        if (goreli.contains(QLatin1Char('*')) || goreli.contains(QLatin1Char('?')) ||
            goreli.contains(QLatin1Char('['))) {
            QString kacisli;
            for (QChar c : goreli) {
                if (c == QLatin1Char('\\') || c == QLatin1Char('*') || c == QLatin1Char('?') ||
                    c == QLatin1Char('['))
                    kacisli += QLatin1Char('\\');
                kacisli += c;
            }
            goreli = kacisli;
        }
        const QString arguman = QStringLiteral("--exclude=/") + goreli + QLatin1Char('/');
        if (!r.contains(arguman)) r << arguman;
    }
    return r;
}

int akis(const Ayarlar& ayarlar, const QString& birim, const QString& imaj, bool elle) {
    auto sonYedek = Dosya::oku(Yol::sonYedek());
    const QString sonMetin = sonYedek ? sonYedek->trimmed() : tr("never");
    Gunluk::yaz(tr("Backup disk connected (%1); last backup: %2").arg(birim, sonMetin));

    if (!varMi(imaj)) {
        bildir(tr("The backup disk is connected but has no encrypted backup image. Open Dravik Ombrel to set "
                  "it up."));
        Gunluk::yaz(QStringLiteral("no image: ") + imaj);
        return 0;
    }

    if (auto hata = Disk::imajiBagla(imaj, ayarlar, false)) {
        const bool okumada = Disk::imajDurumu() == Disk::Baglanti::okuma;
        YedekSonucu r =
            okumada
                ? sonucYap(SonucTuru::dikkat, tr("The backup is open in Restore"), tr("No backup was made."),
                           tr("Lock the backups in Restore, then back up again."), *hata)
                : sonucYap(SonucTuru::sorun, tr("The encrypted backup could not be opened"),
                           tr("No backup was made."),
                           tr("Check that the backup password is still in the keyring (Dravik Ombrel > "
                              "Settings)."),
                           *hata);
        yazVeBildir(r);
        Gunluk::yaz(QStringLiteral("ERROR: attach: ") + *hata);
        sonuc() = KosuSonucu::hata;
        return 1;
    }

    QDir().mkpath(Yol::yedekler());
    eskiDuzeniTasi(ayarlar);
    asama(Asama::prova);
    if (!elle) bildir(tr("Backup disk connected. Checking what changed since the last backup…"));
    isKlasorunuSifirla();
    Dosya::atomikYaz(isK() + QStringLiteral("/haric.txt"),
                     (ayarlar.haric.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());

    if (auto red = kaynakReddi(ayarlar, birim)) {
        yazVeBildir(*red);
        sonuc() = KosuSonucu::hata;
        ayirBagliysa();
        return 1;
    }

    const std::optional<QString> L = Kopyalar::son();
    QElapsedTimer kontrol;
    kontrol.start();
    const auto kaynaklar = ayarlar.kaynakAdlari();
    const QStringList yollar = kaynakYollari(kaynaklar);
    const QString hataDosyasi = isK() + QStringLiteral("/prova.err");
    bool provaBasarisiz = false;
    for (size_t k = 0; k < kaynaklar.size() && !provaBasarisiz; ++k) {
        const QString& N = kaynaklar[k].ad;
        const QString& P = kaynaklar[k].yol;
        if (!varMi(P)) {
            Gunluk::yaz(QStringLiteral("ERROR: source missing: ") + P);
            yazVeBildir(sonucYap(
                SonucTuru::dikkat, tr("A folder to back up was not found: %1").arg(QFileInfo(P).fileName()),
                tr("No backup was made."),
                tr("Connect the drive it is on, or remove the folder in Settings > Folders."), P));
            sonuc() = KosuSonucu::hata;
            ayirBagliysa();
            return 1;
        }
        QString karsi = isK() + QStringLiteral("/bos/");
        if (L && varMi(Yol::yedekler() + QLatin1Char('/') + *L + QLatin1Char('/') + N))
            karsi = Yol::yedekler() + QLatin1Char('/') + *L + QLatin1Char('/') + N + QLatin1Char('/');
        QStringList argumanlar{QStringLiteral("-n"), QStringLiteral("-i"), QStringLiteral("-8"),
                               QStringLiteral("--delete"),
                               QStringLiteral("--exclude-from=") + isK() + QStringLiteral("/haric.txt")};
        argumanlar << kaynakIciHaric(P, kendiYerlerimiz(birim)) << P + QLatin1Char('/') << karsi
                   << rsyncTemel();
        // As in the copy: this source's run is judged by the lines it added to the shared error file.
        const qint64 hataBasi = QFileInfo(hataDosyasi).size();
        Sonuc s = komut(Deneme::provaRsync(), argumanlar, std::nullopt,
                        isK() + QStringLiteral("/prova-%1.txt").arg(k), hataDosyasi);
        if (s.kod == 0) continue;
        if (s.kod == 23 || s.kod == 24) {
            if (auto V = kaybolanlar(eklenen(hataDosyasi, hataBasi), yollar)) {
                Gunluk::yaz(QStringLiteral("Check: %1 files disappeared during the check (skipped): %2")
                                .arg(V->size())
                                .arg(V->mid(0, 3).join(QStringLiteral(", "))));
                continue;
            }
        }
        provaBasarisiz = true;
    }
    if (provaBasarisiz) {
        const QString hata = metinVeyaBos(hataDosyasi);
        Gunluk::yaz(QStringLiteral("ERROR: dry run: ") + son(hata, 300));
        yazVeBildir(sonucYap(SonucTuru::sorun, tr("The backup could not start"), tr("No backup was made."),
                             tr("Try again. If it happens again, the technical details help find the cause."),
                             hata));
        sonuc() = KosuSonucu::hata;
        ayirBagliysa();
        return 1;
    }

    Ozet ozet = ozetCikar(ayarlar, L);
    ozet.elle = elle;
    (void)ozet.yaz();
    Gunluk::yaz(tr("Check took %1 s: %2 deleted (%3), %4 changed, %5 new")
                    .arg(kontrol.elapsed() / 1000)
                    .arg(ozet.silinen.size())
                    .arg(Bayt::metin(ozet.silinenBayt))
                    .arg(ozet.degisen)
                    .arg(ozet.yeni));

    Karar karar{KararIslemi::yedekle, {}};
    if (!elle || !ozet.silinen.empty()) {
        asama(Asama::soru);
        KararBekleme bekleme;
        bekleme.durdu = [] { return Durdurma::durduruldu(); };
        karar = kararBekle(bekleme);
    }
    if (Durdurma::durduruldu()) {
        ayirBagliysa();
        return 1;
    }
    if (karar.islem == KararIslemi::yedekle) return kopyala(ayarlar, birim, imaj, ozet, karar, L);
    if (karar.islem == KararIslemi::cikar) {
        Gunluk::yaz(tr("Ejecting without backup"));
        sonuc() = KosuSonucu::iptal;
        const int durum = cikar(ayarlar, birim, imaj, false, std::nullopt);
        ayirBagliysa();
        return durum;
    }
    Gunluk::yaz(tr("Not now: I will ask again later"));
    sonuc() = KosuSonucu::ertelendi;
    ayirBagliysa();
    return 0;
}

namespace {

int kopyala(const Ayarlar& ayarlar, const QString& birim, const QString& imaj, const Ozet& ozet,
            const Karar& karar, const std::optional<QString>& L) {
    asama(Asama::once);
    const std::optional<QString> W =
        OnceKomut::calistir(ayarlar, QStringLiteral("disk"), [] { return Durdurma::durduruldu(); });
    if (Durdurma::durduruldu()) {
        ayirBagliysa();
        return 1;
    }

    const auto [geriGelen, atlananGeri] = geriGetir(ozet, karar, ayarlar);
    if (geriGelen + atlananGeri > 0)
        Gunluk::yaz(tr("Restored to Mac: %1, skipped (a file with that name exists): %2")
                        .arg(geriGelen)
                        .arg(atlananGeri));

    std::vector<BuyukDosyalar::Aday> adaylar = BuyukDosyalar::adaylar(ayarlar, L);
    const std::vector<BuyukDosyalar::Aday> derinler = DerinYollar::adaylar(ayarlar, L, adaylar);
    adaylar.insert(adaylar.end(), derinler.begin(), derinler.end());
    BuyukDosyalar::bayatlariTemizle(adaylar);

    if (ozet.hazirBayt)
        Gunluk::yaz(QStringLiteral("Resume: ") + Bayt::metin(*ozet.hazirBayt) +
                    QStringLiteral(" already in the unfinished backup, not counted again"));

    const double marj = std::clamp(0.02 * Disk::toplamYer(Yol::mnt()), 52428800.0, 1073741824.0);
    const double gereken = static_cast<double>(ozet.oge + static_cast<qint64>(ozet.silinen.size())) * 4096.0 +
                           ozet.aktarilacakBayt + marj;
    const Kopyalar::YerAcSonucu yer = Kopyalar::yerAc(gereken);
    const QStringList& D1 = yer.silinen;
    if (!D1.isEmpty())
        Gunluk::yaz(tr("Made room: deleted %1 oldest backup(s): %2")
                        .arg(D1.size())
                        .arg(D1.join(QStringLiteral(", "))));
    if (!yer.yeterli) {
        Gunluk::yaz(QStringLiteral("ERROR: not enough space (") + Bayt::metin(gereken) +
                    QStringLiteral(" needed, ") + Bayt::metin(Disk::bosYer(Yol::mnt())) +
                    QStringLiteral(" free)"));
        const YedekSonucu r =
            Siniflama::yerYok(Bayt::metin(gereken) + QStringLiteral(" needed, ") +
                                  Bayt::metin(Disk::bosYer(Yol::mnt())) + QStringLiteral(" free"),
                              D1);
        r.yaz();
        sonuc() = KosuSonucu::hata;
        // One notification for the result and the eject, which follows the eject setting.
        cikar(ayarlar, birim, imaj, !D1.isEmpty(),
              r.baslik + QStringLiteral(". ") + r.oneri.value_or(QString()));
        ayirBagliysa();
        return 1;
    }

    asama(Asama::esitleme);
    bildir(tr("Backup started. Do not unplug the disk; I will eject it and let you know when it is done."));
    QDir().mkpath(Yol::devam());
    const auto kaynaklar = ayarlar.kaynakAdlari();
    QStringList adlar;
    for (const KaynakAdi& k : kaynaklar)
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

    UykuEngeli engel(QStringLiteral("Dravik Ombrel backup"));
    // The installed-program inventory asks the package tools, which takes seconds; it runs beside
    // the copy and is ready when the recipe is written.
    std::future<::Kurtulus::ProgramListesi> programlar =
        std::async(std::launch::async, [&ayarlar] { return ::Kurtulus::programListesi(ayarlar); });
    // So is a new recovery archive, when the disk needs one.
    (void)::Kurtulus::dmgHazirla(birim);
    QElapsedTimer kopyaSuresi;
    kopyaSuresi.start();
    QStringList atlanan;
    const QString hataDosyasi = isK() + QStringLiteral("/esitle.err");
    QFile::remove(hataDosyasi);
    int kopyaDurumu = 0;
    const QStringList yollar = kaynakYollari(kaynaklar);
    std::vector<Ozellikler::Eksik> eksikOzellik;
    // What the last copy was made with, and what this one is made with, source by source.
    const bool yonetici = ::geteuid() == 0;
    const std::optional<Ozellikler::KopyaKaydi> oncekiKayit = Ozellikler::kayitOku();
    Ozellikler::KopyaKaydi yeniKayit;

    // A copy into an attachment that went away writes into nothing (or into the folder beneath the
    // mount point): it ends as soon as the attachment is gone.
    ImajBekcisi bekci([] { return Disk::yazilabilirBagli(); }, koptugundaDurdur);
    BuyukDosyalar::Sonuc buyuk;
    if (!adaylar.empty()) {
        buyuk = BuyukDosyalar::aktar(adaylar, [&bekci] { return Durdurma::durduruldu() || bekci.koptu(); });
        Gunluk::yaz(tr("Large files: %1 copied (%2), %3 with only a new date linked")
                        .arg(buyuk.kopyalanan)
                        .arg(Bayt::metin(buyuk.bayt))
                        .arg(buyuk.bagli - buyuk.derinBagli));
        if (!derinler.empty())
            Gunluk::yaz(QStringLiteral("Long paths: %1 of %2 files linked unchanged to the last copy")
                            .arg(buyuk.derinBagli)
                            .arg(derinler.size()));
        if (buyuk.hata) {
            Dosya::atomikYaz(
                hataDosyasi,
                (QStringLiteral("rsync(ombrel): error: ") + *buyuk.hata + QLatin1Char('\n')).toUtf8());
            kopyaDurumu = 11;
        }
    }

    for (size_t k = 0; k < kaynaklar.size() && kopyaDurumu == 0; ++k) {
        if (Durdurma::durduruldu() || bekci.koptu()) break;
        const QString& N = kaynaklar[k].ad;
        const QString& P = kaynaklar[k].yol;
        QStringList argumanlar{QStringLiteral("-i"),
                               QStringLiteral("-8"),
                               QStringLiteral("--no-human-readable"),
                               QStringLiteral("--stats"),
                               QStringLiteral("--delete"),
                               QStringLiteral("--exclude-from=") + isK() + QStringLiteral("/haric.txt")};
        const bool baglanir = L && varMi(Yol::yedekler() + QLatin1Char('/') + *L + QLatin1Char('/') + N);
        // The attribute options cost a call into the image for every item: left out when the source has
        // no attributes, or has those of the copy it links to and none on an item that changed.
        const Ozellikler::KaynakDurumu ozellik = Ozellikler::durum(P, kendiYerlerimiz(birim), yonetici);
        std::optional<Ozellikler::KaynakKaydi> onceki;
        if (baglanir && oncekiKayit && oncekiKayit->kopya == *L && oncekiKayit->kaynaklar.count(N))
            onceki = oncekiKayit->kaynaklar.at(N);
        const bool ayniOzellikler =
            !ozellik.secenekler.isEmpty() &&
            Ozellikler::atlanabilir(ozellik, onceki,
                                    metinVeyaBos(isK() + QStringLiteral("/prova-%1.txt").arg(k)), P);
        argumanlar << rsyncTemel() << QStringLiteral("--sparse");
        if (!ayniOzellikler) argumanlar << ozellik.secenekler;
        argumanlar << kaynakIciHaric(P, kendiYerlerimiz(birim));
        if (baglanir)
            argumanlar << QStringLiteral("--link-dest=") + Yol::yedekler() + QLatin1Char('/') + *L +
                              QLatin1Char('/') + N;
        argumanlar << P + QLatin1Char('/') << Yol::devam() + QLatin1Char('/') + N + QLatin1Char('/');
        // The error file collects every source's run; this run's verdict rests on its own lines only,
        // or the vanished files of earlier sources would be listed again.
        const qint64 hataBasi = QFileInfo(hataDosyasi).size();
        const QString liste = isK() + QStringLiteral("/esitle-%1.txt").arg(k);
        Sonuc s = komut(rsyncYolu, argumanlar, std::nullopt, liste, hataDosyasi);
        // Folders are made anew in every copy, never linked, so a run without the attribute options
        // gives them none: a second pass over the folders alone, with the options, sets theirs. It
        // calls into the image once per folder, not once per item.
        if (ayniOzellikler && s.kod == 0) {
            QStringList klasorler{QStringLiteral("-8"),
                                  QStringLiteral("--exclude-from=") + isK() + QStringLiteral("/haric.txt")};
            klasorler << kaynakIciHaric(P, kendiYerlerimiz(birim)) << QStringLiteral("--include=*/")
                      << QStringLiteral("--exclude=*") << rsyncTemel() << ozellik.secenekler
                      << P + QLatin1Char('/') << Yol::devam() + QLatin1Char('/') + N + QLatin1Char('/');
            s = komut(rsyncYolu, klasorler, std::nullopt, isK() + QStringLiteral("/klasorler-%1.txt").arg(k),
                      hataDosyasi);
        }
        // What rsync set but the image cannot give back; it lists such an item again in every run with
        // the options, and without them the items linked to the last copy lack what they lacked there.
        const std::vector<Ozellikler::Eksik> bunda =
            ayniOzellikler
                ? onceki->eksik
                : Ozellikler::eksikler(metinVeyaBos(liste), P, Yol::devam() + QLatin1Char('/') + N, yonetici);
        eksikOzellik.insert(eksikOzellik.end(), bunda.begin(), bunda.end());
        yeniKayit.kaynaklar[N] = Ozellikler::KaynakKaydi{ozellik.ozet, bunda};
        if (s.kod == 23 || s.kod == 24) {
            if (auto V = kaybolanlar(eklenen(hataDosyasi, hataBasi), yollar)) {
                atlanan << *V;
                continue;
            }
            kopyaDurumu = s.kod;
            break;
        }
        if (s.kod != 0) {
            kopyaDurumu = s.kod;
            break;
        }
    }
    bekci.bitir();
    const bool koptu = bekci.koptu();
    // Nothing of a copy cut off that way can be named: the attachment it went into is gone.
    if (koptu && kopyaDurumu == 0) kopyaDurumu = 20;
    const double sure = static_cast<double>(kopyaSuresi.elapsed()) / 1000.0;
    const QString sureYazi = sureMetni(sure);

    std::vector<QString> ciktilar;
    QString hepsi;
    for (size_t k = 0; k < kaynaklar.size(); ++k) {
        ciktilar.push_back(metinVeyaBos(isK() + QStringLiteral("/esitle-%1.txt").arg(k)));
        hepsi += ciktilar.back() + QLatin1Char('\n');
    }
    double gonderilen = 0;
    qint64 kopyalanan = 0;
    for (const QString& satir : hepsi.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (satir.startsWith(QLatin1String("sent "))) {
            for (QString kelime : satir.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                kelime.remove(QLatin1Char(','));
                bool tamam = false;
                double d = kelime.toDouble(&tamam);
                if (tamam) {
                    gonderilen += d;
                    break;
                }
            }
        }
        if (satir.startsWith(QLatin1String(">f"))) ++kopyalanan;
    }
    kopyalanan += buyuk.kopyalanan;
    QFile::remove(Yol::sonHatalar());
    QFile::copy(hataDosyasi, Yol::sonHatalar());

    if (Durdurma::durduruldu()) {
        sonucYap(SonucTuru::bilgi, tr("Backup stopped"),
                 tr("You stopped the backup. Files copied so far are safe; the next backup continues where "
                    "it stopped."),
                 std::nullopt, QString())
            .yaz();
        sonuc() = KosuSonucu::durduruldu;
        engel.birak();
        ayirBagliysa();
        return 1;
    }

    const double aktarilan = gonderilen + buyuk.bayt;
    QStringList D2;
    bool bitti = false;
    if (kopyaDurumu == 0) {
        const QString ad = Kopyalar::siradakiAd(kopyaAni());
        const QString hedef = Yol::yedekler() + QLatin1Char('/') + ad;
        if (auto hata = DosyaSistemi::tasi(Yol::devam(), hedef)) {
            Gunluk::yaz(QStringLiteral("ERROR: rename .devam: ") + *hata);
            kopyaDurumu = 20;
        } else {
            bitti = true;
            sonuc() = KosuSonucu::bitti;
            yeniKayit.kopya = ad;
            Ozellikler::kayitYaz(yeniKayit);
            DerinYollar::Kayit derin{ad, {}};
            for (const BuyukDosyalar::Aday& a : adaylar)
                if (DerinYollar::derinMi(a.rel)) derin.yollar << a.rel;
            for (size_t k = 0; k < kaynaklar.size(); ++k) {
                QFile f(isK() + QStringLiteral("/esitle-%1.txt").arg(k));
                if (f.open(QIODevice::ReadOnly))
                    derin.yollar << DerinYollar::listedekiler(YolKodu::metin(f.readAll()), kaynaklar[k].ad);
            }
            derin.yollar.removeDuplicates();
            DerinYollar::yaz(derin);
            Dosya::atomikYaz(Yol::sonYedek(),
                             QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat).toUtf8());
            Dosya::atomikYaz(Yol::mnt() + QStringLiteral("/_son-yedek.txt"),
                             (ad + QLatin1Char('\n')).toUtf8());
            KopyaBilgisi bilgi;
            bilgi.ad = ad;
            double aktarilanToplam = buyuk.bayt, toplamBoyut = 0, dosyaSayisi = 0;
            std::map<QString, double> kaynakBoyutlari;
            for (size_t k = 0; k < kaynaklar.size(); ++k) {
                aktarilanToplam += istatistik(ciktilar[k], QStringLiteral("Total transferred file size:"));
                const double boyut = istatistik(ciktilar[k], QStringLiteral("Total file size:"));
                toplamBoyut += boyut;
                dosyaSayisi += istatistik(ciktilar[k], QStringLiteral("Number of files:"));
                kaynakBoyutlari[kaynaklar[k].ad] = boyut;
            }
            bilgi.aktarilan = aktarilanToplam;
            bilgi.kopyalanan = kopyalanan;
            bilgi.yeni = ozet.yeni;
            bilgi.degisen = ozet.degisen;
            bilgi.silinen = static_cast<qint64>(ozet.silinen.size());
            bilgi.silinenBayt = ozet.silinenBayt;
            bilgi.sure = sure;
            bilgi.toplamBoyut = toplamBoyut;
            bilgi.dosyaSayisi = static_cast<qint64>(dosyaSayisi);
            bilgi.kaynaklar = kaynakBoyutlari;
            Kopyalar::bilgiYaz(bilgi);
            Gunluk::yaz(tr("DONE: %1, %2, %3 sent, %4 files copied")
                            .arg(ad, sureYazi, Bayt::metin(aktarilan))
                            .arg(kopyalanan));
            asama(Asama::budama);
            if (ayarlar.seyrelt) D2 = Kopyalar::buda(ayarlar.saklama, ad);
            Kopyalar::gecmisEsitle();
            const Disk::Tanim tanim = Disk::bilgi(Yol::mnt());
            ::Kurtulus::tarifYaz(ayarlar, ad, programlar.get(), tanim.birimAdi);
            kurtulus() = KurtulusKopyasi{ad, tanim.birimAdi};
            if (!D2.isEmpty())
                Gunluk::yaz(tr("Retention: deleted %1 old backup(s): %2")
                                .arg(D2.size())
                                .arg(D2.join(QStringLiteral(", "))));
            kopyaDurumu = atlanan.isEmpty() ? 0 : 24;
        }
    }

    const QString hataMetni = metinVeyaBos(hataDosyasi);
    YedekSonucu r = koptu ? Siniflama::imajKoptu(QStringLiteral("mount gone: ") + Yol::mnt() +
                                                 QLatin1Char('\n') + hataMetni)
                          : Siniflama::esitlemeSonucu(kopyaDurumu, hataMetni, sureYazi, aktarilan, kopyalanan,
                                                      yollar, eksikOzellik);
    if (!koptu && !eksikOzellik.empty())
        Gunluk::yaz(
            QStringLiteral("NOTE: %1 items copied without some of their extended attributes, first: %2")
                .arg(eksikOzellik.size())
                .arg(eksikOzellik.front().yol));
    if (W && SonucTurleri::basarili(r.tur)) {
        r.tur = SonucTuru::dikkat;
        r.aciklama += QLatin1Char(' ') + *W;
    }
    r.yaz();
    for (const QString& a : koptu ? QStringList() : atlanan.mid(0, 50))
        Gunluk::yaz(tr("Skipped (deleted on the Mac during the backup): %1").arg(a));
    if (!bitti) {
        sonuc() = KosuSonucu::hata;
        Gunluk::yaz(r.baslik);
        QString kuyruk = son(hataMetni, 400);
        kuyruk.replace(QLatin1Char('\n'), QLatin1Char(' '));
        Gunluk::yaz(QStringLiteral("rsync (%1) %2: %3").arg(kopyaDurumu).arg(sureYazi, kuyruk));
    }
    const QString bildirimOzeti = r.baslik + QStringLiteral(". ") + r.oneri.value_or(r.aciklama);
    const int durum = cikar(ayarlar, birim, imaj, !D1.isEmpty() || !D2.isEmpty(), bildirimOzeti);
    engel.birak();
    ayirBagliysa();
    return bitti ? durum : 1;
}

} // namespace

} // namespace Yedekleme
