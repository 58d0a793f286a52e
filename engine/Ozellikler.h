#pragma once
// Whether a copy holds the extended attributes and access control lists of the items it copied. rsync
// sets them and, where the backup image takes a value but cannot give it back (file capabilities in
// an encrypted FUSE image), reports nothing; reading the copy back is what tells.

#include <QString>
#include <QStringList>
#include <QByteArray>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace Ozellikler {

// An item of a copy that lacks attributes its original has.
struct Eksik {
    QString yol;       // the original's absolute path
    QStringList adlar; // the attribute names missing or different in the copy, sorted
    bool operator==(const Eksik&) const = default;
};

// The items named in `liste` (rsync's itemized output of one run from the folder `kaynak` into the
// folder `kopya`: every item it created or changed, which includes every item whose attributes it
// found different) that the copy holds without all of the attributes rsync copies: with `yonetici`
// (a run with every privilege) every name except the "system." ones other than the access control
// lists; otherwise the "user." names and the access control lists. Deletions, paths that leave either
// folder and items missing in the copy (reported by rsync itself) are skipped. In list order.
std::vector<Eksik> eksikler(const QString& liste, const QString& kaynak, const QString& kopya, bool yonetici);
// The same for the list in the file `listeDosyasi`, read line by line (as Dosya::satirlar reads it);
// nothing when it cannot be read.
std::vector<Eksik> dosyadakiEksikler(const QString& listeDosyasi, const QString& kaynak, const QString& kopya,
                                     bool yonetici);

// The names rsync copies for such a run (see `eksikler`).
bool kopyalanirMi(const QByteArray& ad, bool yonetici);

// The rsync options that copy the attributes of the source folder `kaynak`: "-A" when an item in it
// has an access list, "-X" when one has another attribute that rsync copies (see `eksikler`), from a
// walk of the source that leaves out the places `atla` (not the exclusion patterns: an excluded item
// with attributes only costs the option) and stops once it has found both. Each option
// costs a call into the backup image for every item, also for the items without any, which through
// an encrypted FUSE image is most of the copy's time; a source without attributes is copied without
// them. (An attribute removed from every item of a source thus stays in the items the next copy links
// to the copy before.)
QStringList secenekler(const QString& kaynak, const QStringList& atla, bool yonetici);

// What a finished copy was made with, for one source: the digest of the source's attributes (see
// `ozet`) and the items it holds without some of theirs.
struct KaynakKaydi {
    QString ozet;
    std::vector<Eksik> eksik;
};

// The record of the last finished copy, in the state folder ("kopya-ozellikleri.json"): its dated name
// and, by source name, what it was made with. None when missing or unreadable.
struct KopyaKaydi {
    QString kopya;
    std::map<QString, KaynakKaydi> kaynaklar;
};
std::optional<KopyaKaydi> kayitOku();
void kayitYaz(const KopyaKaydi& kayit);

// The options of `secenekler` and, in one walk of the whole source, the digest of every attribute
// that counts (see `eksikler`) of every item.
struct KaynakDurumu {
    QStringList secenekler;
    QString ozet;
};
// `durdu` (the run's stop test) ends the walk early; what it then gives is only good for a run that
// stops.
KaynakDurumu durum(const QString& kaynak, const QStringList& atla, bool yonetici,
                   const std::function<bool()>& durdu = {});

// Whether a copy that links to the last copy can leave the attribute options out: the last copy was
// made with the same attributes (`onceki`, its record for this source, has the same digest) and no item
// of `prova` (the dry run's itemized output against the last copy) has any attribute. Then every item
// linked holds its attributes already, and every item copied has none. rsync then lists no item whose
// attributes the image cannot hold, so those of `onceki` stay missing, as the caller reports.
bool atlanabilir(const KaynakDurumu& durum, const std::optional<KaynakKaydi>& onceki, const QString& prova,
                 const QString& kaynak);
// The same for the dry run's output in the file `provaDosyasi`, read line by line; false when a list
// is needed and cannot be read.
bool dosyaylaAtlanabilir(const KaynakDurumu& durum, const std::optional<KaynakKaydi>& onceki,
                         const QString& provaDosyasi, const QString& kaynak);

} // namespace Ozellikler
