#include "core/Kopyalar.h"

#include "core/Bayt.h"
#include "core/Gunluk.h"
#include "core/Json.h"
#include "core/KlasorKipleri.h"
#include "core/Yol.h"
#include "platform/Bilgisayar.h"
#include "platform/YolKodu.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <cstdint>
#include <unordered_map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Kopyalar {

namespace {

const QString devamAdi = QStringLiteral(".devam");

bool noktaMi(const char* ad) {
    return ad[0] == '.' && (ad[1] == 0 || (ad[1] == '.' && ad[2] == 0));
}

// Opens the folder `ad` inside `ust` for reading without following a symbolic link, after giving it
// the permissions 0700 so that its entries can be read and removed. Gives -1 with errno set when it
// cannot be opened (ENOTDIR or ELOOP for anything that is not a folder).
int klasorAc(int ust, const char* ad) {
    const int bayrak = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(ust, ad, bayrak);
    if (fd < 0 && errno == EACCES) {
        // Not readable or searchable for us: change it through the name, still without following links.
        if (::fchmodat(ust, ad, 0700, AT_SYMLINK_NOFOLLOW) == 0)
            fd = ::openat(ust, ad, bayrak);
        else
            errno = EACCES;
    }
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_mode & 07777) != 0700) (void)::fchmod(fd, 0700);
    return fd;
}

// Removes one copy with everything in it. Per file it costs one readdir entry and one unlinkat; paths
// are only built for folders and for error texts. The walk keeps at most `acikSinir` folders open:
// below that depth it lets the shallower ones go and finds each again through ".." of its child
// (checking that it is the same folder), so no depth runs out of file descriptors.
class Silici {
public:
    std::optional<OmbrelHatasi> ilkHata;

    // Removes the entry `ad` of the open folder `ust`, a folder when `klasor`. Gives false when
    // something stays.
    bool sil(int ust, const char* ad, bool klasor, const QString& yol) {
        if (!klasor) {
            if (::unlinkat(ust, ad, 0) == 0) return true;
            hata(errno, yol);
            return false;
        }
        const int fd = klasorAc(ust, ad);
        if (fd < 0) {
            hata(errno, yol);
            return false;
        }
        if (!seviyeAc(fd, QByteArray(ad), yol)) return false;
        const bool bos = yuru();
        if (!bos) return false;
        if (::unlinkat(ust, ad, AT_REMOVEDIR) == 0) return true;
        hata(errno, yol);
        return false;
    }

private:
    static constexpr std::size_t acikSinir = 64;

    struct Seviye {
        DIR* akis = nullptr; // open, or null while let go
        QByteArray ad;       // name inside the level above
        QString yol;         // for error texts
        dev_t aygit = 0;
        ino_t dugum = 0;
        QSet<QByteArray> kalan; // entries that could not be removed, passed over when read again
        bool eksik = false;     // something inside stays
        bool gordu = false;     // an entry was handled since the stream was last rewound
        int tur = 0;
    };
    std::vector<Seviye> yigin_;
    std::size_t ilkAcik_ = 0; // the open levels are yigin_[ilkAcik_ ..]

    void hata(int no, const QString& yol) {
        if (!ilkHata) ilkHata = OmbrelHatasi::posix(no, yol);
    }

