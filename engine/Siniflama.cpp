#include "engine/Siniflama.h"

#include "core/Bayt.h"
#include "core/Ceviri.h"
#include "core/Dosya.h"
#include "core/Yol.h"
#include "engine/RsyncCiktisi.h"
#include "platform/YolKodu.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

// The texts are the Mac's words; the table gives them in this system's words.
constexpr Ceviri tr{"Siniflama", Ceviri::Sozcuk::buSistemin};

// The bytes of one item named in a sentence of the result. A path can be 4 KB and more: the sentence
// keeps its ends around an ellipsis, the skipped list and the unreadable list keep it whole.
constexpr int gosterilenYol = 160;

bool iceriyor(const QString& s, const char* parca) {
    return s.contains(QLatin1String(parca));
}

// rsync's closing summary lines of statuses 23 and 24 (and of a cut connection).
bool ozetSatiri(const QString& s) {
    return iceriyor(s, "unexpected end of file") || iceriyor(s, "some files") ||
           iceriyor(s, "partial transfer");
}

// The group by the message's keywords, in the order of the table: missing, vanished, refused, disk,
// space, other. `gonderen`: the sending side (reading the sources) reported it.
HataTuru anahtarlaTur(const QString& m) {
    if (iceriyor(m, "No such file or directory") || iceriyor(m, "vanished")) return HataTuru::kaybolan;
    if (iceriyor(m, "Permission denied") || iceriyor(m, "Operation not permitted")) return HataTuru::izin;
    // "No such device" also covers Linux's ENXIO text "No such device or address"; a FUSE mount whose
    // daemon died answers "Transport endpoint is not connected".
    if (iceriyor(m, "Input/output error") || iceriyor(m, "Device not configured") ||
        iceriyor(m, "No such device") || iceriyor(m, "Transport endpoint is not connected"))
        return HataTuru::disk;
    if (iceriyor(m, "No space left")) return HataTuru::yer;
    return HataTuru::bilinmeyen;
}

bool kaynakAltinda(const QString& yol, const QStringList& kaynaklar) {
    const QString y = Yol::yolDuzelt(yol);
    for (const QString& k : kaynaklar) {
        const QString kok = Yol::yolDuzelt(k);
        if (y.startsWith(kok == QLatin1String("/") ? kok : kok + QLatin1Char('/')) && y != kok) return true;
    }
    return false;
}

// A line in the form the classification rule was written for ("...error: <item>: <reason>"), also our
// own large-file copier's "rsync(ombrel): error: <relative path>: <reason>".
std::optional<Siniflama::HataSatiri> eskiBicim(const QString& s) {
    if (!iceriyor(s, "error:") && !iceriyor(s, "vanished")) return std::nullopt;
    if (ozetSatiri(s)) return std::nullopt;
    QString oge = s;
    const qsizetype e = s.lastIndexOf(QLatin1String("error: "));
    if (e >= 0) oge = s.mid(e + 7);
    const qsizetype a = oge.indexOf(QLatin1String(": "));
    if (a >= 0) oge = oge.left(a);
    return Siniflama::HataSatiri{anahtarlaTur(s), Yedekleme::adCoz(oge)};
}

