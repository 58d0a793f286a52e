/*
 * Turns the user's operations on the backup repository into restic runs, and their outcomes into
 * values or sentences for the user. Checking, creating and listing pass ayarSorunu before restic
 * starts; a failed run goes through anlam. Both ways of bringing an item back share sunucudan: it
 * maps the item to its path, makes a locked staging folder, lets indir restore into it and hands
 * the result to a callback that puts it in place or copies it. Staging folders lie under one root,
 * where the lock tells a live one from a leftover. sahiplen relies on the oldest-first order that
 * snapshotlar gives.
 */
#include "server/Sunucu.h"

#include "core/Ceviri.h"
#include "core/Gunluk.h"
#include "core/Komut.h"
#include "core/Yol.h"
#include "platform/Klasor.h"
#include "platform/SahipKilidi.h"
#include "platform/YolKodu.h"
#include "server/Restic.h"
#include "server/Ssh.h"
#include "server/SunucuDurum.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTimeZone>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace Sunucu {

namespace {

constexpr Ceviri tr{"Sunucu"};

// lstat does not follow links, so a symbolic link counts as present even when its target is
// missing. A status read that fails for another reason, such as a folder that may not be searched,
// also reads as absent.
bool varMi(const QString& yol) {
    struct stat st {};
    return ::lstat(YolKodu::bayt(yol).constData(), &st) == 0;
}

// How restic's listing writes a name: each byte that is not UTF-8 (escaped by YolKodu) as U+FFFD.
QString listelenenAd(const QString& ad) {
    QString r = ad;
    // One character replaces one character, so the listed name is as long as the real one.
    // gercekYol compares whole names on this basis, and the offsets in sunucudan depend on it.
    for (qsizetype i = 0; i < r.size(); ++i)
        if (YolKodu::kacisBayti(r, i) >= 0) r[i] = QChar::ReplacementCharacter;
    return r;
}

// The real path below `kok` of the path `yol` as restic listed it: each component holding U+FFFD
// is the one entry of its folder that restic lists under that name. None when no entry or more
// than one answers to it.
std::optional<QString> gercekYol(const QString& kok, const QString& yol) {
    // Grows from the top, one resolved component at a time, so the folder opened for the next
    // lookup is already named by its real bytes.
    QString gercek;
    for (const QString& parca : yol.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Taken over without a look at the disk: the result does not prove that such a component
        // exists.
        if (!parca.contains(QChar::ReplacementCharacter)) {
            gercek += QLatin1Char('/') + parca;
            continue;
        }
        const auto adlar = Klasor::ac(kok + gercek).adlar();
        if (!adlar) return std::nullopt;
        QStringList uyan;
        for (const QString& ad : *adlar)
            if (listelenenAd(ad) == parca) uyan << ad;
        // Two names that differ only in bytes that are not UTF-8, say 0xFE and 0xFF at the same
        // place, are listed alike. Both land in `uyan`, and picking one could bring back the wrong
        // item.
        if (uyan.size() != 1) return std::nullopt;
        gercek += QLatin1Char('/') + uyan.first();
    }
    return gercek;
}

// The last line of restic's output that names a fatal error, else "exit <status>".
QString ayrinti(const Sonuc& s) {
    QString son;
    for (const QString& satir : s.cikti.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (satir.contains(QLatin1String("Fatal"))) son = satir;
    return son.isEmpty() ? QStringLiteral("exit ") + QString::number(s.kod) : son;
}

// The folder that holds `yol` inside a snapshot ("/" for a top-level entry).
QString ust(const QString& yol) {
    // "/a/b" gives "/a"; "/a" (index 0) and a text without a slash (index -1) give "/". The root
    // is thus its own parent, which icerik has to allow for.
    const qsizetype i = yol.lastIndexOf(QLatin1Char('/'));
    if (i <= 0) return QStringLiteral("/");
    return yol.left(i);
}

QString sonBileseni(const QString& yol) {
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole text is the name.
    return yol.mid(yol.lastIndexOf(QLatin1Char('/')) + 1);
}

// The item's name cut into base and extension (with its dot); a leading dot is no extension.
std::pair<QString, QString> adVeUzanti(const QString& ad) {
    // Only the last dot counts: "a.tar.gz" gives "a.tar" and ".gz", while ".profile" has its dot
    // at index 0 and stays whole.
    const qsizetype nokta = ad.lastIndexOf(QLatin1Char('.'));
    if (nokta <= 0) return {ad, QString()};
    return {ad.left(nokta), ad.mid(nokta)};
}

QString durduIletisi() {
    return tr("The restore was stopped.");
}

QString calismaKoku() {
    return Yol::durum() + QStringLiteral("/is/sunucu-geri");
}

} // namespace

std::optional<QString> ayarSorunu(const SunucuAyari& ayar) {
    // Asked first, so that settings not filled in yet get the sentence about setting up a server
    // and not a refusal by the SSH check.
    if (!ayar.tanimli())
        return tr("No server is set up yet: its address (user@host) and folder are missing.");
    return Ssh::ayarHatasi(ayar);
}

QString anlam(const SunucuAyari& ayar, const Sonuc& s, const DolulukSorusu& doluluk) {
    const QString metin = Restic::anlam(s.kod, s.cikti);
    // The refused settings' own reason, not "failed".
    if (s.kod == 2)
        if (auto sorun = ayarSorunu(ayar)) return *sorun;
    // The special cases below search this text, while `metin` was judged from the whole output.
    const QString kendi = Restic::kendiSozleri(s.cikti);
    // The second condition compares finished sentences: fullness is asked only when Restic::anlam
    // settled on the generic SFTP failure. A more exact cause found in the same output keeps its
    // own sentence.
    if (kendi.contains(QLatin1String("SSH_FX_FAILURE")) &&
        metin == Restic::anlam(1, QStringLiteral("SSH_FX_FAILURE"))) {
        // The caller's question takes precedence; without one this contacts the server again. When
        // fullness cannot be told, or the server is not full, the first sentence stands.
        const auto d = doluluk ? doluluk() : SunucuYedek::doluluk(ayar, std::nullopt, sistemCalistiricisi());
        if (d && SunucuYedek::dolu(*d)) return Restic::anlam(1, QStringLiteral("no space left"));
        return metin;
    }
    // Restic::anlam with -1 and no output gives the sentence for a failure it has no words for.
    // Only that sentence may be replaced, and only when the output speaks of the sftp session; any
    // other is already more exact. A connection test that succeeds leaves `metin` as it was.
    if (metin != Restic::anlam(-1, QString()) || !kendi.contains(QLatin1String("sftp session"))) return metin;
    return Ssh::dene(ayar).value_or(metin);
}

std::optional<QString> Sahiplenme::uyari() const {
    if (!baskaHost) return std::nullopt;
    // Both names go into one arg call, which fills the places in a single pass: a host name that
    // itself contains "%2" is not filled in again.
    return tr("The newest snapshots in this repository come from another computer (“%1”). This computer "
              "backs up as “%2” and leaves that computer's snapshots alone; if that computer is this one "
              "under an older name, set the host name “%1” in the server settings.")
        .arg(*baskaHost, host);
}

Denetim denetle(const SunucuAyari& ayar) {
    if (auto sorun = ayarSorunu(ayar)) return {1, *sorun};
    // Reading the config needs the connection, the repository and the right password together, so
    // status 0 confirms all three without writing a lock to the server.
    const Sonuc s = Restic::calistir(
        ayar, {QStringLiteral("cat"), QStringLiteral("config"), QStringLiteral("--no-lock")});
    if (s.kod == 0) return {0, std::nullopt};
    return {s.kod, anlam(ayar, s)};
}

std::optional<QString> olustur(const SunucuAyari& ayar) {
    if (auto sorun = ayarSorunu(ayar)) return *sorun;
    const Sonuc s = Restic::calistir(
        ayar, {QStringLiteral("init"), QStringLiteral("--repository-version"), QStringLiteral("2")});
    if (s.kod == 0) {
        Gunluk::yaz(QStringLiteral("Server: new repository at ") + ayar.depo());
        // Reset only after restic reported success; a failed attempt leaves the recorded status of
        // this address alone.
        SunucuDurum::sifirla(ayar.depo());
        return std::nullopt;
    }
    Gunluk::yaz(QStringLiteral("ERROR: Server: creating repository at ") + ayar.depo() +
                QStringLiteral(" failed: ") + ayrinti(s));
    // Checked ahead of anlam because this failure has a remedy of its own: connecting in place of
    // creating.
    if (s.cikti.contains(QLatin1String("already exists")) ||
        s.cikti.contains(QLatin1String("already initialized")))
        return tr("There is already a repository at this address. Use “Connect to Existing” instead.");
    return anlam(ayar, s);
}

namespace {

// Runs a listing; gives its JSON, or none with the user's sentence in `neden` (when given).
std::optional<QString> listele(const SunucuAyari& ayar, const QStringList& arg, QString* neden) {
    // Stores the sentence and yields the empty result in one step, so a failure cannot return
    // without its reason when the caller asked for one.
    auto ver = [neden](const QString& metin) {
        if (neden) *neden = metin;
        return std::nullopt;
    };
    if (auto sorun = ayarSorunu(ayar)) return ver(*sorun);
    // JSON and error text arrive apart; the error text alone is searched and explained below, so
    // file names in a listing cannot be mistaken for restic's remarks.
    const Restic::JsonSonuc j = Restic::json(ayar, arg);
    // restic's ls passes over a snapshot id it does not know with a remark and ends with 0.
    if (j.kod != 0 || j.hata.contains(QLatin1String("no matching ID found")))
        return ver(anlam(ayar, Sonuc{j.kod, j.hata}));
    return j.json;
}

QString okunamadi() {
    return tr("The server's answer could not be read.");
}

} // namespace

std::optional<QList<Snapshot>> snapshotlar(const SunucuAyari& ayar, const std::optional<QString>& etiket,
                                           QString* neden) {
    QStringList arg{QStringLiteral("snapshots"), QStringLiteral("--no-lock")};
    if (etiket) arg << QStringLiteral("--tag") << *etiket;
    const auto json = listele(ayar, arg, neden);
    if (!json) return std::nullopt;
    QJsonParseError hata{};
    const QJsonDocument d = QJsonDocument::fromJson(json->toUtf8(), &hata);
    // Broken JSON, a document that is not an array and a list Snapshot cannot read all end as none
    // with the same sentence. An empty list is a valid answer and must not be confused with none.
    auto liste = hata.error == QJsonParseError::NoError && d.isArray() ? Snapshot::listeFromJson(d.array())
                                                                       : std::nullopt;
    if (!liste) {
        if (neden) *neden = okunamadi();
        return std::nullopt;
    }
    sirala(*liste);
    return liste;
}

void sirala(QList<Snapshot>& liste) {
    // The key is (has an instant, instant, text). false sorts before true, so unreadable times
    // come first and are ordered by their text. Readable ones leave the text empty, so equal
    // instants tie and the stable sort keeps restic's order. "10:30+02:00" is 08:30 UTC and comes
    // before "09:00+00:00" of the same day, though its text is greater.
    auto anahtar = [](const Snapshot& s) {
        const auto t = s.tarih();
        return std::make_tuple(t.has_value(), t ? t->toMSecsSinceEpoch() : 0, t ? QString() : s.time);
    };
    std::stable_sort(liste.begin(), liste.end(),
                     [&](const Snapshot& a, const Snapshot& b) { return anahtar(a) < anahtar(b); });
}

Sahiplenme sahiplen(const Ayarlar& ayarlar, const QList<Snapshot>& liste) {
    Sahiplenme r;
    const QString bizim = ayarlar.sunucu.hostAdi();
    const bool bizimVar =
        std::any_of(liste.begin(), liste.end(), [&](const Snapshot& s) { return s.hostname == bizim; });
    // Walks from the end, where the newest snapshot stands, and passes over snapshots without a
    // host name. One snapshot of this computer's anywhere in the list is enough to leave
    // `baskaHost` empty, as is an empty list.
    if (!bizimVar)
        for (auto it = liste.rbegin(); it != liste.rend(); ++it)
            if (!it->hostname.isEmpty() && it->hostname != bizim) {
                r.baskaHost = it->hostname;
                break;
            }
    r.host = bizim;

    SunucuDurum durum =
        SunucuDurum::oku(ayarlar.sunucu.depo()); // read as late as possible: an agent may have written it
    // Only this field changes; the rest of the status just read is written back as it was.
    durum.ilkKosuHizli = true;
    durum.yaz();

    Gunluk::yaz(QStringLiteral("Server: connected to existing repository ") + ayarlar.sunucu.depo() +
                QStringLiteral(", host ") + bizim);
    if (r.baskaHost)
        Gunluk::yaz(QStringLiteral("WARNING: Server: the newest snapshots come from host ") + *r.baskaHost +
                    QStringLiteral("; this computer keeps backing up as ") + bizim);
    return r;
}

std::optional<QList<SunucuOge>> icerik(const SunucuAyari& ayar, const QString& snapshot,
                                       const QString& klasor, QString* neden) {
    // restic reads a relative folder as a path filter and refuses it with a remark only.
    if (!klasor.startsWith(QLatin1Char('/'))) {
        if (neden)
            *neden = tr("The folder inside the backup must be an absolute path, starting with “/”, for "
                        "example “%1”.")
                         .arg(QLatin1Char('/') + klasor);
        return std::nullopt;
    }
    // The parent comparison below is by exact text, so "/a/b//" must become "/a/b". The size check
    // keeps "/" from becoming empty.
    QString k = klasor;
    while (k.size() > 1 && k.endsWith(QLatin1Char('/')))
        k.chop(1);
    const auto json = listele(ayar, {QStringLiteral("ls"), QStringLiteral("--no-lock"), snapshot, k}, neden);
    if (!json) return std::nullopt;
    QList<SunucuOge> ogeler;
    // restic's ls writes one JSON object per line, so each line is parsed alone and one that is
    // not an object is passed over.
    for (const QString& satir : json->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QJsonDocument d = QJsonDocument::fromJson(satir.toUtf8());
        if (!d.isObject()) continue;
        auto og = SunucuOge::fromJson(d.object());
        // Keeps direct children only. For "/a" the listing may hold "/a" (dropped), "/a/b" (kept)
        // and "/a/b/c" (dropped, its parent is "/a/b"). The test against `k` itself is needed for
        // "/", whose parent by ust is "/" again.
        if (!og || og->path == k || ust(og->path) != k) continue;
        ogeler << *og;
    }
    // The C locale has no collation of its own (Qt then compares code points and ignores the numeric
    // mode); the root order of English stands in for it.
    QLocale yerel;
    if (yerel.language() == QLocale::C) yerel = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator sira{yerel};
    // Digits compare by value, so "file2" comes before "file10".
    sira.setNumericMode(true);
    sira.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(ogeler.begin(), ogeler.end(), [&](const SunucuOge& a, const SunucuOge& b) {
        if (a.klasor() != b.klasor()) return a.klasor();
        return sira.compare(a.name, b.name) < 0;
    });
    return ogeler;
}

QString desenKacisi(const QString& yol) {
    QString r;
    for (QChar c : yol) {
        // Left unescaped so that it acts as a wildcard. It can also match a sibling with another
        // character at that place; gercekYol then looks for the one entry that fits the listed
        // name.
        if (c == QChar::ReplacementCharacter) {
            r += QLatin1Char('?');
            continue;
        }
        // "a[1]*.txt" becomes "a\[1\]\*.txt"; unescaped, it would be read as a pattern and could
        // miss the item or match others.
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[') ||
            c == QLatin1Char(']') || c == QLatin1Char('\\'))
            r += QLatin1Char('\\');
        r += c;
    }
    return r;
}

bool klasoruSil(const QString& yol) {
    // Deletion goes through the opened parent folder and the bare name. A parent that does not
    // exist (ENOENT) means the folder is gone too, which counts as success; any other failure to
    // open the parent does not.
    const qsizetype kesme = yol.lastIndexOf(QLatin1Char('/'));
    const Klasor ust = Klasor::ac(kesme <= 0 ? QStringLiteral("/") : yol.left(kesme));
    return ust.acik() ? !ust.sil(yol.mid(kesme + 1)) : ust.hata() == ENOENT;
}

std::optional<CalismaKlasoru> yeniCalismaKlasoru() {
    const QString kok = calismaKoku();
    if (!QDir().mkpath(kok)) return std::nullopt;
    QByteArray sablon = QFile::encodeName(kok + QStringLiteral("/geri-XXXXXX"));
    // mkdtemp creates the folder and writes the chosen name over the X's in `sablon` itself, so
    // the decoded text below is the real path.
    if (!::mkdtemp(sablon.data())) return std::nullopt;
    CalismaKlasoru k{QFile::decodeName(sablon), SahipKilidi(QFile::decodeName(sablon))};
    // Without the lock another process would take the folder for a leftover and delete it during
    // the restore, so an unlocked folder is given up at once.
    if (!k.kilit.tutuluyor()) {
        klasoruSil(k.yol);
        return std::nullopt;
    }
    return k;
}

void artikCalismaKlasorleriniSil() {
    const Klasor kok = Klasor::ac(calismaKoku());
    const auto adlar = kok.adlar();
    if (!adlar) return;
    for (const QString& ad : *adlar) {
        // A live restore holds its own folder; a folder without any owner is a leftover.
        const SahipKilidi kilit(kok.yolu(ad));
        // Getting the lock shows that no live process owns the folder. It stays held until the end
        // of this round, so it covers the deletion.
        if (!kilit.tutuluyor()) continue;
        if (auto hata = kok.sil(ad))
            Gunluk::yaz(
                QStringLiteral("WARNING: Server: the staging folder %1 of an interrupted restore could "
                               "not be deleted: %2")
                    .arg(kok.yolu(ad), *hata));
        else
            Gunluk::yaz(QStringLiteral("Server: deleted the staging folder %1 of an interrupted restore")
                            .arg(kok.yolu(ad)));
    }
    ::rmdir(QFile::encodeName(calismaKoku()).constData());
}

std::variant<QString, GeriYukle::Sorun> indir(const SunucuAyari& ayar, const QString& snapshot,
                                              const QString& yol, const QString& hedef,
                                              const Restic::DurTesti& dur) {
    using GeriYukle::Hata;
    using GeriYukle::Sorun;
    // Success is later judged by whether the item exists below `hedef`, so whatever stood there
    // has to go before restic runs.
    if (!klasoruSil(hedef))
        return Sorun{Hata::sistem, tr("The staging folder %1 could not be emptied.").arg(hedef)};
    if (!QDir().mkpath(hedef))
        return Sorun{Hata::sistem, tr("The staging folder %1 could not be created.").arg(hedef)};
    // restic rebuilds the item's full path below the target: "/data/a.txt" lands at `hedef` +
    // "/data/a.txt", the path checked afterwards.
    const Sonuc s =
        Restic::calistir(ayar,
                         {QStringLiteral("restore"), QStringLiteral("--no-lock"), snapshot,
                          QStringLiteral("--target"), hedef, QStringLiteral("--include"), desenKacisi(yol)},
                         {}, dur);
    // Asked before the status is read, because a run ended on request would otherwise be reported
    // as a failed restore.
    if (dur && dur()) return Sorun{Hata::sistem, durduIletisi()};
    if (s.kod == 0) {
        if (varMi(hedef + yol)) return hedef + yol;
        // A name that restic listed with U+FFFD was restored under its real bytes.
        if (yol.contains(QChar::ReplacementCharacter))
            if (const auto gercek = gercekYol(hedef, yol)) return hedef + *gercek;
        // Status 0 with nothing restored: the path is not in the snapshot.
        return Sorun{Hata::kopyalama, tr("This item is not in the server backup.")};
    }
    return Sorun{Hata::kopyalama, anlam(ayar, s)};
}

bool calismaKlasorunuSil(const QString& yol) {
    const bool silindi = klasoruSil(yol);
    // rmdir removes only an empty folder: a concurrent restore's staging folder keeps it.
    ::rmdir(QFile::encodeName(calismaKoku()).constData());
    return silindi;
}

namespace {

// Finds the item's place, restores it into a fresh staging folder, hands it to `islem` with `rel` as
// it names the restored item, and deletes the staging folder whatever the outcome.
template <class T, class Islem>
std::variant<T, GeriYukle::Sorun> sunucudan(const Ayarlar& ayarlar, const Snapshot& snapshot,
                                            const QString& rel, const Restic::DurTesti& dur, Islem islem) {
    using GeriYukle::Sorun;
    const auto macYolu = GeriYukle::macYolu(rel, ayarlar);
    if (!macYolu) return Sorun{GeriYukle::Hata::yol, QString()};
    // Lives until the function returns, and with it the lock that keeps other processes from
    // clearing the folder.
    const auto klasor = yeniCalismaKlasoru();
    if (!klasor)
        return Sorun{
            GeriYukle::Hata::sistem,
            tr("The staging folder could not be created: %1").arg(QString::fromLocal8Bit(strerror(errno)))};
    // Declared after `klasor` and so destroyed before it: the staging folder is deleted while its
    // lock is still held, on every return from here on.
    struct Temizlik {
        QString yol;
        ~Temizlik() { calismaKlasorunuSil(yol); }
    } temizlik{klasor->yol};
    // A folder inside the staging folder, since indir deletes and remakes its target; the locked
    // folder itself stays.
    const QString hedef = klasor->yol + QStringLiteral("/hedef");
    auto geri = indir(ayarlar.sunucu, snapshot.id, *macYolu, hedef, dur);
    if (auto* sorun = std::get_if<Sorun>(&geri)) return *sorun;
    if (dur && dur()) return Sorun{GeriYukle::Hata::sistem, durduIletisi()};
    // The item's real name (bytes that are not UTF-8) stands for the listed one in its place too:
    // `rel` and the path on this computer end alike.
    // rel is "<source name>/<rest>" and the path here "<source folder>/<rest>".
    const QString gercek = std::get<QString>(geri).mid(hedef.size());
    const qsizetype ad = rel.indexOf(QLatin1Char('/'));
    // Keeps the source name from `rel` and takes the rest from the real path. With `rel`
    // "Docs/a/b.txt" (12 characters, slash at 4) the rest has 8; a path "/data/Docs/a/b.txt" has
    // 18, so the cut at 10 gives "/a/b.txt". This holds because real and listed names are equally
    // long. Without a slash `rel` is the source itself and stays.
    const QString gercekRel = ad < 0 ? rel : rel.left(ad) + gercek.mid(macYolu->size() - (rel.size() - ad));
    // `islem` must be done with the restored item when it returns, because the staging folder is
    // deleted right after.
    return islem(std::get<QString>(geri), gercekRel);
}

} // namespace

std::variant<GeriYukleme, GeriYukle::Sorun> yerineKoy(const Ayarlar& ayarlar, const Snapshot& snapshot,
                                                      const QString& rel, const Restic::DurTesti& dur) {
    // The last question to `dur` comes before this callback; once the placing has begun, it is not
    // asked here again.
    return sunucudan<GeriYukleme>(ayarlar, snapshot, rel, dur,
                                  [&](const QString& geri, const QString& gercekRel) {
                                      return GeriYukle::yerineKoy(QStringLiteral("sunucu ") + snapshot.kisa(),
                                                                  gercekRel, geri, ayarlar);
                                  });
}

std::variant<QString, GeriYukle::Sorun> farkliKaydet(const Ayarlar& ayarlar, const Snapshot& snapshot,
                                                     const QString& rel, const QString& klasor) {
    // The empty `dur` means that this restore cannot be stopped by the caller.
    return sunucudan<QString>(
        ayarlar, snapshot, rel, {},
        [&](const QString& geri, const QString&) -> std::variant<QString, GeriYukle::Sorun> {
            // Taken from the restored path and not from `rel`, so the copy carries the item's real
            // bytes where the listing had U+FFFD.
            const QString ad = sonBileseni(geri);
            QString hedef = klasor + QLatin1Char('/') + ad;
            if (varMi(hedef)) {
                const auto t = snapshot.tarih();
                const QString etiket =
                    t ? t->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH.mm")) : snapshot.kisa();
                const auto [govde, uzanti] = adVeUzanti(ad);
                // The plain name is taken, so the first round always runs. "foto.jpg" becomes
                // "foto (yyyy-MM-dd HH.mm).jpg", and if that exists too, "foto (yyyy-MM-dd HH.mm
                // 2).jpg". Folder names are split the same way: "v1.2" gets the label before ".2".
                for (int n = 1; varMi(hedef); ++n)
                    hedef = klasor + QLatin1Char('/') + govde + QStringLiteral(" (") + etiket +
                            (n > 1 ? QLatin1Char(' ') + QString::number(n) : QString()) + QLatin1Char(')') +
                            uzanti;
            }
            const qsizetype kesme = geri.lastIndexOf(QLatin1Char('/'));
            const Klasor kaynakUst = Klasor::ac(geri.left(kesme));
            return GeriYukle::yeniAdaKopyala(kaynakUst, geri.mid(kesme + 1), Klasor::ac(klasor),
                                             sonBileseni(hedef), rel,
                                             QStringLiteral("sunucu ") + snapshot.kisa());
        });
}

} // namespace Sunucu
