// The first stage of a run: attach, the sources' dry runs and the change summary.

#include "engine/Prova.h"

#include "core/Bayt.h"
#include "core/Bildirim.h"
#include "core/Ceviri.h"
#include "core/Deneme.h"
#include "core/Disk.h"
#include "core/DiskImaj.h"
#include "core/Dosya.h"
#include "core/Durdurma.h"
#include "core/Gunluk.h"
#include "core/KlasorKipleri.h"
#include "core/Komut.h"
#include "core/Yol.h"
#include "engine/Asama.h"
#include "engine/Bolme.h"
#include "engine/EskiDuzen.h"
#include "engine/Siniflama.h"
#include "engine/Esitleme.h"
#include "engine/IsKlasoru.h"
#include "engine/OzetCikar.h"
#include "engine/ProvaParcalari.h"
#include "engine/RsyncCiktisi.h"
#include "engine/RsyncTemel.h"
#include "platform/YolKodu.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <set>
#include <unistd.h>

namespace Yedekleme {

namespace {

// The texts are the Mac's words; the table gives them in this system's words.
constexpr Ceviri tr{"Yedekleme", Ceviri::Sozcuk::buSistemin};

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

// The source-relative paths of the items of a dry run of the source `kaynak` that could not be read:
// a refused folder is named by its absolute path (rsync gives the source's canonical one), a path
// too long to name relative to the source. "" stands for the source itself.
QStringList goreliYollar(const QString& kaynak, const QStringList& okunamayan) {
    QStringList kokler{Yol::yolDuzelt(kaynak)};
    const QString kanonikKok = QFileInfo(kaynak).canonicalFilePath();
    if (!kanonikKok.isEmpty() && !kokler.contains(kanonikKok)) kokler << kanonikKok;
    QStringList r;
    for (const QString& o : okunamayan) {
        if (!o.startsWith(QLatin1Char('/'))) {
            r << Yol::yolDuzelt(o);
            continue;
        }
        const QString y = Yol::yolDuzelt(o);
        for (const QString& kok : kokler) {
            if (y == kok)
                r << QString();
            else if (y.startsWith(kok + QLatin1Char('/')))
                r << y.mid(kok.size() + 1);
        }
    }
    return r;
}

// Takes out of the dry run's list `provaDosyasi` the deletions at or below an item it could not read
// (`okunamayan`, as Siniflama::atlananlar names them): what lies in a folder that could not be opened
// is unknown, not deleted, and the question and its thresholds count only what the source no longer
// holds. A list that cannot be rewritten stays as it is (the question then counts more, never less).
void okunamayanSilinmez(const QString& provaDosyasi, const QString& kaynak, const QStringList& okunamayan) {
    const QStringList yerler = goreliYollar(kaynak, okunamayan);
    if (yerler.isEmpty()) return;
    QByteArray kalan;
    bool degisti = false;
    const bool okundu = Dosya::satirlar(provaDosyasi, [&](const QString& s) {
        const std::optional<Satir> g = satirCoz(s);
        if (g && g->kod == QLatin1String("del")) {
            QString y = g->yol;
            if (y.endsWith(QLatin1Char('/'))) y.chop(1);
            for (const QString& yer : yerler)
                if (yer.isEmpty() || y == yer || y.startsWith(yer + QLatin1Char('/'))) {
                    degisti = true;
                    return;
                }
        }
        kalan += YolKodu::bayt(s) + '\n';
    });
    if (okundu && degisti) (void)Dosya::atomikYaz(provaDosyasi, kalan);
}

// How a source's dry run ended.
enum class ProvaSonu { tamam, kaynakYok, basarisiz };

// The dry run of source number k against its folder in the last copy (an empty folder when there is
// none): the itemized list into "prova-<k>.txt", its errors appended to "prova.err".
ProvaSonu kaynakProvasi(const Kosu& kosu, size_t k) {
    const QString& yol = kosu.kaynaklar[k].yol;
    if (!varVeyaBag(yol)) {
        Gunluk::yaz(QStringLiteral("ERROR: source missing: ") + yol);
        yazVeBildir(sonucYap(
            SonucTuru::dikkat, tr("A folder to back up was not found: %1").arg(QFileInfo(yol).fileName()),
            tr("No backup was made."),
            tr("Connect the drive it is on, or remove the folder in Settings > Folders."), yol));
        return ProvaSonu::kaynakYok;
    }
    const QString karsi = oncekiKlasor(kosu, kosu.kaynaklar[k].ad).value_or(isK() + QStringLiteral("/bos/"));
    // rsync leaves out every deletion after a read error unless told to go on; the deletions it then
    // lists below what it could not read are taken out again (okunamayanSilinmez).
    QStringList argumanlar{QStringLiteral("-n"),
                           QStringLiteral("-i"),
                           QStringLiteral("-8"),
                           QStringLiteral("--delete"),
                           QStringLiteral("--ignore-errors"),
                           haricSecenegi()};
    argumanlar << kaynakIciHaric(yol, kendiYerlerimiz(kosu.birim));
    // Split as the copy splits, from a walk of the source now: it knows the hard links between the
    // top-level folders, which "-H" pairs only within one run. The copy walks it again before it
    // copies, as the question can wait for hours.
    const size_t enCok = Bolme::esZamanli();
    const std::vector<QStringList> parcalar =
        enCok < 2 ? std::vector<QStringList>{} : Bolme::parcalar(kaynakDagilimi(kosu, k), enCok);
    // A walk that the stop ended gave no parts to trust.
    if (Durdurma::durduruldu()) return ProvaSonu::basarisiz;
    // As in the copy: this source's run is judged by the lines it added to the shared error file.
    const QString hataDosyasi = isK() + QStringLiteral("/prova.err");
    const qint64 hataBasi = QFileInfo(hataDosyasi).size();
    const Sonuc s = parcalarlaProva(Deneme::provaRsync(), argumanlar, rsyncTemel(), yol, karsi, parcalar,
                                    isDosyasi(QStringLiteral("prova-%1.txt"), k), hataDosyasi);
    // After a stop nothing of the check is logged or kept; provalar ends the run.
    if (Durdurma::durduruldu()) return ProvaSonu::basarisiz;
    if (s.kod == 0) return ProvaSonu::tamam;
    if (s.kod == 23 || s.kod == 24) {
        // Vanished files and items the user cannot read (or rsync cannot name) stop no run: the copy
        // passes over them the same way and its result names them.
        const QString hata = Siniflama::okunamayanKopyalariCikar(eklenen(hataDosyasi, hataBasi), yol, karsi);
        if (auto atlanan = Siniflama::atlananlar(hata, kosu.yollar)) {
            if (!atlanan->kaybolan.isEmpty())
                Gunluk::yaz(QStringLiteral("Check: %1 files disappeared during the check (skipped): %2")
                                .arg(atlanan->kaybolan.size())
                                .arg(atlanan->kaybolan.mid(0, 3).join(QStringLiteral(", "))));
            okunamayanSilinmez(isDosyasi(QStringLiteral("prova-%1.txt"), k), yol, atlanan->okunamayan);
            if (!atlanan->okunamayan.isEmpty())
                Gunluk::yaz(QStringLiteral("Check: %1 could not be read (left out): %2")
                                .arg(atlanan->okunamayan.size() == 1
                                         ? QStringLiteral("1 item")
                                         : QStringLiteral("%1 items").arg(atlanan->okunamayan.size()))
                                .arg(atlanan->okunamayan.mid(0, 3).join(QStringLiteral(", "))));
            return ProvaSonu::tamam;
        }
    }
    return ProvaSonu::basarisiz;
}

// A store written before every copy opened its folders for their owner may hold, in the copy a
// source compares with and links to, or in the unfinished copy, a folder as closed to him as its
// source was then: the check and the copy, which look into it, would fail on the store's own folder.
// Such folders are opened once, their own modes kept in their copy's record; a copy with a record
// has none. Root reads every folder whatever its mode.
void kapaliKlasorleriAc(const Kosu& kosu) {
    if (::geteuid() == 0) return;
    std::set<QString> kopyalar;
    for (const auto& [ad, kopya] : kosu.tabanlar)
        kopyalar.insert(kopya);
    for (const QString& kopya : kopyalar) {
        if (KlasorKipleri::oku(kopya)) continue;
        KlasorKipleri::Kipler kipler;
        for (const auto& [goreli, kip] : KlasorKipleri::ac(kosu.yedekler + QLatin1Char('/') + kopya))
            if (!goreli.isEmpty()) kipler[goreli] = kip;
        if (!kipler.empty())
            Gunluk::yaz(QStringLiteral("NOTE: %1 folders of %2 opened for their owner, their modes kept: %3")
                            .arg(kipler.size())
                            .arg(kopya, kipler.begin()->first));
        if (auto hata = KlasorKipleri::yaz(kopya, kipler))
            Gunluk::yaz(
                QStringLiteral("WARNING: the folder modes of %1 were not recorded: %2").arg(kopya, *hata));
    }
    if (QFileInfo(Yol::devam()).isDir()) (void)KlasorKipleri::ac(kosu.yedekler + QStringLiteral("/.devam"));
}

} // namespace

bool imajBagla(const Kosu& kosu) {
    auto hata = Disk::imajiBagla(kosu.imaj, kosu.ayarlar, false);
    if (!hata) return true;
    // An attach that a stop cut short is no fault of the image.
    if (Durdurma::durduruldu()) return false;
    const bool okumada = Disk::imajDurumu() == Disk::Baglanti::okuma;
    // A keyring that did not give the password says itself why and what to do.
    const bool anahtarlik = Disk::anahtarlikSorunu(*hata);
    YedekSonucu r =
        okumada ? sonucYap(SonucTuru::dikkat, tr("The backup is open in Restore"), tr("No backup was made."),
                           tr("Lock the backups in Restore, then back up again."), *hata)
        : anahtarlik ? sonucYap(SonucTuru::sorun, tr("The encrypted backup could not be opened"),
                                tr("No backup was made."), *hata, QString())
                     : sonucYap(SonucTuru::sorun, tr("The encrypted backup could not be opened"),
                                tr("No backup was made."),
                                tr("Check that the backup password is still in the keyring (Dravik Ombrel > "
                                   "Settings)."),
                                *hata);
    // A folder in the store's place that is not the user's own is no matter of the keyring.
    // What stands at the name now says it best; one swapped back meanwhile left the attach's words.
    std::optional<QString> yabanci = okumada ? std::nullopt : Disk::yabanciImaj(kosu.imaj);
    if (!okumada && !yabanci && hata->startsWith(Disk::yerindeDegilMetni(kosu.imaj)))
        yabanci = Disk::yerindeDegilMetni(kosu.imaj);
    if (yabanci)
        r = sonucYap(SonucTuru::sorun, tr("The backup folder on the disk is not yours"),
                     tr("No backup was made.") + QLatin1Char(' ') + *yabanci,
                     tr("Check who can write the disk's top folder: another user may have moved your "
                        "backup folder aside. A top folder only you can write (chmod 755), or one with "
                        "the sticky bit (chmod +t), keeps others from moving it."),
                     *hata);
    yazVeBildir(r);
    Gunluk::yaz(QStringLiteral("ERROR: attach: ") + *hata);
    return false;
}

void provayaHazirla(const Kosu& kosu) {
    const Ayarlar& ayarlar = kosu.ayarlar;
    QDir().mkpath(Yol::yedekler());
    eskiDuzeniTasi(ayarlar);
    asama(Asama::prova);
    if (!kosu.elle) bildir(tr("Backup disk connected. Checking what changed since the last backup…"));
    isKlasorunuSifirla();
    Dosya::atomikYaz(isK() + QStringLiteral("/haric.txt"),
                     (ayarlar.haric.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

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

bool provalar(const Kosu& kosu) {
    kapaliKlasorleriAc(kosu);
    for (size_t k = 0; k < kosu.kaynaklar.size(); ++k) {
        if (Durdurma::durduruldu()) return false;
        const ProvaSonu sonu = kaynakProvasi(kosu, k);
        // A check that went on to its end after a stop came is cut short all the same: its figures
        // would stand for a run that never goes on.
        if (Durdurma::durduruldu()) return false;
        if (sonu == ProvaSonu::tamam) continue;
        // A dry run that the stop ended is no failure of the check.
        if (sonu == ProvaSonu::basarisiz && !Durdurma::durduruldu()) {
            const QString hata = metinVeyaBos(isK() + QStringLiteral("/prova.err"));
            Gunluk::yaz(QStringLiteral("ERROR: dry run: ") + sonKarakterler(hata, 300));
            yazVeBildir(sonucYap(
                SonucTuru::sorun, tr("The backup could not start"), tr("No backup was made."),
                tr("Try again. If it happens again, the technical details help find the cause."), hata));
        }
        return false;
    }
    return true;
}

Ozet ozetYaz(const Kosu& kosu, const QElapsedTimer& kontrol) {
    Ozet ozet = ozetCikar(kosu.ayarlar, kosu.tabanlar);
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

} // namespace Yedekleme