// rsync 3.x's own messages: "rsync: [sender] send_files failed to open "/p": Permission denied (13)",
// "rsync: [receiver] write failed on "/p": No space left on device (28)", "file has vanished: "/p"",
// and the summaries "rsync error: ..." and "rsync warning: ...".
std::optional<Siniflama::HataSatiri> yeniBicim(const QString& s, const QStringList& kaynaklar) {
    if (s.startsWith(QLatin1String("rsync error: ")) || s.startsWith(QLatin1String("rsync warning: "))) {
        if (ozetSatiri(s)) return std::nullopt;
        QString m = s.mid(s.indexOf(QLatin1String(": ")) + 2);
        return Siniflama::HataSatiri{
            anahtarlaTur(m) == HataTuru::kaybolan ? HataTuru::bilinmeyen : anahtarlaTur(m), m};
    }
    const bool kayboldu = s.startsWith(QLatin1String("file has vanished: "));

    // The path lies between the first and the last double quote; rsync's own words never hold one,
    // but for the calls on an attribute, which quote its name after the path:
    // "lgetxattr("<path>","<name>",0) failed".
    const qsizetype bas = s.indexOf(QLatin1Char('"'));
    qsizetype son = s.lastIndexOf(QLatin1Char('"'));
    if (bas > 0 && s.mid(0, bas).endsWith(QLatin1String("xattr("))) {
        const qsizetype ad = s.lastIndexOf(QLatin1String("\",\""), son - 1);
        if (ad > bas) son = ad;
    }
    QString yol;
    QString mesaj = s;
    if (bas >= 0 && son > bas) {
        yol = Yedekleme::adCoz(s.mid(bas + 1, son - bas - 1));
        mesaj = s.left(bas) + s.mid(son + 1);
        // rsync names an item below the transfer's root as "<root>/./<path>".
        if (yol.startsWith(QLatin1Char('/')))
            while (yol.contains(QLatin1String("/./")))
                yol.replace(QLatin1String("/./"), QLatin1String("/"));
    }
    const bool gonderen = kayboldu || mesaj.startsWith(QLatin1String("rsync: [sender] "));
    QString oge = yol;
    if (oge.isEmpty()) {
        oge = kayboldu ? s : s.mid(s.indexOf(QLatin1Char(']')) + 2);
    }

    HataTuru tur = anahtarlaTur(mesaj);
    if (kayboldu) tur = HataTuru::kaybolan;
    if (tur == HataTuru::kaybolan) {
        // Only the sender's word that a file below a source folder went away; a missing source folder
        // itself, or a file missing on the receiving side, is a real failure.
        const bool kaynakta = kaynaklar.isEmpty() ? kayboldu : (gonderen && kaynakAltinda(yol, kaynaklar));
        if (!kaynakta || yol.isEmpty()) tur = HataTuru::bilinmeyen;
    } else if (tur == HataTuru::izin && !gonderen) {
        // Refused on the receiving side: writing into the backup failed, which is no reading permission.
        tur = HataTuru::bilinmeyen;
    }
    return Siniflama::HataSatiri{tur, oge};
}

int sayi(qsizetype n) {
    return static_cast<int>(n);
}

// The title of a run that could not read `n` files (and no folder).
QString dosyaBasligi(int n) {
    return n == 1 ? tr("Backup incomplete: 1 file could not be read")
                  : tr("Backup incomplete: %1 files could not be read").arg(n);
}

// The groups of the source's own items, which a result may list as skipped.
bool kaynaginMi(HataTuru t) {
    return t == HataTuru::kaybolan || t == HataTuru::izin || t == HataTuru::uzun;
}

// What a copy that made no dated copy says of it.
QString yeniYok() {
    return tr("This backup did not finish and nothing new was saved; your earlier backups are untouched.");
}

// What ended a copy process, from rsync's final status: a signal (128 + its number) or rsync's own
// words for one; none for another status.
std::optional<QString> kesilmeNedeni(int kod) {
    if (kod > 128 && kod < 128 + 65) return tr("signal %1").arg(kod - 128);
    if (kod == 20) return tr("rsync received a signal to stop");
    if (kod == 19 || kod == 21) return tr("a process of rsync ended, status %1").arg(kod);
    if (kod == 12) return tr("rsync lost the connection to its other process, status 12");
    return std::nullopt;
}

// The sentence a copy that made no dated copy adds for the items it could not read, with a blank
// ahead; empty when there are none.
QString okunamayanCumlesi(const std::map<HataTuru, QStringList>& g) {
    qsizetype n = 0;
    for (HataTuru t : {HataTuru::izin, HataTuru::uzun})
        if (g.count(t)) n += g.at(t).size();
    if (n == 0) return QString();
    return QLatin1Char(' ') + (n == 1 ? tr("Besides, 1 item could not be read.")
                                      : tr("Besides, %1 items could not be read.").arg(n));
}

} // namespace