    bool seviyeAc(int fd, QByteArray ad, QString yol) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            hata(errno, yol);
            ::close(fd);
            return false;
        }
        DIR* d = ::fdopendir(fd);
        if (!d) {
            hata(errno, yol);
            ::close(fd);
            return false;
        }
        yigin_.push_back(Seviye{d, std::move(ad), std::move(yol), st.st_dev, st.st_ino});
        if (yigin_.size() - ilkAcik_ > acikSinir) {
            ::closedir(yigin_[ilkAcik_].akis);
            yigin_[ilkAcik_].akis = nullptr;
            ++ilkAcik_;
        }
        return true;
    }

    void hepsiniKapat() {
        for (Seviye& s : yigin_)
            if (s.akis) ::closedir(s.akis);
        yigin_.clear();
        ilkAcik_ = 0;
    }

    // Handles one entry of the top level. Gives true when it descended into a folder.
    bool oge(std::size_t i, const dirent* e) {
        const char* ad = e->d_name;
        const int ust = ::dirfd(yigin_[i].akis);
        unsigned char tur = e->d_type;
        if (tur == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(ust, ad, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) kalsin(i, ad, errno);
                return false;
            }
            tur = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
        }
        if (tur != DT_DIR) {
            if (::unlinkat(ust, ad, 0) != 0 && errno != ENOENT) kalsin(i, ad, errno);
            return false;
        }
        const int alt = klasorAc(ust, ad);
        if (alt < 0) {
            // A folder replaced by a file or a link meanwhile is removed as that.
            if (errno == ENOENT ||
                ((errno == ENOTDIR || errno == ELOOP) && (::unlinkat(ust, ad, 0) == 0 || errno == ENOENT)))
                return false;
            kalsin(i, ad, errno);
            return false;
        }
        const QString yol = yigin_[i].yol + QLatin1Char('/') + YolKodu::metin(ad);
        if (!seviyeAc(alt, QByteArray(ad), yol)) {
            yigin_[i].kalan.insert(QByteArray(ad));
            yigin_[i].eksik = true;
            return false;
        }
        return true;
    }

    void kalsin(std::size_t i, const char* ad, int no) {
        hata(no, yigin_[i].yol + QLatin1Char('/') + YolKodu::metin(ad));
        yigin_[i].kalan.insert(QByteArray(ad));
        yigin_[i].eksik = true;
    }

    // Empties the folders on the stack, deepest first, removing each emptied folder from the one
    // above; the bottom folder stays (emptied when true is given).
    bool yuru() {
        while (true) {
            const std::size_t i = yigin_.size() - 1;
            bool indi = false;
            errno = 0;
            while (dirent* e = ::readdir(yigin_[i].akis)) {
                if (noktaMi(e->d_name)) continue;
                Seviye& s = yigin_[i];
                if (!s.kalan.isEmpty() &&
                    s.kalan.contains(QByteArray::fromRawData(e->d_name, int(std::strlen(e->d_name)))))
                    continue;
                s.gordu = true;
                if (oge(i, e)) {
                    indi = true;
                    break;
                }
                errno = 0;
            }
            if (indi) continue;
            Seviye& s = yigin_[i];
            if (errno != 0) {
                hata(errno, s.yol);
                s.eksik = true;
            } else if (s.gordu && s.tur < 4) {
                // Entries removed while reading may make readdir pass over others: read once more.
                s.gordu = false;
                ++s.tur;
                ::rewinddir(s.akis);
                continue;
            }
            if (i == 0) {
                const bool bos = !s.eksik;
                hepsiniKapat();
                return bos;
            }
            Seviye& u = yigin_[i - 1];
            if (!u.akis) {
                // Let go above: find it again from here, and only go on when it is the same folder.
                const int fd = ::openat(::dirfd(s.akis), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                struct stat st {};
                const bool ayni =
                    fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == u.aygit && st.st_ino == u.dugum;
                if (!ayni || !(u.akis = ::fdopendir(fd))) {
                    hata(fd < 0 ? errno : ESTALE, u.yol);
                    if (fd >= 0) ::close(fd);
                    hepsiniKapat();
                    return false;
                }
                ilkAcik_ = i - 1;
            }
            ::closedir(s.akis);
            const QByteArray ad = std::move(s.ad);
            const QString yol = std::move(s.yol);
            const bool bos = !s.eksik;
            yigin_.pop_back();
            Seviye& ust = yigin_.back();
            if (!bos ||
                (::unlinkat(::dirfd(ust.akis), ad.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)) {
                if (bos) hata(errno, yol);
                ust.kalan.insert(ad);
                ust.eksik = true;
            }
        }
    }
};

// What deleting some copies could free at most: the blocks of every inode whose links all lie in
// the copies walked so far (a file still linked from a kept copy or from ".devam" frees nothing).
// The bound only grows as more copies are walked. `eksik` is set when a folder could not be read,
// since the bound is then unknown.
class Olcer {
public:
    bool eksik = false;
    double toplam = 0;

    void kopya(const QString& yol) {
        const QByteArray y = YolKodu::bayt(yol);
        int fd = ::open(y.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            eksik = true;
        else
            klasor(fd);
    }

private:
    struct Dugum {
        nlink_t bulunan = 0;
        double bayt = 0;
    };
    // Inodes with links not all seen yet; an inode leaves the table once its last link is found.
    std::unordered_map<std::uint64_t, std::unordered_map<std::uint64_t, Dugum>> bekleyen_;

    void klasor(int fd) {
        DIR* d = ::fdopendir(fd);
        if (!d) {
            ::close(fd);
            eksik = true;
            return;
        }
        while (dirent* e = ::readdir(d)) {
            if (noktaMi(e->d_name)) continue;
            struct stat st {};
            if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) eksik = true;
                continue;
            }
            const double bayt = static_cast<double>(st.st_blocks) * 512.0;
            if (S_ISDIR(st.st_mode)) {
                toplam += bayt;
                int alt = ::openat(::dirfd(d), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (alt < 0)
                    eksik = true;
                else
                    klasor(alt);
            } else if (st.st_nlink <= 1) {
                toplam += bayt;
            } else {
                auto& cihaz = bekleyen_[static_cast<std::uint64_t>(st.st_dev)];
                auto it = cihaz.try_emplace(static_cast<std::uint64_t>(st.st_ino), Dugum{0, bayt}).first;
                if (++it->second.bulunan >= st.st_nlink) {
                    toplam += it->second.bayt;
                    cihaz.erase(it);
                }
            }
        }
        ::closedir(d);
    }
};

// Whether deleting the copies `adlar` of `kok` (oldest first) might free `eksik` bytes. The walk
// stops as soon as the copies walked so far could; when a folder cannot be read it answers yes.
// A 2 % margin and 1 MiB cover the file system's own bookkeeping.
bool yerAcilabilir(const QString& kok, const QStringList& adlar, double eksik) {
    Olcer olcer;
    for (const QString& ad : adlar) {
        olcer.kopya(kok + QLatin1Char('/') + ad);
        if (olcer.eksik || olcer.toplam * 1.02 + 1048576.0 >= eksik) return true;
    }
    return false;
}

std::optional<std::vector<KopyaBilgisi>> bilgiDizisi(const QJsonValue& v) {
    if (!v.isArray()) return std::nullopt;
    std::vector<KopyaBilgisi> r;
    for (const QJsonValue& oge : v.toArray()) {
        auto k = KopyaBilgisi::fromJson(oge);
        if (!k) return std::nullopt;
        r.push_back(std::move(*k));
    }
    return r;
}

// The "meta" folder beside the copies' folder `klasor`, which holds their statistics.
QString metaYeri(const QString& klasor) {
    if (klasor == Yol::yedekler()) return metaKlasoru();
    const QString k = QDir::cleanPath(klasor);
    return k.left(k.lastIndexOf(QLatin1Char('/'))) + QStringLiteral("/meta");
}

QString kayitYolu(const QString& meta, const QString& ad) {
    return meta + QLatin1Char('/') + ad + QStringLiteral(".json");
}

// One record per dated copy of `klasor`, oldest first (see bilgiler).
std::vector<KopyaBilgisi> kayitlari(const QString& klasor) {
    const QString meta = metaYeri(klasor);
    std::vector<KopyaBilgisi> r;
    for (const QString& ad : liste(klasor)) {
        KopyaBilgisi k;
        if (auto okunan = jsonOku<KopyaBilgisi>(kayitYolu(meta, ad))) k = std::move(*okunan);
        // A stale or copied file must not make this entry name another copy.
        k.ad = ad;
        r.push_back(std::move(k));
    }
    return r;
}

} // namespace

