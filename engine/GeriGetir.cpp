#include "engine/GeriGetir.h"

#include "core/Ceviri.h"
#include "core/Yol.h"
#include "platform/DosyaSistemi.h"
#include "platform/YolKodu.h"

#include <QByteArray>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>
#include <vector>

namespace Yedekleme {

namespace {

// The texts are the Mac's words; the table gives them in this system's words.
constexpr Ceviri tr{"Yedekleme", Ceviri::Sozcuk::buSistemin};

// An open file descriptor, closed when it goes.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = o.fd_;
            o.fd_ = -1;
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool acik() const { return fd_ >= 0; }
    // Closes now and tells whether the close succeeded (a late write error shows here).
    bool kapat() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

QByteArray ad(const QString& s) {
    return YolKodu::bayt(s);
}

// Opens the folder `bilesen` inside the folder `ust`, never following a symbolic link; errno tells
// why on failure.
Fd klasorAc(int ust, const QString& bilesen) {
    return Fd(::openat(ust, ad(bilesen).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The kept item: its folder held open (reached without any symbolic link), its name and status, and
// the modes of the folders on the way, for folders that must be created again at the target.
struct Saklanan {
    Fd ust;
    QString isim;
    struct stat durum {};
    std::vector<mode_t> klasorKipleri;
};

// The kept item, or why it cannot be read: a folder on its way that is a symbolic link (or no
// folder) is no way into the copy; anything else missing is not kept there.
std::variant<Saklanan, GeriGelmedi> saklananiAc(int kopya, const QStringList& bilesenler) {
    Saklanan s;
    Fd ust(::fcntl(kopya, F_DUPFD_CLOEXEC, 0));
    for (int i = 0; i + 1 < bilesenler.size(); ++i) {
        if (!ust.acik()) return GeriGelmedi::saklananYok;
        ust = klasorAc(ust.get(), bilesenler[i]);
        struct stat k {};
        if (!ust.acik())
            return errno == ELOOP || errno == ENOTDIR ? GeriGelmedi::yolGecersiz : GeriGelmedi::saklananYok;
        if (::fstat(ust.get(), &k) != 0) return GeriGelmedi::saklananYok;
        s.klasorKipleri.push_back(k.st_mode & 07777);
    }
    if (!ust.acik()) return GeriGelmedi::saklananYok;
    s.isim = bilesenler.last();
    if (::fstatat(ust.get(), ad(s.isim).constData(), &s.durum, AT_SYMLINK_NOFOLLOW) != 0 ||
        (!S_ISREG(s.durum.st_mode) && !S_ISLNK(s.durum.st_mode)))
        return GeriGelmedi::saklananYok;
    s.ust = std::move(ust);
    return s;
}

// Opens the target's folder below the source folder, creating missing folders (with the kept folder's
// mode, always usable by its owner); an existing component that is a symbolic link or no folder stops.
Fd hedefKlasoru(int kaynak, const QStringList& bilesenler, const std::vector<mode_t>& kipler) {
    Fd ust(::fcntl(kaynak, F_DUPFD_CLOEXEC, 0));
    for (int i = 0; i + 1 < bilesenler.size(); ++i) {
        if (!ust.acik()) return Fd();
        Fd alt = klasorAc(ust.get(), bilesenler[i]);
        if (!alt.acik() && errno == ENOENT) {
            // The kept path has the source's folder name in front: folder i here is folder i + 1 there.
            const size_t k = static_cast<size_t>(i) + 1;
            const mode_t kip = (k < kipler.size() ? kipler[k] : 0755) | S_IRWXU;
            if (::mkdirat(ust.get(), ad(bilesenler[i]).constData(), kip) == 0 || errno == EEXIST) {
                alt = klasorAc(ust.get(), bilesenler[i]);
                if (alt.acik()) (void)::fchmod(alt.get(), kip);
            }
        }
        ust = std::move(alt);
    }
    return ust;
}

bool hepsiniYaz(int fd, const char* veri, ssize_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, veri, static_cast<size_t>(n));
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        veri += w;
        n -= w;
    }
    return true;
}

bool icerikKopyala(int girdi, int cikti) {
    std::vector<char> tampon(1 << 20);
    for (;;) {
        const ssize_t n = ::read(girdi, tampon.data(), tampon.size());
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (!hepsiniYaz(cikti, tampon.data(), n)) return false;
    }
}

// Creates the copy of the kept item under the new name `gecici` in `hedef` (O_EXCL, no link
// followed). False when the name is taken (errno EEXIST) or anything fails; what was created is then
// removed again.
bool geciciYaz(const Saklanan& s, int hedef, const QByteArray& gecici) {
    const struct timespec zamanlar[2] = {s.durum.st_atim, s.durum.st_mtim};
    if (S_ISLNK(s.durum.st_mode)) {
        QByteArray hedefi(static_cast<qsizetype>(s.durum.st_size) + 1, Qt::Uninitialized);
        const ssize_t n = ::readlinkat(s.ust.get(), ad(s.isim).constData(), hedefi.data(),
                                       static_cast<size_t>(hedefi.size()));
        if (n < 0 || n >= hedefi.size()) {
            errno = EIO; // unreadable, or changed while being read
            return false;
        }
        hedefi.truncate(n);
        if (::symlinkat(hedefi.constData(), hedef, gecici.constData()) != 0) return false;
        (void)::fchownat(hedef, gecici.constData(), s.durum.st_uid, s.durum.st_gid, AT_SYMLINK_NOFOLLOW);
        (void)::utimensat(hedef, gecici.constData(), zamanlar, AT_SYMLINK_NOFOLLOW);
        return true;
    }
    Fd girdi(::openat(s.ust.get(), ad(s.isim).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!girdi.acik()) return false;
    Fd cikti(::openat(hedef, gecici.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!cikti.acik()) return false;
    // The owner first: a change of owner clears the set-id bits that the mode then restores.
    (void)::fchown(cikti.get(), s.durum.st_uid, s.durum.st_gid);
    const bool tamam = icerikKopyala(girdi.get(), cikti.get()) &&
                       ::fchmod(cikti.get(), s.durum.st_mode & 07777) == 0 &&
                       ::futimens(cikti.get(), zamanlar) == 0 && cikti.kapat();
    if (!tamam) {
        const int e = errno;
        (void)::unlinkat(hedef, gecici.constData(), 0);
        errno = e == EEXIST ? EIO : e; // EEXIST is kept for a taken temporary name
        return false;
    }
    return true;
}

// Brings one kept item back to the target; none when it now stands there, else why not.
std::optional<GeriGelmedi> birDosya(int kopya, const QStringList& saklananYolu, const QString& kaynak,
                                    const QString& hedef, const QStringList& hedefYolu) {
    auto acilan = saklananiAc(kopya, saklananYolu);
    if (auto* neden = std::get_if<GeriGelmedi>(&acilan)) return *neden;
    const Saklanan& s = std::get<Saklanan>(acilan);
    // The source folder must still be there: recreating it could write onto another file system
    // (an unmounted drive's mount point) or resurrect a folder the user removed.
    Fd kaynakFd(::open(ad(kaynak).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!kaynakFd.acik()) return GeriGelmedi::kaynakYok;
    if (!DosyaSistemi::altinda(kaynak, hedef)) return GeriGelmedi::yolGecersiz;
    // Nothing at the target, a dangling link included, before any folder is created.
    {
        Fd ust(::fcntl(kaynakFd.get(), F_DUPFD_CLOEXEC, 0));
        struct stat d {};
        for (int i = 0; ust.acik() && i + 1 < hedefYolu.size(); ++i)
            ust = klasorAc(ust.get(), hedefYolu[i]);
        if (ust.acik() &&
            ::fstatat(ust.get(), ad(hedefYolu.last()).constData(), &d, AT_SYMLINK_NOFOLLOW) == 0)
            return GeriGelmedi::varolan;
        // A link or a file where a folder should be.
        if (!ust.acik() && errno != ENOENT) return GeriGelmedi::yolGecersiz;
    }
    Fd ust = hedefKlasoru(kaynakFd.get(), hedefYolu, s.klasorKipleri);
    if (!ust.acik())
        return errno == ELOOP || errno == ENOTDIR ? GeriGelmedi::yolGecersiz : GeriGelmedi::yazilamadi;
    const QString ustYol = hedef.left(hedef.lastIndexOf(QLatin1Char('/')));
    for (int n = 0; n < 100; ++n) {
        const QByteArray gecici =
            ".ombrel-geri-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(n);
        if (!geciciYaz(s, ust.get(), gecici)) {
            if (errno == EEXIST) continue;
            return GeriGelmedi::yazilamadi;
        }
        const QString geciciYol = ustYol + QLatin1Char('/') + YolKodu::metin(gecici);
        if (!DosyaSistemi::tasi(geciciYol, hedef)) return std::nullopt;
        (void)::unlinkat(ust.get(), gecici.constData(), 0); // something appeared at the target meanwhile
        return GeriGelmedi::varolan;
    }
    return GeriGelmedi::yazilamadi;
}

// The components of `yol` below `taban`; both already standardized, `yol` strictly inside.
QStringList altBilesenler(const QString& taban, const QString& yol) {
    const QString onek = taban.endsWith(QLatin1Char('/')) ? taban : taban + QLatin1Char('/');
    if (!yol.startsWith(onek) || yol.size() == onek.size()) return {};
    return yol.mid(onek.size()).split(QLatin1Char('/'));
}

} // namespace

QString metni(GeriGelmedi neden) {
    switch (neden) {
    case GeriGelmedi::varolan:
        return tr("a file with that name exists");
    case GeriGelmedi::kaynakYok:
        return tr("its folder is no longer backed up");
    case GeriGelmedi::saklananYok:
        return tr("it is not in the backup it was compared with");
    case GeriGelmedi::yolGecersiz:
        return tr("a folder on its path is a link or not a folder");
    case GeriGelmedi::yazilamadi:
        return tr("it could not be copied");
    }
    return {};
}

int GeriGetirme::varolan() const {
    return static_cast<int>(std::count_if(gelmeyen.begin(), gelmeyen.end(),
                                          [](const auto& g) { return g.second == GeriGelmedi::varolan; }));
}

GeriGetirme geriGetir(const Ozet& ozet, const Karar& karar, const Ayarlar& ayarlar) {
    GeriGetirme r;
    // Nothing was compared with: the summary lists no file kept anywhere.
    if (karar.sec.empty() || (!ozet.sonYedek && ozet.tabanlar.empty())) return r;
    const QSet<qint64> secilen(karar.sec.begin(), karar.sec.end());
    // Each copy one dated name directly below the copies' folder, opened once.
    struct Acik {
        std::optional<QString> yol;
        Fd fd;
    };
    std::map<QString, Acik> kopyalar;
    auto kopyaAc = [&](const QString& adi) -> Acik& {
        auto [it, yeni] = kopyalar.try_emplace(adi);
        if (!yeni) return it->second;
        const bool gecerli = !adi.isEmpty() && !adi.contains(QLatin1Char('/')) && adi != QLatin1String(".") &&
                             adi != QLatin1String("..");
        if (gecerli) it->second.yol = Yol::guvenliYol(Yol::yedekler(), adi);
        if (it->second.yol)
            it->second.fd =
                Fd(::open(ad(*it->second.yol).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        return it->second;
    };

    for (const SilinenDosya& d : ozet.silinen) {
        if (!secilen.contains(d.i)) continue;
        const std::optional<GeriGelmedi> neden = [&]() -> std::optional<GeriGelmedi> {
            const qsizetype kesme = d.yol.indexOf(QLatin1Char('/'));
            if (kesme <= 0 || kesme + 1 >= d.yol.size()) return GeriGelmedi::yolGecersiz;
            const QString isim = d.yol.left(kesme);
            const QString goreli = d.yol.mid(kesme + 1);
            const std::optional<QString> kaynak = ayarlar.kaynakYolu(isim);
            if (!kaynak) return GeriGelmedi::kaynakYok;
            const std::optional<QString> kopyaAdi = ozet.kopyasi(d.yol);
            if (!kopyaAdi) return GeriGelmedi::saklananYok;
            const Acik& kopya = kopyaAc(*kopyaAdi);
            if (!kopya.fd.acik()) return GeriGelmedi::saklananYok;
            const auto saklanan = Yol::guvenliYol(*kopya.yol, d.yol);
            const auto hedef = Yol::guvenliYol(*kaynak, goreli);
            if (!saklanan || !hedef) return GeriGelmedi::yolGecersiz;
            const QStringList saklananYolu = altBilesenler(Yol::yolDuzelt(*kopya.yol), *saklanan);
            const QStringList hedefYolu = altBilesenler(Yol::yolDuzelt(*kaynak), *hedef);
            if (hedefYolu.isEmpty() || saklananYolu != QStringList{isim} + hedefYolu)
                return GeriGelmedi::yolGecersiz;
            return birDosya(kopya.fd.get(), saklananYolu, Yol::yolDuzelt(*kaynak), *hedef, hedefYolu);
        }();
        if (neden)
            r.gelmeyen.emplace_back(d.yol, *neden);
        else
            ++r.getirilen;
    }
    return r;
}

} // namespace Yedekleme