namespace Siniflama {

std::optional<HataSatiri> satir(const QString& ham, const QStringList& kaynaklar) {
    QString s = ham;
    if (s.endsWith(QLatin1Char('\r'))) s.chop(1);
    if (s.isEmpty()) return std::nullopt;
    static const QLatin1String uzunYol("filename overflows max-path len by ");
    if (s.startsWith(uzunYol)) {
        const qsizetype a = s.indexOf(QLatin1String(": "), uzunYol.size());
        if (a > 0) return HataSatiri{HataTuru::uzun, Yedekleme::adCoz(s.mid(a + 2))};
    }
    if (s.startsWith(QLatin1String("rsync: [")) || s.startsWith(QLatin1String("rsync error: ")) ||
        s.startsWith(QLatin1String("rsync warning: ")) || s.startsWith(QLatin1String("file has vanished: ")))
        return yeniBicim(s, kaynaklar);
    return eskiBicim(s);
}

std::map<HataTuru, QStringList> sinifla(const QString& hata, const QStringList& kaynaklar) {
    std::map<HataTuru, QStringList> g;
    for (const QString& s : hata.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (auto h = satir(s, kaynaklar)) g[h->tur].append(h->oge);
    }
    return g;
}

namespace {

// The row of a finished copy that lacks the unreadable items `okunamayan` (`g` the error lines by
// group): `kopyalandi` says what was copied, `ozellik` which attributes some items lack (empty: none).
// The caller adds the skipped list, the technical text and the time.
YedekSonucu okunamayanSonucu(const std::map<HataTuru, QStringList>& g, const QStringList& okunamayan,
                             const QString& kopyalandi, const QString& ozellik) {
    YedekSonucu r;
    r.tur = SonucTuru::dikkat;
    // A folder that could not be opened is still there to be told from a file (a long path is not
    // reached: it counts as a file).
    const qsizetype klasor = std::count_if(okunamayan.begin(), okunamayan.end(), [](const QString& o) {
        const QFileInfo f(o);
        return f.isAbsolute() && f.isDir() && !f.isSymLink();
    });
    const int n = sayi(okunamayan.size());
    r.baslik = klasor == 0 ? dosyaBasligi(n)
               : klasor < okunamayan.size()
                   ? tr("Backup incomplete: %1 files and folders could not be read").arg(n)
               : n == 1 ? tr("Backup incomplete: 1 folder could not be read")
                        : tr("Backup incomplete: %1 folders could not be read").arg(n);
    QStringList cumleler{kopyalandi};
    if (g.count(HataTuru::izin)) cumleler << tr("macOS did not allow Ombrel to read them.");
    if (g.count(HataTuru::uzun)) {
        const int uzun = sayi(g.at(HataTuru::uzun).size());
        cumleler
            << (uzun == 1
                    ? tr("1 of them lies at a path longer than 4096 bytes, which the copier cannot name.")
                    : tr("%1 of them lie at a path longer than 4096 bytes, which the copier cannot name.")
                          .arg(uzun));
    }
    QStringList ilkOgeler;
    for (const QString& oge : okunamayan.mid(0, 3))
        ilkOgeler << YolKodu::ortadanKisalt(oge, gosterilenYol);
    const QString ilkler = ilkOgeler.join(QStringLiteral(", "));
    cumleler << (okunamayan.size() > 3
                     ? tr("Not read: %1 and %2 more, all listed in %3.")
                           .arg(ilkler)
                           .arg(sayi(okunamayan.size() - 3))
                           .arg(Yol::okunamayanlar())
                     : tr("Not read: %1 (listed in %2).").arg(ilkler, Yol::okunamayanlar()));
    cumleler << tr("Every other file is in this backup and can be restored.");
    if (g.count(HataTuru::kaybolan))
        cumleler << tr("%1 files were deleted on the Mac while the backup was running, so they were skipped.")
                        .arg(sayi(g.at(HataTuru::kaybolan).size()));
    if (!ozellik.isEmpty()) cumleler << ozellik;
    r.aciklama = cumleler.join(QLatin1Char(' '));
    // Each kind of item has its own mending; both are said when both occur.
    QStringList oneriler;
    if (g.count(HataTuru::izin))
        oneriler << tr("Turn on Full Disk Access for Dravik Ombrel in System Settings, then back up again.");
    if (g.count(HataTuru::uzun))
        oneriler << (g.count(HataTuru::izin)
                         ? tr("Move or rename the items at a long path so that their path is shorter.")
                         : tr("Move or rename them so that their path is shorter, then back up again."));
    r.oneri = oneriler.join(QLatin1Char(' '));
    return r;
}

} // namespace

YedekSonucu esitlemeSonucu(int kod, const QString& hata, const QString& sure, double aktarilan, qint64 dosya,
                           const QStringList& kaynaklar, const std::vector<Ozellikler::Eksik>& eksik) {
    (void)dosya;
    const auto g = sinifla(hata, kaynaklar);
    const QString kopyalandi = tr("%1 copied in %2.").arg(Bayt::metin(aktarilan), sure);
    // Only the source's own items are skipped ones: rsync's messages and the paths it could not
    // write in the backup are no items of the source.
    QStringList atlanan;
    for (const auto& [tur, ogeler] : g)
        if (kaynaginMi(tur)) atlanan += ogeler;
    // The items without some attributes are in the copy, so they come after the skipped ones.
    QStringList adlar, eksikOgeler;
    for (const Ozellikler::Eksik& e : eksik) {
        for (const QString& ad : e.adlar)
            if (!adlar.contains(ad)) adlar << ad;
        eksikOgeler << e.yol + QStringLiteral(" (") + e.adlar.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    adlar.sort();
    atlanan += eksikOgeler;
    if (atlanan.size() > 200) atlanan = atlanan.mid(0, 200);
    const QString ozellik =
        eksik.empty() ? QString()
                      : tr("%1 items are in the backup without some of their extended attributes (%2): the "
                           "backup image cannot hold them.")
                            .arg(sayi(qsizetype(eksik.size())))
                            .arg(adlar.join(QStringLiteral(", ")));
    const std::optional<QString> ozellikOnerisi =
        eksik.empty() ? std::nullopt
                      : std::optional<QString>(tr("If you restore these items, set those attributes again "
                                                  "(file capabilities with setcap)."));
    const QString teknik = hata.isEmpty() ? eksikOgeler.join(QLatin1Char('\n')) : hata;

    const bool kaybolanVar = g.count(HataTuru::kaybolan) > 0;
    const auto atlanan_ = atlananlar(hata, kaynaklar);
    const bool basarili = kod == 0 || ((kod == 23 || kod == 24) && atlanan_);
    const QStringList okunamayan = kod == 0 || !atlanan_ ? QStringList() : atlanan_->okunamayan;
    YedekSonucu r;
    if (basarili && !okunamayan.isEmpty()) {
        // The dated copy was made: everything read is in it, and the items it lacks are named.
        r = okunamayanSonucu(g, okunamayan, kopyalandi, ozellik);
        r.atlanan = atlanan;
        r.teknik = teknik;
    } else if (basarili && (kaybolanVar || !eksik.empty())) {
        // Something is missing only when attributes are: then the row asks for attention.
        r.tur = eksik.empty() ? SonucTuru::bilgi : SonucTuru::dikkat;
        r.baslik = tr("Backup complete");
        QStringList cumleler{kopyalandi};
        if (kaybolanVar)
            cumleler
                << tr("%1 files were deleted on the Mac while the backup was running, so they were skipped.")
                       .arg(sayi(g.at(HataTuru::kaybolan).size()));
        if (eksik.empty())
            cumleler << tr("That is normal; nothing is missing.");
        else
            cumleler << ozellik << tr("Everything else is in the backup.");
        r.aciklama = cumleler.join(QLatin1Char(' '));
        r.oneri = ozellikOnerisi;
        r.atlanan = atlanan;
        r.teknik = teknik;
    } else if (basarili) {
        r.tur = SonucTuru::tamam;
        r.baslik = tr("Backup complete");
        r.aciklama = kopyalandi + QLatin1Char(' ') + tr("Everything is in the backup.");
    } else if (g.count(HataTuru::disk)) {
        r.tur = SonucTuru::sorun;
        r.baslik = tr("Backup stopped: the backup disk stopped responding");
        r.aciklama =
            tr("Files that were already copied are safe in the backup.") + QLatin1Char(' ') + yeniYok();
        r.oneri =
            tr("Check the cable and connect the disk directly to the Mac, not through a hub. The next backup "
               "continues where it stopped.");
        r.atlanan = atlanan;
        r.teknik = teknik;
    } else if (g.count(HataTuru::yer)) {
        // What ended the copy comes first; the items it could not read are in the technical text.
        return yerYok(hata);
    } else if (const std::optional<QString> neden = kesilmeNedeni(kod)) {
        r.tur = SonucTuru::sorun;
        r.baslik = tr("Backup stopped: a copy process was ended");
        r.aciklama =
            tr("One of the processes copying the files was ended before it was done (%1).").arg(*neden) +
            QLatin1Char(' ') + yeniYok() + okunamayanCumlesi(g);
        r.oneri =
            tr("Back up again; the next backup continues where it stopped. If it happens again, another "
               "program may be ending it, such as the system when memory runs short: the technical "
               "details below help find the cause.");
        r.atlanan = atlanan;
        r.teknik = teknik;
    } else {
        r.tur = SonucTuru::dikkat;
        r.baslik = tr("Backup incomplete");
        r.aciklama =
            tr("rsync ended with status %1.").arg(kod) + QLatin1Char(' ') + yeniYok() + okunamayanCumlesi(g);
        r.oneri =
            tr("The next backup tries them again. If it happens again, the technical details below help find "
               "the cause.");
        r.atlanan = atlanan;
        r.teknik = teknik;
    }
    // A copy that did not finish still names what its finished part lacks.
    if (!basarili && !ozellik.isEmpty()) r.aciklama += QLatin1Char(' ') + ozellik;
    r.zaman = YedekSonucu::simdi();
    return r;
}

std::optional<Atlananlar> atlananlar(const QString& hata, const QStringList& kaynaklar) {
    Atlananlar r;
    for (const QString& s : hata.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const auto h = satir(s, kaynaklar);
        if (!h) continue;
        if (h->tur == HataTuru::kaybolan)
            r.kaybolan << h->oge;
        else if (h->tur == HataTuru::izin || h->tur == HataTuru::uzun)
            r.okunamayan << h->oge;
        else
            return std::nullopt;
    }
    if (r.kaybolan.isEmpty() && r.okunamayan.isEmpty()) return std::nullopt;
    return r;
}

namespace {

// The path of a refusal to open a folder ("rsync: [<side>] opendir "<path>" failed: Permission
// denied (13)") on the side `taraf`, relative to one of the folders `kokler`; none for another line.
std::optional<QString> acilmayanKlasor(const QString& s, QLatin1String taraf, const QStringList& kokler) {
    if (!s.startsWith(QLatin1String("rsync: [") + taraf + QLatin1String("] opendir \"")) ||
        !iceriyor(s, "\" failed: Permission denied"))
        return std::nullopt;
    const qsizetype bas = s.indexOf(QLatin1Char('"')) + 1;
    const QString yol = Yol::yolDuzelt(Yedekleme::adCoz(s.mid(bas, s.lastIndexOf(QLatin1Char('"')) - bas)));
    for (const QString& kok : kokler) {
        if (yol == kok) return QString();
        if (yol.startsWith(kok + QLatin1Char('/'))) return yol.mid(kok.size() + 1);
    }
    return std::nullopt;
}

// A folder's path as given and canonical (rsync names what it opens by the canonical path).
QStringList kokleri(const QString& klasor) {
    QStringList r{Yol::yolDuzelt(klasor)};
    const QString k = QFileInfo(klasor).canonicalFilePath();
    if (!k.isEmpty() && !r.contains(k)) r << k;
    return r;
}

} // namespace

QString okunamayanKopyalariCikar(const QString& hata, const QString& kaynak, const QString& hedef) {
    const QStringList satirlar = hata.split(QLatin1Char('\n'));
    const QStringList kaynakKokleri = kokleri(kaynak), hedefKokleri = kokleri(hedef);
    QStringList okunamayan;
    for (const QString& s : satirlar)
        if (auto g = acilmayanKlasor(s, QLatin1String("sender"), kaynakKokleri)) okunamayan << *g;
    if (okunamayan.isEmpty()) return hata;
    QStringList kalan;
    for (const QString& s : satirlar) {
        const std::optional<QString> g = acilmayanKlasor(s, QLatin1String("generator"), hedefKokleri);
        if (!g || !okunamayan.contains(*g)) kalan << s;
    }
    return kalan.join(QLatin1Char('\n'));
}

void okunamayanlariYaz(const QStringList& okunamayan) {
    if (okunamayan.isEmpty()) {
        QFile::remove(Yol::okunamayanlar());
        return;
    }
    (void)Dosya::atomikYaz(Yol::okunamayanlar(),
                           (okunamayan.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

YedekSonucu yerYok(const QString& teknik, const QStringList& silinen) {
    YedekSonucu r;
    r.tur = SonucTuru::dikkat;
    r.baslik = tr("Not enough space on the backup disk");
    r.aciklama = silinen.isEmpty()
                     ? tr("The new backup does not fit on the backup disk. No old backup was deleted; your "
                          "existing backups are untouched.")
                     : tr("The new backup does not fit on the backup disk, even after deleting the %1 oldest "
                          "backups (%2). Your other backups are untouched.")
                           .arg(silinen.size())
                           .arg(silinen.join(QStringLiteral(", ")));
    r.oneri = tr("Delete other files from the disk (for example ISO files) or use a larger disk.");
    r.teknik = teknik;
    r.zaman = YedekSonucu::simdi();
    return r;
}

YedekSonucu dosyaYeriYok(const QString& teknik, double bos, const QStringList& silinen) {
    YedekSonucu r;
    r.tur = SonucTuru::dikkat;
    r.baslik = tr("The backup disk has no room for more files");
    // The room made for this run is told as it was made: "untouched" would hide the copies it took.
    r.aciklama = silinen.isEmpty()
                     ? tr("The disk can hold no more files, though %1 are still free on it: its file system "
                          "has used up the entries it keeps for files (inodes). This backup did not finish; "
                          "your earlier backups are untouched.")
                           .arg(Bayt::metin(bos))
                     : tr("The disk can hold no more files, though %1 are still free on it: its file system "
                          "has used up the entries it keeps for files (inodes). This backup did not finish. "
                          "To make room for it, the %2 oldest backups (%3) were deleted; your other backups "
                          "are untouched.")
                           .arg(Bayt::metin(bos))
                           .arg(silinen.size())
                           .arg(silinen.join(QStringLiteral(", ")));
    // Every copy has folders of its own but shares each unchanged file with the copies beside it:
    // deleting old copies frees few entries when the sources hold many files and few folders.
    r.oneri =
        tr("Each file and folder on the disk takes one entry: deleting files outside the backups that "
           "you no longer need frees theirs at once. Deleting an old backup frees only its folders and "
           "the files no other backup holds. Leave folders of many small files out of the backup "
           "(Settings > Folders > Exclude), or move the backup to a disk formatted with more inodes (for "
           "ext4, mkfs.ext4 -i 8192 or a smaller number).");
    r.teknik = teknik;
    r.zaman = YedekSonucu::simdi();
    return r;
}

YedekSonucu imajKoptu(const QString& teknik) {
    YedekSonucu r;
    r.tur = SonucTuru::sorun;
    r.baslik = tr("Backup stopped: the encrypted backup was closed");
    r.aciklama =
        tr("The encrypted backup on the disk went away while files were being copied, so this backup "
           "did not finish and nothing new was saved. Your earlier backups are untouched.");
    r.oneri = tr("Keep the disk connected and the backup open until the backup is done, then back up again. "
                 "The next backup continues where it stopped.");
    r.teknik = teknik;
    r.zaman = YedekSonucu::simdi();
    return r;
}

} // namespace Siniflama