QString yeniAd(const QDateTime& an) {
    return QLocale::c().toString(an.toLocalTime(), QStringLiteral("yyyy-MM-dd_HHmmss"));
}

QString siradakiAd(const QDateTime& an, const QString& klasor) {
    QString ad = yeniAd(an);
    const std::optional<QString> enYeni = son(klasor);
    if (!enYeni || ad > *enYeni) return ad;
    QDateTime t = *tarih(*enYeni);
    do {
        t = t.addSecs(1);
        ad = yeniAd(t);
    } while (ad <= *enYeni);
    return ad;
}

std::optional<QDateTime> tarih(const QString& ad) {
    if (ad.size() != 17) return std::nullopt;
    static const int rakamlar[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 13, 14, 15, 16};
    for (int i : rakamlar)
        if (ad[i] < QLatin1Char('0') || ad[i] > QLatin1Char('9')) return std::nullopt;
    if (ad[4] != QLatin1Char('-') || ad[7] != QLatin1Char('-') || ad[10] != QLatin1Char('_'))
        return std::nullopt;
    auto sayi = [&](int bas, int uzunluk) { return QStringView(ad).mid(bas, uzunluk).toInt(); };
    QDate gun(sayi(0, 4), sayi(5, 2), sayi(8, 2));
    QTime saat(sayi(11, 2), sayi(13, 2), sayi(15, 2));
    if (!gun.isValid() || !saat.isValid()) return std::nullopt;
    QDateTime t(gun, saat, Qt::LocalTime);
    if (!t.isValid()) return std::nullopt;
    // A wall-clock time inside the spring-forward gap does not exist; Qt moves it forward.
    if (t.time() != saat || t.date() != gun) return std::nullopt;
    return t;
}

