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

namespace {

// What a run carries from step to step once the image is attached and the work folder is ready.
struct Kosu {
    const Ayarlar& ayarlar;
    QString birim; // the backup disk's mount point
    QString imaj;  // the image's path on it
    bool elle = false;
    // The newest dated copy, which the dry run compares with and the copy links to; none before the
    // first backup.
    std::optional<QString> sonKopya;
    std::vector<KaynakAdi> kaynaklar; // Ayarlar::kaynakAdlari(), in order
    QStringList yollar;               // their paths, in the same order
    // The image's "yedekler" folder as rsync is given it: resolved once, so that no path of an item
    // passes through the link at the mount point (an fscrypt store's attachment). rsync resolves the
    // paths below --link-dest and the comparison folder item by item, and a link on the way costs
    // about a third of a copy linked to the last one. The same folder, so the same copy.
    QString yedekler;
};

// Where `yol` leads, links resolved; `yol` itself when it cannot be resolved.
QString cozulmus(const QString& yol) {
    const QString k = QFileInfo(yol).canonicalFilePath();
    return k.isEmpty() ? yol : k;
}

// The folder of the source named `ad` in the last copy, with a trailing slash; none when there is no
// last copy or it holds nothing of that name.
std::optional<QString> oncekiKlasor(const Kosu& kosu, const QString& ad) {
    if (!kosu.sonKopya) return std::nullopt;
    const QString yol = kosu.yedekler + QLatin1Char('/') + *kosu.sonKopya + QLatin1Char('/') + ad;
    if (!varMi(yol)) return std::nullopt;
    return yol + QLatin1Char('/');
}

QString haricSecenegi() {
    return QStringLiteral("--exclude-from=") + isK() + QStringLiteral("/haric.txt");
}

QString isDosyasi(const QString& bicim, size_t k) {
    return isK() + QLatin1Char('/') + bicim.arg(k);
}

// Attaches the image for writing. On failure writes and notifies the result and sets the outcome.
bool imajBagla(const Ayarlar& ayarlar, const QString& imaj) {
    auto hata = Disk::imajiBagla(imaj, ayarlar, false);
    if (!hata) return true;
    const bool okumada = Disk::imajDurumu() == Disk::Baglanti::okuma;
    YedekSonucu r =
        okumada ? sonucYap(SonucTuru::dikkat, tr("The backup is open in Restore"), tr("No backup was made."),
                           tr("Lock the backups in Restore, then back up again."), *hata)
                : sonucYap(SonucTuru::sorun, tr("The encrypted backup could not be opened"),
                           tr("No backup was made."),
                           tr("Check that the backup password is still in the keyring (Dravik Ombrel > "
                              "Settings)."),
                           *hata);
    yazVeBildir(r);
    Gunluk::yaz(QStringLiteral("ERROR: attach: ") + *hata);
    sonuc() = KosuSonucu::hata;
    return false;
}

// The image is attached: the old layout moved, the stage written, the work folder emptied and given
// the exclusion patterns.
void provayaHazirla(const Ayarlar& ayarlar, bool elle) {
    QDir().mkpath(Yol::yedekler());
    eskiDuzeniTasi(ayarlar);
    asama(Asama::prova);
    if (!elle) bildir(tr("Backup disk connected. Checking what changed since the last backup…"));
    isKlasorunuSifirla();
    Dosya::atomikYaz(isK() + QStringLiteral("/haric.txt"),
                     (ayarlar.haric.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

// How a source's dry run ended.
enum class ProvaSonu { tamam, kaynakYok, basarisiz };

// The dry run of source number k against its folder in the last copy (an empty folder when there is
// none): the itemized list into "prova-<k>.txt", its errors appended to "prova.err".
ProvaSonu kaynakProvasi(const Kosu& kosu, size_t k) {
    const QString& yol = kosu.kaynaklar[k].yol;
    if (!varMi(yol)) {
        Gunluk::yaz(QStringLiteral("ERROR: source missing: ") + yol);
        yazVeBildir(sonucYap(
            SonucTuru::dikkat, tr("A folder to back up was not found: %1").arg(QFileInfo(yol).fileName()),
            tr("No backup was made."),
            tr("Connect the drive it is on, or remove the folder in Settings > Folders."), yol));
        return ProvaSonu::kaynakYok;
    }
    const QString karsi = oncekiKlasor(kosu, kosu.kaynaklar[k].ad).value_or(isK() + QStringLiteral("/bos/"));
    QStringList argumanlar{QStringLiteral("-n"), QStringLiteral("-i"), QStringLiteral("-8"),
                           QStringLiteral("--delete"), haricSecenegi()};
    argumanlar << kaynakIciHaric(yol, kendiYerlerimiz(kosu.birim)) << yol + QLatin1Char('/') << karsi
               << rsyncTemel();
    // As in the copy: this source's run is judged by the lines it added to the shared error file.
    const QString hataDosyasi = isK() + QStringLiteral("/prova.err");
    const qint64 hataBasi = QFileInfo(hataDosyasi).size();
    const Sonuc s = komut(Deneme::provaRsync(), argumanlar, std::nullopt,
                          isDosyasi(QStringLiteral("prova-%1.txt"), k), hataDosyasi);
    if (s.kod == 0) return ProvaSonu::tamam;
    if (s.kod == 23 || s.kod == 24) {
        if (auto kaybolan = kaybolanlar(eklenen(hataDosyasi, hataBasi), kosu.yollar)) {
            Gunluk::yaz(QStringLiteral("Check: %1 files disappeared during the check (skipped): %2")
                            .arg(kaybolan->size())
                            .arg(kaybolan->mid(0, 3).join(QStringLiteral(", "))));
            return ProvaSonu::tamam;
        }
    }
    return ProvaSonu::basarisiz;
}

// The dry runs of every source, in order. On failure writes and notifies the result, sets the outcome
// and detaches.
bool provalar(const Kosu& kosu) {
    for (size_t k = 0; k < kosu.kaynaklar.size(); ++k) {
        const ProvaSonu sonu = kaynakProvasi(kosu, k);
        if (sonu == ProvaSonu::tamam) continue;
        if (sonu == ProvaSonu::basarisiz) {
            const QString hata = metinVeyaBos(isK() + QStringLiteral("/prova.err"));
            Gunluk::yaz(QStringLiteral("ERROR: dry run: ") + son(hata, 300));
            yazVeBildir(sonucYap(
                SonucTuru::sorun, tr("The backup could not start"), tr("No backup was made."),
                tr("Try again. If it happens again, the technical details help find the cause."), hata));
        }
        sonuc() = KosuSonucu::hata;
        ayirBagliysa();
        return false;
    }
    return true;
}

// The change summary of the dry runs, written for the window and logged with the check's time.
Ozet ozetYaz(const Kosu& kosu, const QElapsedTimer& kontrol) {
    Ozet ozet = ozetCikar(kosu.ayarlar, kosu.sonKopya);
    ozet.elle = kosu.elle;
    (void)ozet.yaz();
    Gunluk::yaz(tr("Check took %1 s: %2 deleted (%3), %4 changed, %5 new")
                    .arg(kontrol.elapsed() / 1000)
                    .arg(ozet.silinen.size())
                    .arg(Bayt::metin(ozet.silinenBayt))
                    .arg(ozet.degisen)
                    .arg(ozet.yeni));
    return ozet;
}

// The large-file copier's candidates, those below long paths after them.
struct BuyukAdaylar {
    std::vector<BuyukDosyalar::Aday> hepsi;
    size_t derin = 0; // how many of them are there for their long path
};

BuyukAdaylar buyukAdaylar(const Kosu& kosu) {
    BuyukAdaylar r;
    r.hepsi = BuyukDosyalar::adaylar(kosu.ayarlar, kosu.sonKopya);
    const std::vector<BuyukDosyalar::Aday> derinler =
        DerinYollar::adaylar(kosu.ayarlar, kosu.sonKopya, r.hepsi);
    r.hepsi.insert(r.hepsi.end(), derinler.begin(), derinler.end());
    r.derin = derinler.size();
    BuyukDosyalar::bayatlariTemizle(r.hepsi);
    return r;
}

// Makes room in the image for what the summary says the copy writes, deleting the oldest copies as
// needed; logs those deleted.
struct Yer {
    double gereken = 0; // bytes
    Kopyalar::YerAcSonucu ac;
};

Yer yerAc(const Ozet& ozet) {
    const double marj = std::clamp(0.02 * Disk::toplamYer(Yol::mnt()), 52428800.0, 1073741824.0);
    Yer r;
    r.gereken = static_cast<double>(ozet.oge + static_cast<qint64>(ozet.silinen.size())) * 4096.0 +
                ozet.aktarilacakBayt + marj;
    r.ac = Kopyalar::yerAc(r.gereken);
    if (!r.ac.silinen.isEmpty())
        Gunluk::yaz(tr("Made room: deleted %1 oldest backup(s): %2")
                        .arg(r.ac.silinen.size())
                        .arg(r.ac.silinen.join(QStringLiteral(", "))));
    return r;
}

// Not enough room even after deleting old copies: the result, the finishing step, the detach.
int yerYok(const Kosu& kosu, const Yer& yer) {
    Gunluk::yaz(QStringLiteral("ERROR: not enough space (") + Bayt::metin(yer.gereken) +
                QStringLiteral(" needed, ") + Bayt::metin(Disk::bosYer(Yol::mnt())) +
                QStringLiteral(" free)"));
    const YedekSonucu r =
        Siniflama::yerYok(Bayt::metin(yer.gereken) + QStringLiteral(" needed, ") +
                              Bayt::metin(Disk::bosYer(Yol::mnt())) + QStringLiteral(" free"),
                          yer.ac.silinen);
    r.yaz();
    sonuc() = KosuSonucu::hata;
    // One notification for the result and the eject, which follows the eject setting.
    cikar(kosu.ayarlar, kosu.birim, kosu.imaj, !yer.ac.silinen.isEmpty(),
          r.baslik + QStringLiteral(". ") + r.oneri.value_or(QString()));
    ayirBagliysa();
    return 1;
}

// The stage, the notification, the unfinished copy with only the current sources' folders (an
// interrupted copy of theirs is resumed), the used bytes the progress counts from.
void kopyayaHazirla(const Kosu& kosu) {
    asama(Asama::esitleme);
    bildir(tr("Backup started. Do not unplug the disk; I will eject it and let you know when it is done."));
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

// What the copy of the sources gives.
struct Kopya {
    int durum = 0;              // 0, the failed rsync's status, 11 (large files), 20 (attachment gone)
    bool koptu = false;         // the attachment went away during the copy
    double sure = 0;            // seconds
    QStringList atlanan;        // files that vanished from the source meanwhile
    BuyukDosyalar::Sonuc buyuk; // the large-file copier's figures
    std::vector<Ozellikler::Eksik> eksikOzellik;
    Ozellikler::KopyaKaydi kayit; // what this copy is made with, source by source
};

// The copy's error file: every rsync run's standard error, or the large-file copier's error line.
QString esitleHatalari() {
    return isK() + QStringLiteral("/esitle.err");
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
    QStringList argumanlar{
        QStringLiteral("-i"),      QStringLiteral("-8"),       QStringLiteral("--no-human-readable"),
        QStringLiteral("--stats"), QStringLiteral("--delete"), haricSecenegi()};
    const std::optional<QString> baglanan = oncekiKlasor(kosu, ad);
    // The attribute options cost a call into the image for every item: left out when the source has
    // no attributes, or has those of the copy it links to and none on an item that changed.
    const Ozellikler::KaynakDurumu ozellik = Ozellikler::durum(yol, kendiYerlerimiz(kosu.birim), yonetici);
    std::optional<Ozellikler::KaynakKaydi> onceki;
    if (baglanan && oncekiKayit && oncekiKayit->kopya == *kosu.sonKopya && oncekiKayit->kaynaklar.count(ad))
        onceki = oncekiKayit->kaynaklar.at(ad);
    const bool ayniOzellikler =
        !ozellik.secenekler.isEmpty() &&
        Ozellikler::atlanabilir(ozellik, onceki, metinVeyaBos(isDosyasi(QStringLiteral("prova-%1.txt"), k)),
                                yol);
    argumanlar << rsyncTemel() << QStringLiteral("--sparse");
    if (!ayniOzellikler) argumanlar << ozellik.secenekler;
    argumanlar << haric;
    if (baglanan) argumanlar << QStringLiteral("--link-dest=") + baglanan->chopped(1);
    argumanlar << yol + QLatin1Char('/') << hedef;
    // The error file collects every source's run; this run's verdict rests on its own lines only,
    // or the vanished files of earlier sources would be listed again.
    const QString hataDosyasi = esitleHatalari();
    const qint64 hataBasi = QFileInfo(hataDosyasi).size();
    const QString liste = isDosyasi(QStringLiteral("esitle-%1.txt"), k);
    Sonuc s = komut(rsyncYolu, argumanlar, std::nullopt, liste, hataDosyasi);
    // Folders are made anew in every copy, never linked, so a run without the attribute options
    // gives them none: a second pass over the folders alone, with the options, sets theirs. It
    // calls into the image once per folder, not once per item.
    if (ayniOzellikler && s.kod == 0) {
        QStringList klasorler{QStringLiteral("-8"), haricSecenegi()};
        klasorler << haric << QStringLiteral("--include=*/") << QStringLiteral("--exclude=*") << rsyncTemel()
                  << ozellik.secenekler << yol + QLatin1Char('/') << hedef;
        s = komut(rsyncYolu, klasorler, std::nullopt, isDosyasi(QStringLiteral("klasorler-%1.txt"), k),
                  hataDosyasi);
    }
    // What rsync set but the image cannot give back; it lists such an item again in every run with
    // the options, and without them the items linked to the last copy lack what they lacked there.
    const std::vector<Ozellikler::Eksik> bunda =
        ayniOzellikler ? onceki->eksik
                       : Ozellikler::eksikler(metinVeyaBos(liste), yol, kopyaKlasoru, yonetici);
    kopya.eksikOzellik.insert(kopya.eksikOzellik.end(), bunda.begin(), bunda.end());
    kopya.kayit.kaynaklar[ad] = Ozellikler::KaynakKaydi{ozellik.ozet, bunda};
    if (s.kod == 23 || s.kod == 24) {
        if (auto kaybolan = kaybolanlar(eklenen(hataDosyasi, hataBasi), kosu.yollar)) {
            kopya.atlanan << *kaybolan;
            return true;
        }
    }
    kopya.durum = s.kod;
    return s.kod == 0;
}

// The large files, then every source in order while none failed and no stop came, all ended as soon
// as the attachment goes away.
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

// The figures of rsync's output, source by source.
struct Rakamlar {
    std::vector<QString> ciktilar; // "esitle-<k>.txt" of each source
    double gonderilen = 0;         // bytes rsync sent
    qint64 kopyalanan = 0;         // files copied, the large files included
};

Rakamlar rakamlar(const Kosu& kosu, const Kopya& kopya) {
    Rakamlar r;
    QString hepsi;
    for (size_t k = 0; k < kosu.kaynaklar.size(); ++k) {
        r.ciktilar.push_back(metinVeyaBos(isDosyasi(QStringLiteral("esitle-%1.txt"), k)));
        hepsi += r.ciktilar.back() + QLatin1Char('\n');
    }
    for (const QString& satir : hepsi.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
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
    }
    r.kopyalanan += kopya.buyuk.kopyalanan;
    return r;
}

// A stop during the copy: the result, the detach; the unfinished copy stays for the next run.
void durdurulduYaz() {
    sonucYap(SonucTuru::bilgi, tr("Backup stopped"),
             tr("You stopped the backup. Files copied so far are safe; the next backup continues where it "
                "stopped."),
             std::nullopt, QString())
        .yaz();
    sonuc() = KosuSonucu::durduruldu;
}

// The paths below long paths that the finished copy `ad` holds, for the restore of such files.
void derinYollariYaz(const Kosu& kosu, const QString& ad, const BuyukAdaylar& adaylar) {
    DerinYollar::Kayit derin{ad, {}};
    for (const BuyukDosyalar::Aday& a : adaylar.hepsi)
        if (DerinYollar::derinMi(a.rel)) derin.yollar << a.rel;
    for (size_t k = 0; k < kosu.kaynaklar.size(); ++k) {
        QFile f(isDosyasi(QStringLiteral("esitle-%1.txt"), k));
        if (f.open(QIODevice::ReadOnly))
            derin.yollar << DerinYollar::listedekiler(YolKodu::metin(f.readAll()), kosu.kaynaklar[k].ad);
    }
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
        aktarilanToplam += istatistik(rakam.ciktilar[k], QStringLiteral("Total transferred file size:"));
        const double boyut = istatistik(rakam.ciktilar[k], QStringLiteral("Total file size:"));
        toplamBoyut += boyut;
        dosyaSayisi += istatistik(rakam.ciktilar[k], QStringLiteral("Number of files:"));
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
    Kopyalar::bilgiYaz(bilgi);
}

// How a copy that went through ended: named (or not, when renaming ".devam" failed), and the old
// copies the thinning deleted.
struct Bitis {
    bool bitti = false;
    QStringList budanan;
};

// The copy went through: ".devam" gets its dated name, then the records, the statistics, the
// thinning and the recipe. A failed naming makes the copy's status 20.

Bitis bitir(const Kosu& kosu, const Ozet& ozet, const BuyukAdaylar& adaylar, Kopya& kopya,
            const Rakamlar& rakam, std::future<::Kurtulus::ProgramListesi>& programlar) {
    Bitis r;
    const QString ad = Kopyalar::siradakiAd(kopyaAni());
    if (auto hata = DosyaSistemi::tasi(Yol::devam(), Yol::yedekler() + QLatin1Char('/') + ad)) {
        Gunluk::yaz(QStringLiteral("ERROR: rename .devam: ") + *hata);
        kopya.durum = 20;
        return r;
    }
    r.bitti = true;
    sonuc() = KosuSonucu::bitti;
    kopya.kayit.kopya = ad;
    Ozellikler::kayitYaz(kopya.kayit);
    derinYollariYaz(kosu, ad, adaylar);
    Dosya::atomikYaz(Yol::sonYedek(),
                     QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat).toUtf8());
    Dosya::atomikYaz(Yol::mnt() + QStringLiteral("/_son-yedek.txt"), (ad + QLatin1Char('\n')).toUtf8());
    bilgiYaz(kosu, ad, ozet, kopya, rakam);
    Gunluk::yaz(tr("DONE: %1, %2, %3 sent, %4 files copied")
                    .arg(ad, sureMetni(kopya.sure), Bayt::metin(rakam.gonderilen + kopya.buyuk.bayt))
                    .arg(rakam.kopyalanan));
    asama(Asama::budama);
    if (kosu.ayarlar.seyrelt) r.budanan = Kopyalar::buda(kosu.ayarlar.saklama, ad);
    Kopyalar::gecmisEsitle();
    const Disk::Tanim tanim = Disk::bilgi(Yol::mnt());
    ::Kurtulus::tarifYaz(kosu.ayarlar, ad, programlar.get(), tanim.birimAdi);
    kurtulus() = KurtulusKopyasi{ad, tanim.birimAdi};
    if (!r.budanan.isEmpty())
        Gunluk::yaz(tr("Retention: deleted %1 old backup(s): %2")
                        .arg(r.budanan.size())
                        .arg(r.budanan.join(QStringLiteral(", "))));
    kopya.durum = kopya.atlanan.isEmpty() ? 0 : 24;
    return r;
}

// The result of a copy that finished or failed: classified, the warning of the before-backup command
// `uyari` added to a good one, written and logged.
YedekSonucu sonucuYaz(const Kosu& kosu, const Kopya& kopya, const Rakamlar& rakam, bool bitti,
                      const std::optional<QString>& uyari) {
    const QString hataMetni = metinVeyaBos(esitleHatalari());
    const QString sureYazi = sureMetni(kopya.sure);
    YedekSonucu r =
        kopya.koptu
            ? Siniflama::imajKoptu(QStringLiteral("mount gone: ") + Yol::mnt() + QLatin1Char('\n') +
                                   hataMetni)
            : Siniflama::esitlemeSonucu(kopya.durum, hataMetni, sureYazi, rakam.gonderilen + kopya.buyuk.bayt,
                                        rakam.kopyalanan, kosu.yollar, kopya.eksikOzellik);
    if (!kopya.koptu && !kopya.eksikOzellik.empty())
        Gunluk::yaz(
            QStringLiteral("NOTE: %1 items copied without some of their extended attributes, first: %2")
                .arg(kopya.eksikOzellik.size())
                .arg(kopya.eksikOzellik.front().yol));
    if (uyari && SonucTurleri::basarili(r.tur)) {
        r.tur = SonucTuru::dikkat;
        r.aciklama += QLatin1Char(' ') + *uyari;
    }
    r.yaz();
    for (const QString& a : kopya.koptu ? QStringList() : kopya.atlanan.mid(0, 50))
        Gunluk::yaz(tr("Skipped (deleted on the Mac during the backup): %1").arg(a));
    if (!bitti) {
        sonuc() = KosuSonucu::hata;
        Gunluk::yaz(r.baslik);
        QString kuyruk = son(hataMetni, 400);
        kuyruk.replace(QLatin1Char('\n'), QLatin1Char(' '));
        Gunluk::yaz(QStringLiteral("rsync (%1) %2: %3").arg(kopya.durum).arg(sureYazi, kuyruk));
    }
    return r;
}

// The second half of the flow, after the decision to back up: the before-backup command, the files
// brought back, the room, the copy, its name and figures, the result and the finishing step.
int kopyala(const Kosu& kosu, const Ozet& ozet, const Karar& karar) {
    asama(Asama::once);
    const std::optional<QString> uyari =
        OnceKomut::calistir(kosu.ayarlar, QStringLiteral("disk"), [] { return Durdurma::durduruldu(); });
    if (Durdurma::durduruldu()) {
        ayirBagliysa();
        return 1;
    }

    const auto [geriGelen, atlananGeri] = geriGetir(ozet, karar, kosu.ayarlar);
    if (geriGelen + atlananGeri > 0)
        Gunluk::yaz(tr("Restored to Mac: %1, skipped (a file with that name exists): %2")
                        .arg(geriGelen)
                        .arg(atlananGeri));
    const BuyukAdaylar adaylar = buyukAdaylar(kosu);
    if (ozet.hazirBayt)
        Gunluk::yaz(QStringLiteral("Resume: ") + Bayt::metin(*ozet.hazirBayt) +
                    QStringLiteral(" already in the unfinished backup, not counted again"));
    const Yer yer = yerAc(ozet);
    if (!yer.ac.yeterli) return yerYok(kosu, yer);

    kopyayaHazirla(kosu);
    UykuEngeli engel(QStringLiteral("Dravik Ombrel backup"));
    // The installed-program inventory asks the package tools, which takes seconds; it runs beside
    // the copy and is ready when the recipe is written.
    std::future<::Kurtulus::ProgramListesi> programlar = std::async(
        std::launch::async, [&ayarlar = kosu.ayarlar] { return ::Kurtulus::programListesi(ayarlar); });
    // So is a new recovery archive, when the disk needs one.
    (void)::Kurtulus::dmgHazirla(kosu.birim);
    Kopya kopya = kopyaCalistir(kosu, adaylar);
    const Rakamlar rakam = rakamlar(kosu, kopya);
    QFile::remove(Yol::sonHatalar());
    QFile::copy(esitleHatalari(), Yol::sonHatalar());

    if (Durdurma::durduruldu()) {
        durdurulduYaz();
        engel.birak();
        ayirBagliysa();
        return 1;
    }

    const Bitis bitis = kopya.durum == 0 ? bitir(kosu, ozet, adaylar, kopya, rakam, programlar) : Bitis{};
    const YedekSonucu r = sonucuYaz(kosu, kopya, rakam, bitis.bitti, uyari);
    const QString bildirimOzeti = r.baslik + QStringLiteral(". ") + r.oneri.value_or(r.aciklama);
    const int durum = cikar(kosu.ayarlar, kosu.birim, kosu.imaj,
                            !yer.ac.silinen.isEmpty() || !bitis.budanan.isEmpty(), bildirimOzeti);
    engel.birak();
    ayirBagliysa();
    return bitis.bitti ? durum : 1;
}

// The question when one is due (every automatic run, a manual one that deletes files); a run with
// none goes on to back up.
Karar kararAl(const Kosu& kosu, const Ozet& ozet) {
    if (kosu.elle && ozet.silinen.empty()) return Karar{KararIslemi::yedekle, {}};
    asama(Asama::soru);
    KararBekleme bekleme;
    bekleme.durdu = [] { return Durdurma::durduruldu(); };
    return kararBekle(bekleme);
}

} // namespace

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
    if (!imajBagla(ayarlar, imaj)) return 1;
    provayaHazirla(ayarlar, elle);
    if (auto red = kaynakReddi(ayarlar, birim)) {
        yazVeBildir(*red);
        sonuc() = KosuSonucu::hata;
        ayirBagliysa();
        return 1;
    }

    Kosu kosu{ayarlar, birim, imaj, elle, Kopyalar::son(), {}, {}, cozulmus(Yol::yedekler())};
    QElapsedTimer kontrol;
    kontrol.start();
    kosu.kaynaklar = ayarlar.kaynakAdlari();
    kosu.yollar = kaynakYollari(kosu.kaynaklar);
    if (!provalar(kosu)) return 1;
    const Ozet ozet = ozetYaz(kosu, kontrol);

    const Karar karar = kararAl(kosu, ozet);
    if (Durdurma::durduruldu()) {
        ayirBagliysa();
        return 1;
    }
    if (karar.islem == KararIslemi::yedekle) return kopyala(kosu, ozet, karar);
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

} // namespace Yedekleme
