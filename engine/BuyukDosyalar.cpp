#include "engine/BuyukDosyalar.h"

#include "core/Dosya.h"
#include "core/Ceviri.h"
#include "core/Kopyalar.h"

#include "core/Ayarlar.h"
#include "core/Deneme.h"
#include "core/Gunluk.h"
#include "core/Json.h"
#include "core/Yol.h"
#include "engine/Iz.h"
#include "engine/RsyncCiktisi.h"
#include "platform/Klasor.h"
#include "platform/YolKodu.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <utility>

namespace BuyukDosyalar {

namespace {

constexpr Ceviri tr{"BuyukDosyalar"};

// The catalog only saves work: the files it could not record are copied again by the next run.
void katalogKaydet(const BuyukKatalog& katalog) {
    if (auto hata = katalogYaz(katalog)) qCDebug(izEngine) << "large-file catalog not written:" << *hata;
}

QByteArray yerel(const QString& s) {
    return YolKodu::bayt(s);
}

// The system's text of an errno value (strerror_r, so any thread may call it).
QString sistemMetni(int no) {
    char tampon[256];
    return QString::fromLocal8Bit(::strerror_r(no, tampon, sizeof tampon));
}

Hata adimHatasi(const QString& adim, int no) {
    return hataYap(adim + QStringLiteral(": ") + sistemMetni(no));
}

// An open file descriptor, closed when it goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            kapat();
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    ~Fd() { kapat(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int operator*() const { return fd_; }
    bool acik() const { return fd_ >= 0; }
    void kapat() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// How a folder path below a trusted base is entered.
enum class Kip {
    ac,       // open what is there
    olustur,  // create what is missing; a link in the way is an error
    degistir, // create what is missing and replace a link in the way by a folder (the unfinished copy)
};

// The plain creation of a trusted path: each prefix from the root, mode 0755, EEXIST accepted.
std::optional<Hata> duzKlasorAc(const QString& klasor) {
    QString onek;
    for (const QString& p : klasor.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        onek += QLatin1Char('/') + p;
        if (::mkdir(yerel(onek).constData(), 0755) != 0 && errno != EEXIST)
            return adimHatasi(QStringLiteral("mkdir ") + onek, errno);
    }
    return std::nullopt;
}

// Opens the folder taban/parcalar[0]/..., never following a symbolic link below `taban`.
std::variant<Fd, Hata> yuru(const QString& taban, const QStringList& parcalar, Kip kip) {
    const QString kok = taban.isEmpty() ? QStringLiteral("/") : taban;
    if (kip != Kip::ac) {
        if (auto h = duzKlasorAc(kok)) return *h;
    }
    Fd fd(::open(yerel(kok).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.acik())
        return adimHatasi((kip == Kip::ac ? QStringLiteral("open ") : QStringLiteral("mkdir ")) + kok, errno);
    QString onek = taban;
    for (const QString& p : parcalar) {
        onek += QLatin1Char('/') + p;
        const QString adim = (kip == Kip::ac ? QStringLiteral("open ") : QStringLiteral("mkdir ")) + onek;
        if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String(".."))
            return adimHatasi(adim, EINVAL);
        const QByteArray ad = yerel(p);
        Fd alt(::openat(*fd, ad.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!alt.acik()) {
            int e = errno;
            if (kip == Kip::ac) return adimHatasi(adim, e);
            struct stat st {};
            if (e != ENOENT && kip == Kip::degistir &&
                ::fstatat(*fd, ad.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
                // A link left by an earlier rsync run where the source now has a folder: the link
                // itself goes, its target is never entered.
                if (::unlinkat(*fd, ad.constData(), 0) != 0) return adimHatasi(adim, errno);
                Gunluk::yaz(tr("Large file: link in the unfinished copy replaced by a folder: %1").arg(onek));
                e = ENOENT;
            }
            if (e != ENOENT) return adimHatasi(adim, e);
            if (::mkdirat(*fd, ad.constData(), 0755) != 0 && errno != EEXIST) return adimHatasi(adim, errno);
            alt = Fd(::openat(*fd, ad.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!alt.acik()) return adimHatasi(adim, errno);
        }
        fd = std::move(alt);
    }
    return fd;
}

// Where a path lies: a trusted base, the folders below it, and the final name. A path below `taban`
// is split there; any other is taken with its own folder as the base.
struct Yer {
    QString taban;
    QStringList parcalar;
    QString ad;
};

Yer yerBul(const QString& yol, const QString& tabanYolu) {
    const QString taban = tabanYolu.isEmpty() ? QString() : Yol::yolDuzelt(tabanYolu);
    const qsizetype kes = yol.lastIndexOf(QLatin1Char('/'));
    Yer y;
    y.ad = yol.mid(kes + 1);
    const QString klasor = yol.left(std::max<qsizetype>(kes, 0));
    if (klasor == taban || klasor.startsWith(taban + QLatin1Char('/'))) {
        y.taban = taban;
        y.parcalar = klasor.mid(taban.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    } else {
        y.taban = klasor;
    }
    return y;
}

// The streaming core: reads `kaynak` chunk by chunk until its end or a stop, hashing, and writes
// every chunk to `hedef` when that is open.
// True when the n bytes at `p` are all zero.
bool sifirMi(const char* p, ssize_t n) {
    return n > 0 && p[0] == 0 && std::memcmp(p, p + 1, static_cast<size_t>(n - 1)) == 0;
}

std::variant<QString, Hata> akis(int kaynak, int hedef, const DurduMu& durdu) {
    const auto tampon = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(parca));
    QCryptographicHash h(QCryptographicHash::Sha256);
    // A chunk of zeros is skipped over, not written, so that the holes of a sparse file (a disk image)
    // stay holes; the final length is set at the end, for a hole at the end.
    off_t boy = 0;
    bool delik = false;
    while (!(durdu && durdu())) {
        const ssize_t n = ::read(kaynak, tampon.get(), static_cast<size_t>(parca));
        if (n < 0) {
            if (errno == EINTR) continue;
            return adimHatasi(QStringLiteral("read"), errno);
        }
        if (n == 0) break;
        h.addData(QByteArrayView(tampon.get(), n));
        if (hedef < 0) continue;
        boy += n;
        if (sifirMi(tampon.get(), n)) {
            if (::lseek(hedef, n, SEEK_CUR) < 0) return adimHatasi(QStringLiteral("write"), errno);
            delik = true;
            continue;
        }
        for (ssize_t yazilan = 0; yazilan < n;) {
            const ssize_t w = ::write(hedef, tampon.get() + yazilan, static_cast<size_t>(n - yazilan));
            if (w < 0) {
                if (errno == EINTR) continue;
                return adimHatasi(QStringLiteral("write"), errno);
            }
            yazilan += w;
        }
    }
    if (delik && ::ftruncate(hedef, boy) != 0) return adimHatasi(QStringLiteral("write"), errno);
    return QString::fromLatin1(h.result().toHex());
}

// Opens a regular file for reading. Anything else is refused before a byte is read: a FIFO would
// block the open or the reads forever, a device never ends, a folder has no content. The open itself
// never waits (O_NONBLOCK, cleared again once the file is known to be regular).
std::variant<Fd, Hata> kaynakAc(const QString& yol, int bayrak = 0) {
    const int bayraklar = O_RDONLY | O_CLOEXEC | O_NONBLOCK | bayrak;
    Fd fd(::open(yerel(yol).constData(), bayraklar));
    if (!fd.acik() && errno == ENAMETOOLONG) {
        const qsizetype kes = yol.lastIndexOf(QLatin1Char('/'));
        const Klasor k = Klasor::ac(yol.left(kes));
        errno = k.hata();
        if (k.acik()) fd = Fd(::openat(k.fd(), yerel(yol.mid(kes + 1)).constData(), bayraklar));
    }
    if (!fd.acik()) return adimHatasi(QStringLiteral("open ") + yol, errno);
    struct stat s {};
    if (::fstat(*fd, &s) != 0) return adimHatasi(QStringLiteral("open ") + yol, errno);
    if (!S_ISREG(s.st_mode))
        return hataYap(QStringLiteral("open ") + yol + QStringLiteral(": not a regular file"));
    const int kip = ::fcntl(*fd, F_GETFL);
    if (kip < 0 || ::fcntl(*fd, F_SETFL, kip & ~O_NONBLOCK) != 0)
        return adimHatasi(QStringLiteral("open ") + yol, errno);
    return fd;
}

// Copies through the temporary name inside the open folder `klasor`; the destination is `ad` there.
std::variant<QString, Hata> kopyalaAt(int klasor, const QString& ad, const QString& kaynak,
                                      const struct stat& durum, const DurduMu& durdu) {
    const QByteArray gecici = yerel(QStringLiteral(".ombrel-") + ad);
    ::unlinkat(klasor, gecici.constData(), 0);
    // The status came from lstat, so the file opened is that entry itself, never a link's target.
    auto k = kaynakAc(kaynak, O_NOFOLLOW);
    if (auto* h = std::get_if<Hata>(&k)) return *h;
    Fd hedef(
        ::openat(klasor, gecici.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!hedef.acik()) return adimHatasi(QStringLiteral("create"), errno);
    auto birak = [&](std::variant<QString, Hata> sonuc) {
        hedef.kapat();
        ::unlinkat(klasor, gecici.constData(), 0);
        return sonuc;
    };
    auto sonuc = akis(*std::get<Fd>(k), *hedef, durdu);
    if (std::holds_alternative<Hata>(sonuc)) return birak(sonuc);
    if (durdu && durdu()) return birak(QString());
    // The bits and times are set through the descriptor, before the flush, so the file is never
    // visible under its real name without them.
    ::fchmod(*hedef, durum.st_mode & 07777);
    const struct timespec zamanlar[2] = {durum.st_atim, durum.st_mtim};
    ::futimens(*hedef, zamanlar);
    if (::fsync(*hedef) != 0) return birak(adimHatasi(QStringLiteral("fsync"), errno));
    hedef.kapat();
    // rename(2) replaces an existing destination in one step; a folder in its place is an error.
    if (::renameat(klasor, gecici.constData(), klasor, yerel(ad).constData()) != 0)
        return birak(adimHatasi(QStringLiteral("rename"), errno));
    return sonuc;
}

// Same size and modification second, both regular files; the destination examined inside its folder.
bool ayniAt(int klasor, const QString& ad, const QString& kaynak) {
    struct stat h {
    }, k{};
    if (::fstatat(klasor, yerel(ad).constData(), &h, AT_SYMLINK_NOFOLLOW) != 0 || durumu(kaynak, k) != 0)
        return false;
    return S_ISREG(h.st_mode) && S_ISREG(k.st_mode) && h.st_size == k.st_size &&
           h.st_mtim.tv_sec == k.st_mtim.tv_sec;
}

// A file of the last copy, reached without following a link below Yol::yedekler().
struct Onceki {
    Fd klasor;
    QString ad;
    struct stat durum {};
};

std::optional<Onceki> oncekiAc(const QString& yol) {
    const Yer y = yerBul(yol, Yol::yedekler());
    auto fd = yuru(y.taban, y.parcalar, Kip::ac);
    if (!std::holds_alternative<Fd>(fd)) return std::nullopt;
    Onceki o{std::move(std::get<Fd>(fd)), y.ad, {}};
    if (::fstatat(*o.klasor, yerel(o.ad).constData(), &o.durum, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(o.durum.st_mode))
        return std::nullopt;
    return o;
}

// A hard link shares one inode with the older copy: it is made for a file whose content and every
// attribute but its times are the same (the rsync run that follows, -pgo, changes nothing of it). The
// link then takes the new times, in the older copy too.
bool baglanabilir(const struct stat& once, const struct stat& kaynak) {
    return once.st_size == kaynak.st_size && (once.st_mode & 07777) == (kaynak.st_mode & 07777) &&
           once.st_uid == kaynak.st_uid && once.st_gid == kaynak.st_gid;
}

enum class Adim { devam, bitti };

std::variant<Adim, Hata> tekAktar(const Aday& a, BuyukKatalog& katalog, Sonuc& s, const DurduMu& durdu) {
    const Yer y = yerBul(a.hedef, Yol::devam());
    {
        auto var = yuru(y.taban, y.parcalar, Kip::ac);
        if (auto* fd = std::get_if<Fd>(&var); fd && ayniAt(**fd, y.ad, a.kaynak)) return Adim::devam;
    }
    auto klasorSonuc = yuru(y.taban, y.parcalar, Kip::degistir);
    if (auto* h = std::get_if<Hata>(&klasorSonuc)) return *h;
    const Fd klasor = std::move(std::get<Fd>(klasorSonuc));

    struct stat st {};
    if (durumu(a.kaynak, st) != 0) return adimHatasi(QStringLiteral("open ") + a.kaynak, errno);
    // Turned into something else since the dry run: the rsync run that follows handles it.
    if (!S_ISREG(st.st_mode)) return Adim::devam;
    const double mtime = zaman(st.st_mtim);

    // Unchanged by rsync's own measure (size and modification time): linked as rsync would link it.
    if (a.derin && a.onceki) {
        auto once = oncekiAc(*a.onceki);
        if (once && baglanabilir(once->durum, st) && once->durum.st_mtim.tv_sec == st.st_mtim.tv_sec &&
            once->durum.st_mtim.tv_nsec == st.st_mtim.tv_nsec) {
            if (::linkat(*once->klasor, yerel(once->ad).constData(), *klasor, yerel(y.ad).constData(), 0) !=
                0)
                return adimHatasi(QStringLiteral("link"), errno);
            s.bagli += 1;
            s.derinBagli += 1;
            return Adim::devam;
        }
    }
    if ((a.yalnizTarih || a.derin) && a.onceki) {
        auto once = oncekiAc(*a.onceki);
        if (once && baglanabilir(once->durum, st)) {
            auto kaynakOzeti = ozet(a.kaynak, durdu);
            if (auto* h = std::get_if<Hata>(&kaynakOzeti)) return *h;
            QString oncekiOzeti;
            const auto bilinen = katalog.kayitlar.constFind(a.rel);
            if (bilinen != katalog.kayitlar.constEnd() && bilinen->boyut == double(once->durum.st_size) &&
                bilinen->mtime == zaman(once->durum.st_mtim)) {
                oncekiOzeti = bilinen->sha256;
            } else {
                Fd fd(
                    ::openat(*once->klasor, yerel(once->ad).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
                if (!fd.acik()) return adimHatasi(QStringLiteral("open ") + *a.onceki, errno);
                auto r = akis(*fd, -1, durdu);
                if (auto* h = std::get_if<Hata>(&r)) return *h;
                oncekiOzeti = std::get<QString>(r);
            }
            if (durdu && durdu()) return Adim::bitti;
            const QString& sha = std::get<QString>(kaynakOzeti);
            if (sha == oncekiOzeti) {
                if (::linkat(*once->klasor, yerel(once->ad).constData(), *klasor, yerel(y.ad).constData(),
                             0) != 0)
                    return adimHatasi(QStringLiteral("link"), errno);
                // The new date, or the rsync run that follows would copy the file again in full.
                const struct timespec zamanlar[2] = {st.st_atim, st.st_mtim};
                if (::utimensat(*klasor, yerel(y.ad).constData(), zamanlar, AT_SYMLINK_NOFOLLOW) != 0)
                    return adimHatasi(QStringLiteral("link"), errno);
                katalog.kayitlar.insert(a.rel, BuyukKayit{a.boyut, mtime, sha});
                s.bagli += 1;
                Gunluk::yaz(tr("Large file had only a new date, content unchanged (linked): %1").arg(a.rel));
                katalogKaydet(katalog);
                return Adim::devam;
            }
        }
    }

    auto kopya = kopyalaAt(*klasor, y.ad, a.kaynak, st, durdu);
    if (auto* h = std::get_if<Hata>(&kopya)) return *h;
    const QString& sha = std::get<QString>(kopya);
    if (!sha.isEmpty()) {
        // In place and complete: catalogued even when a stop comes right after.
        katalog.kayitlar.insert(a.rel, BuyukKayit{a.boyut, mtime, sha});
        s.kopyalanan += 1;
        s.bayt += a.boyut;
        katalogKaydet(katalog);
    }
    if (durdu && durdu()) return Adim::bitti;
    return Adim::devam;
}

} // namespace

Hata hataYap(const QString& metin) {
    return OmbrelHatasi{OmbrelHatasi::adimBasarisiz, metin, QStringLiteral("Ombrel")};
}

double esik() {
    if (auto d = Deneme::ayar(QStringLiteral("OMBREL_BUYUK_ESIK"))) {
        bool tamam = false;
        const double v = d->trimmed().toDouble(&tamam);
        if (tamam && std::isfinite(v)) return v;
    }
    return 1073741824.0;
}

QString katalogYolu() {
    return Kopyalar::metaKlasoru() + QStringLiteral("/buyuk-dosyalar.json");
}

BuyukKatalog katalogOku() {
    return jsonOku<BuyukKatalog>(katalogYolu()).value_or(BuyukKatalog{});
}

std::optional<QString> katalogYaz(const BuyukKatalog& katalog) {
    return jsonYaz(katalog, katalogYolu());
}

std::vector<Aday> adaylar(const Ayarlar& ayarlar, const std::map<QString, QString>& tabanlar) {
    std::vector<Aday> sonuc;
    const double sinir = esik();
    const auto kaynaklar = ayarlar.kaynakAdlari();
    for (size_t k = 0; k < kaynaklar.size(); ++k) {
        const KaynakAdi& kaynak = kaynaklar[k];
        const QString devamKlasoru = Yol::devam() + QLatin1Char('/') + kaynak.ad;
        std::optional<QString> sonKlasor;
        if (const auto t = tabanlar.find(kaynak.ad); t != tabanlar.end())
            sonKlasor = Yol::yedekler() + QLatin1Char('/') + t->second + QLatin1Char('/') + kaynak.ad;

        // Read as bytes, line by line: a name that is not UTF-8 spoils its own line only, and the list
        // is never held whole.
        Dosya::satirlar(Yol::isKlasoru() + QStringLiteral("/prova-%1.txt").arg(k), [&](const QString& s) {
            const auto g = Yedekleme::satirCoz(s);
            if (!g || !g->kod.startsWith(QLatin1String(">f"))) return;
            const auto kaynakYolu = Yol::guvenliYol(kaynak.yol, g->yol);
            const auto hedef = Yol::guvenliYol(devamKlasoru, g->yol);
            if (!kaynakYolu || !hedef || *kaynakYolu == kaynak.yol || *hedef == devamKlasoru) return;
            struct stat st {};
            if (::lstat(yerel(*kaynakYolu).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return;
            if (double(st.st_size) < sinir) return;

            Aday a;
            a.rel = kaynak.ad + QLatin1Char('/') + g->yol;
            a.kaynak = *kaynakYolu;
            a.hedef = *hedef;
            a.boyut = double(st.st_size);
            if (sonKlasor) {
                const auto onceki = Yol::guvenliYol(*sonKlasor, g->yol);
                if (onceki && *onceki != *sonKlasor && oncekiAc(*onceki)) {
                    a.onceki = *onceki;
                    const QString& c = g->kod;
                    a.yalnizTarih = c.size() >= 5 && c[2] != QLatin1Char('+') && c[3] == QLatin1Char('.') &&
                                    c[4] == QLatin1Char('t');
                }
            }
            sonuc.push_back(std::move(a));
        });
    }
    return sonuc;
}

void bayatlariTemizle(const std::vector<Aday>& adaylar) {
    for (const Aday& a : adaylar) {
        const Yer y = yerBul(a.hedef, Yol::devam());
        auto fd = yuru(y.taban, y.parcalar, Kip::ac);
        if (!std::holds_alternative<Fd>(fd)) continue;
        const int klasor = *std::get<Fd>(fd);
        ::unlinkat(klasor, yerel(QStringLiteral(".ombrel-") + y.ad).constData(), 0);
        struct stat st {};
        if (::fstatat(klasor, yerel(y.ad).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (ayniAt(klasor, y.ad, a.kaynak)) continue;
        if (::unlinkat(klasor, yerel(y.ad).constData(), 0) == 0)
            Gunluk::yaz(tr("Large file: unfinished copy removed: %1").arg(a.rel));
    }
}

Sonuc aktar(const std::vector<Aday>& adaylar, const DurduMu& durdu) {
    BuyukKatalog katalog = katalogOku();
    Sonuc s;
    for (const Aday& a : adaylar) {
        if (durdu && durdu()) break;
        const auto r = tekAktar(a, katalog, s, durdu);
        if (const auto* h = std::get_if<Hata>(&r)) {
            const Yer y = yerBul(a.hedef, Yol::devam());
            auto fd = yuru(y.taban, y.parcalar, Kip::ac);
            if (auto* f = std::get_if<Fd>(&fd))
                ::unlinkat(**f, yerel(QStringLiteral(".ombrel-") + y.ad).constData(), 0);
            s.hata = a.rel + QStringLiteral(": ") + h->mesaj;
            break;
        }
        if (std::get<Adim>(r) == Adim::bitti) break;
    }
    katalogKaydet(katalog);
    return s;
}

std::variant<QString, Hata> akit(const QString& kaynak, const std::optional<QString>& hedef,
                                 const DurduMu& durdu) {
    auto k = kaynakAc(kaynak);
    if (auto* h = std::get_if<Hata>(&k)) return *h;
    if (!hedef) return akis(*std::get<Fd>(k), -1, durdu);
    Fd h(::open(yerel(*hedef).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!h.acik()) return adimHatasi(QStringLiteral("create"), errno);
    auto sonuc = akis(*std::get<Fd>(k), *h, durdu);
    if (!std::holds_alternative<Hata>(sonuc) && ::fsync(*h) != 0)
        sonuc = adimHatasi(QStringLiteral("fsync"), errno);
    h.kapat();
    if (std::holds_alternative<Hata>(sonuc)) ::unlink(yerel(*hedef).constData());
    return sonuc;
}

std::variant<QString, Hata> kopyala(const QString& kaynak, const QString& hedef, const struct stat& durum,
                                    const DurduMu& durdu) {
    const Yer y = yerBul(hedef, QString());
    const QString klasorYolu = hedef.left(std::max<qsizetype>(hedef.lastIndexOf(QLatin1Char('/')), 0));
    const QString acilan = klasorYolu.isEmpty() ? QStringLiteral("/") : klasorYolu;
    Fd klasor(::open(yerel(acilan).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!klasor.acik()) return adimHatasi(QStringLiteral("open ") + acilan, errno);
    return kopyalaAt(*klasor, y.ad, kaynak, durum, durdu);
}

std::variant<QString, Hata> ozet(const QString& yol, const DurduMu& durdu) {
    return akit(yol, std::nullopt, durdu);
}

bool ayni(const QString& a, const QString& b) {
    struct stat sa {
    }, sb{};
    if (::lstat(yerel(a).constData(), &sa) != 0 || ::lstat(yerel(b).constData(), &sb) != 0) return false;
    return S_ISREG(sa.st_mode) && S_ISREG(sb.st_mode) && sa.st_size == sb.st_size &&
           sa.st_mtim.tv_sec == sb.st_mtim.tv_sec;
}

int durumu(const QString& yol, struct stat& st) {
    if (::lstat(yerel(yol).constData(), &st) == 0) return 0;
    if (errno != ENAMETOOLONG) return -1;
    const qsizetype kes = yol.lastIndexOf(QLatin1Char('/'));
    const Klasor k = Klasor::ac(yol.left(kes));
    if (!k.acik()) {
        errno = k.hata();
        return -1;
    }
    return ::fstatat(k.fd(), yerel(yol.mid(kes + 1)).constData(), &st, AT_SYMLINK_NOFOLLOW);
}

std::optional<Hata> klasorAc(const QString& klasor, const QString& taban) {
    const QString t = taban.isEmpty() ? QString() : Yol::yolDuzelt(taban);
    if (t.isEmpty() || !(klasor == t || klasor.startsWith(t + QLatin1Char('/')))) return duzKlasorAc(klasor);
    auto r = yuru(t, klasor.mid(t.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts), Kip::olustur);
    if (auto* h = std::get_if<Hata>(&r)) return *h;
    return std::nullopt;
}

double zaman(const struct timespec& t) {
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void zamaniKoy(const QString& yol, const struct stat& durum) {
    const struct timespec zamanlar[2] = {durum.st_atim, durum.st_mtim};
    ::utimensat(AT_FDCWD, yerel(yol).constData(), zamanlar, AT_SYMLINK_NOFOLLOW);
}

QString geciciAd(const QString& hedef) {
    const qsizetype kes = hedef.lastIndexOf(QLatin1Char('/'));
    return hedef.left(kes + 1) + QStringLiteral(".ombrel-") + hedef.mid(kes + 1);
}

} // namespace BuyukDosyalar