QString goster(const QString& ad) {
    const std::optional<QDateTime> t = tarih(ad);
    if (!t) return ad;
    const QLocale yerel;
    // The locale's long date without the weekday and with the month abbreviated ("Mar 5, 2024",
    // "5. März 2024"), then its short time.
    QString bicim = yerel.dateFormat(QLocale::LongFormat);
    static const QRegularExpression haftaGunu(QStringLiteral("[,\\s]*d{4}[,\\s]*"));
    bicim.replace(haftaGunu, QString());
    bicim.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    QString gun =
        bicim.isEmpty() ? yerel.toString(t->date(), QLocale::ShortFormat) : yerel.toString(t->date(), bicim);
    return gun + QStringLiteral(", ") + yerel.toString(t->time(), QLocale::ShortFormat);
}

QStringList liste(const QString& klasor) {
    QDir d(klasor);
    QStringList r;
    for (const QString& ad :
         d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (tarih(ad)) r << ad;
    std::sort(r.begin(), r.end());
    return r;
}

std::optional<QString> son(const QString& klasor) {
    QStringList l = liste(klasor);
    if (l.isEmpty()) return std::nullopt;
    return l.last();
}

std::vector<Yazan> yazanlar(const QString& klasor, const QString& etiket) {
    const std::vector<KopyaBilgisi> kayitlar = kayitlari(klasor);
    std::optional<QString> ilkKendi;
    for (const KopyaBilgisi& k : kayitlar)
        if (k.makine == etiket) {
            ilkKendi = k.ad;
            break;
        }
    Yazan bu{etiket, QString(), true, {}};
    Yazan kayitsiz;
    std::map<QString, Yazan> digerleri;
    for (const KopyaBilgisi& k : kayitlar) {
        if (!k.makine) {
            // Every copy this computer made since it records its tag does: an unrecorded one after
            // the first of them is another computer's.
            (!ilkKendi || k.ad < *ilkKendi ? bu : kayitsiz).kopyalar << k.ad;
            continue;
        }
        Yazan& y = *k.makine == etiket ? bu : digerleri[*k.makine];
        y.makine = k.makine;
        y.kopyalar << k.ad;
        // Oldest first: the newest copy's name stays.
        if (k.bilgisayar) y.ad = *k.bilgisayar;
    }
    std::vector<Yazan> r{std::move(bu)};
    std::vector<Yazan> baska;
    for (auto& [makine, y] : digerleri)
        baska.push_back(std::move(y));
    std::stable_sort(baska.begin(), baska.end(),
                     [](const Yazan& a, const Yazan& b) { return a.kopyalar.last() > b.kopyalar.last(); });
    for (Yazan& y : baska)
        r.push_back(std::move(y));
    if (!kayitsiz.kopyalar.isEmpty()) r.push_back(std::move(kayitsiz));
    return r;
}

QStringList kendiListesi(const QString& klasor) {
    return yazanlar(klasor).front().kopyalar;
}

void yazaniKoy(KopyaBilgisi& bilgi) {
    bilgi.makine = Makine::etiket();
    if (const std::optional<QString> ad = Bilgisayar::ad(); ad && !ad->isEmpty()) bilgi.bilgisayar = *ad;
}

void kendineYaz(const QString& ad) {
    if (!tarih(ad) || ad.contains(QLatin1Char('/'))) return;
    struct stat st {};
    if (::lstat(YolKodu::bayt(Yol::yedekler() + QLatin1Char('/') + ad).constData(), &st) != 0) return;
    const QString yol = kayitYolu(metaKlasoru(), ad);
    KopyaBilgisi k{ad};
    if (QFileInfo::exists(yol)) {
        // A damaged record is left as it is: what it holds may still be read by hand.
        std::optional<KopyaBilgisi> okunan = jsonOku<KopyaBilgisi>(yol);
        if (!okunan || okunan->makine) return;
        k = std::move(*okunan);
        k.ad = ad;
    }
    yazaniKoy(k);
    (void)jsonYaz(k, yol);
}

Tabanlar tabanlar(const std::vector<KaynakAdi>& kaynaklar, const QString& klasor) {
    Tabanlar r;
    const QStringList kopyalar = kendiListesi(klasor);
    for (const KaynakAdi& k : kaynaklar) {
        const QString& ad = k.ad;
        for (auto it = kopyalar.crbegin(); it != kopyalar.crend(); ++it) {
            struct stat st {};
            const QString yol = klasor + QLatin1Char('/') + *it + QLatin1Char('/') + ad;
            if (::lstat(YolKodu::bayt(yol).constData(), &st) != 0) continue;
            r.emplace(ad, *it);
            break;
        }
    }
    return r;
}

QString metaKlasoru() {
    return Yol::imajKoku() + QStringLiteral("/meta");
}

void bilgiYaz(const KopyaBilgisi& bilgi) {
    // The name becomes a file name in the meta folder; one that would land elsewhere is dropped.
    if (bilgi.ad.contains(QLatin1Char('/'))) return;
    (void)jsonYaz(bilgi, metaKlasoru() + QLatin1Char('/') + bilgi.ad + QStringLiteral(".json"));
}

std::vector<KopyaBilgisi> bilgiler() {
    return kayitlari(Yol::yedekler());
}

QString gecmisYolu() {
    return Yol::durum() + QStringLiteral("/gecmis.json");
}

void gecmisEsitle() {
    if (Disk::imajDurumu() == Disk::Baglanti::yok) return;
    // A copy whose record cannot be read now (a store half closed, its files no longer readable)
    // keeps the figures the history holds for it: a name alone would drop them for good.
    std::map<QString, KopyaBilgisi> onceki;
    for (KopyaBilgisi& k : gecmis())
        onceki.emplace(k.ad, std::move(k));
    QJsonArray dizi;
    for (const QString& ad : liste(Yol::yedekler())) {
        std::optional<KopyaBilgisi> k =
            jsonOku<KopyaBilgisi>(metaKlasoru() + QLatin1Char('/') + ad + QStringLiteral(".json"));
        if (!k) {
            const auto o = onceki.find(ad);
            k = o != onceki.end() ? o->second : KopyaBilgisi{ad};
        }
        k->ad = ad;
        dizi.append(k->toJson());
    }
    (void)jsonDegerYaz(dizi, gecmisYolu());
}

std::vector<KopyaBilgisi> gecmis() {
    auto v = jsonDegerOku(gecmisYolu());
    if (!v) return {};
    return bilgiDizisi(*v).value_or(std::vector<KopyaBilgisi>{});
}

QSet<QString> tutulacaklar(const QStringList& adlar, const Saklama& saklama) {
    std::vector<std::pair<QString, QDateTime>> ciftler;
    for (const QString& ad : adlar)
        if (auto t = tarih(ad)) ciftler.emplace_back(ad, *t);
    std::stable_sort(ciftler.begin(), ciftler.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    QSet<QString> sonuc;
    if (ciftler.empty()) return sonuc;
    sonuc.insert(ciftler.front().first);

    using Anahtar = QString (*)(const QDateTime&);
    // Period keys in local time, numbers without leading zeros; weeks are ISO 8601 weeks of the
    // week-based year (2024-12-30 lies in 2025-W1).
    static const std::pair<Anahtar, qint64 Saklama::*> turler[] = {
        {[](const QDateTime& t) {
             return QStringLiteral("%1-%2-%3-%4")
                 .arg(t.date().year())
                 .arg(t.date().month())
                 .arg(t.date().day())
                 .arg(t.time().hour());
         },
         &Saklama::saatlik},
        {[](const QDateTime& t) {
             return QStringLiteral("%1-%2-%3").arg(t.date().year()).arg(t.date().month()).arg(t.date().day());
         },
         &Saklama::gunluk},
        {[](const QDateTime& t) {
             int yil = 0;
             int hafta = t.date().weekNumber(&yil);
             return QStringLiteral("%1-W%2").arg(yil).arg(hafta);
         },
         &Saklama::haftalik},
        {[](const QDateTime& t) {
             return QStringLiteral("%1-%2").arg(t.date().year()).arg(t.date().month());
         },
         &Saklama::aylik},
        {[](const QDateTime& t) { return QString::number(t.date().year()); }, &Saklama::yillik},
    };
    for (const auto& [anahtar, sayac] : turler) {
        const qint64 sinir = saklama.*sayac;
        QSet<QString> gorulen;
        for (const auto& [ad, t] : ciftler) {
            const QString k = anahtar(t.toLocalTime());
            if (gorulen.contains(k)) continue;
            if (sinir > 0 && gorulen.size() >= sinir) break;
            gorulen.insert(k);
            sonuc.insert(ad);
        }
    }
    return sonuc;
}

QStringList buda(const Saklama& saklama, const std::optional<QString>& yeniKopya) {
    const QStringList adlar = kendiListesi(Yol::yedekler());
    if (adlar.isEmpty()) return {};
    QSet<QString> tut = tutulacaklar(adlar, saklama);
    if (yeniKopya) tut.insert(*yeniKopya);
    // The files deleted on the computer since a recent copy are, by the run's own question, kept in
    // the older copies: those of the last day before its newest copy all stay.
    std::optional<QDateTime> enYeni;
    for (const QString& ad : adlar)
        if (auto t = tarih(ad); t && (!enYeni || *t > *enYeni)) enYeni = t;
    for (const QString& ad : adlar)
        if (auto t = tarih(ad); t && enYeni && t->secsTo(*enYeni) < tazeSure) tut.insert(ad);
    QStringList silinen;
    for (const QString& ad : adlar) {
        if (tut.contains(ad)) continue;
        if (auto h = sil(ad, Yol::yedekler()))
            Gunluk::yaz(QStringLiteral("HATA: kopya silinemedi ") + ad + QStringLiteral(": ") + h->mesaj);
        else
            silinen << ad;
    }
    return silinen;
}

std::optional<OmbrelHatasi> sil(const QString& ad, const QString& kok) {
    const OmbrelHatasi red{OmbrelHatasi::silmeReddi, QStringLiteral("refused to delete ") + ad};
    if (!tarih(ad) && ad != devamAdi) return red;
    const std::optional<QString> yol = Yol::guvenliYol(kok, ad);
    if (!yol || *yol == Yol::yolDuzelt(kok)) return red;
    // Both checks leave a single component, so the copy is `ad` inside the open root.
    const QByteArray kokYolu = YolKodu::bayt(kok);
    const int ust = ::open(kokYolu.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (ust < 0) return OmbrelHatasi::posix(errno, kok);
    const QByteArray adB = YolKodu::bayt(ad);
    Silici silici;
    struct stat st {};
    if (::fstatat(ust, adB.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        OmbrelHatasi h = OmbrelHatasi::posix(errno, *yol);
        ::close(ust);
        return h;
    }
    silici.sil(ust, adB.constData(), S_ISDIR(st.st_mode), *yol);
    ::close(ust);
    if (silici.ilkHata) return silici.ilkHata;
    const QByteArray meta = YolKodu::bayt(metaKlasoru() + QLatin1Char('/') + ad + QStringLiteral(".json"));
    (void)::unlink(meta.constData());
    KlasorKipleri::sil(ad);
    return std::nullopt;
}

YerAcSonucu yerAc(double gereken, const BosYerOlcer& bosYer) {
    YerAcSonucu sonuc;
    double bos = bosYer(Yol::mnt());
    if (gereken > bos) {
        // Every computer that backs up into the image keeps its newest copy.
        QSet<QString> son;
        for (const Yazan& y : yazanlar(Yol::yedekler()))
            if (!y.kopyalar.isEmpty()) son.insert(y.kopyalar.last());
        QStringList adlar;
        for (const QString& ad : liste(Yol::yedekler()))
            if (!son.contains(ad)) adlar << ad;
        // Deleting all of them is the most this can do; when even that cannot free the room, deleting
        // some would lose old copies for nothing.
        const bool ulasilamaz = !adlar.isEmpty() && !yerAcilabilir(Yol::yedekler(), adlar, gereken - bos);
        if (ulasilamaz) {
            Gunluk::yaz(
                QStringLiteral("NOTE: no old copy deleted: even deleting all of them would not make ") +
                Bayt::metin(gereken) + QStringLiteral(" free"));
        } else {
            for (const QString& enEski : adlar) {
                if (gereken <= bos) break;
                if (sil(enEski, Yol::yedekler())) {
                    Gunluk::yaz(QStringLiteral("HATA: kopya silinemedi ") + enEski);
                    break;
                }
                sonuc.silinen << enEski;
                bos = bosYer(Yol::mnt());
            }
        }
    }
    sonuc.yeterli = bosYer(Yol::mnt()) >= gereken;
    return sonuc;
}

} // namespace Kopyalar
