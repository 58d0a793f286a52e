#include "server/Sunucu.h"

#include "core/Gunluk.h"
#include "core/Komut.h"
#include "core/Yol.h"
#include "server/Restic.h"
#include "server/Ssh.h"
#include "server/SunucuDurum.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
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
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace Sunucu {

namespace {

QString tr(const char* metin) {
    return QCoreApplication::translate("Sunucu", metin);
}

bool varMi(const QString& yol) {
    struct stat st {};
    return ::lstat(QFile::encodeName(yol).constData(), &st) == 0;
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
    const qsizetype i = yol.lastIndexOf(QLatin1Char('/'));
    if (i <= 0) return QStringLiteral("/");
    return yol.left(i);
}

QString sonBileseni(const QString& yol) {
    return yol.mid(yol.lastIndexOf(QLatin1Char('/')) + 1);
}

// The item's name cut into base and extension (with its dot); a leading dot is no extension.
std::pair<QString, QString> adVeUzanti(const QString& ad) {
    const qsizetype nokta = ad.lastIndexOf(QLatin1Char('.'));
    if (nokta <= 0) return {ad, QString()};
    return {ad.left(nokta), ad.mid(nokta)};
}

QString calismaKoku() {
    return Yol::durum() + QStringLiteral("/is/sunucu-geri");
}

} // namespace

std::optional<QString> ayarSorunu(const SunucuAyari& ayar) {
    if (!ayar.tanimli())
        return tr("No server is set up yet: its address (user@host) and folder are missing.");
    return Ssh::ayarHatasi(ayar);
}

QString anlam(const SunucuAyari& ayar, const Sonuc& s, const DolulukSorusu& doluluk) {
    const QString metin = Restic::anlam(s.kod, s.cikti);
    // The refused settings' own reason, not "failed".
    if (s.kod == 2)
        if (auto sorun = ayarSorunu(ayar)) return *sorun;
    if (s.cikti.contains(QLatin1String("SSH_FX_FAILURE")) &&
        metin == Restic::anlam(1, QStringLiteral("SSH_FX_FAILURE"))) {
        const auto d = doluluk ? doluluk() : SunucuYedek::doluluk(ayar, std::nullopt, sistemCalistiricisi());
        if (d && SunucuYedek::dolu(*d)) return Restic::anlam(1, QStringLiteral("no space left"));
        return metin;
    }
    if (metin != Restic::anlam(-1, QString()) || !s.cikti.contains(QLatin1String("sftp session")))
        return metin;
    return Ssh::dene(ayar).value_or(metin);
}

std::optional<QString> Sahiplenme::uyari() const {
    if (!baskaHost) return std::nullopt;
    return tr("The newest snapshots in this repository come from another computer (“%1”). This computer "
              "backs up as “%2” and leaves that computer's snapshots alone; if that computer is this one "
              "under an older name, set the host name “%1” in the server settings.")
        .arg(*baskaHost, host);
}

Denetim denetle(const SunucuAyari& ayar) {
    if (auto sorun = ayarSorunu(ayar)) return {1, *sorun};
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
        return std::nullopt;
    }
    Gunluk::yaz(QStringLiteral("ERROR: Server: creating repository at ") + ayar.depo() +
                QStringLiteral(" failed: ") + ayrinti(s));
    if (s.cikti.contains(QLatin1String("already exists")) ||
        s.cikti.contains(QLatin1String("already initialized")))
        return tr("There is already a repository at this address. Use “Connect to Existing” instead.");
    return anlam(ayar, s);
}

std::optional<QList<Snapshot>> snapshotlar(const SunucuAyari& ayar, const std::optional<QString>& etiket) {
    if (ayarSorunu(ayar)) return std::nullopt;
    QStringList arg{QStringLiteral("snapshots"), QStringLiteral("--no-lock")};
    if (etiket) arg << QStringLiteral("--tag") << *etiket;
    const Restic::JsonSonuc j = Restic::json(ayar, arg);
    if (j.kod != 0) return std::nullopt;
    QJsonParseError hata{};
    const QJsonDocument d = QJsonDocument::fromJson(j.json.toUtf8(), &hata);
    if (hata.error != QJsonParseError::NoError || !d.isArray()) return std::nullopt;
    auto liste = Snapshot::listeFromJson(d.array());
    if (!liste) return std::nullopt;
    sirala(*liste);
    return liste;
}

void sirala(QList<Snapshot>& liste) {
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
    if (!bizimVar)
        for (auto it = liste.rbegin(); it != liste.rend(); ++it)
            if (!it->hostname.isEmpty() && it->hostname != bizim) {
                r.baskaHost = it->hostname;
                break;
            }
    r.host = bizim;

    SunucuDurum durum = SunucuDurum::oku(); // read as late as possible: an agent may have written it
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
                                       const QString& klasor) {
    QString k = klasor;
    while (k.size() > 1 && k.endsWith(QLatin1Char('/')))
        k.chop(1);
    const Restic::JsonSonuc j =
        Restic::json(ayar, {QStringLiteral("ls"), QStringLiteral("--no-lock"), snapshot, k});
    if (j.kod != 0) return std::nullopt;
    QList<SunucuOge> ogeler;
    for (const QString& satir : j.json.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QJsonDocument d = QJsonDocument::fromJson(satir.toUtf8());
        if (!d.isObject()) continue;
        auto og = SunucuOge::fromJson(d.object());
        if (!og || og->path == k || ust(og->path) != k) continue;
        ogeler << *og;
    }
    // The C locale has no collation of its own (Qt then compares code points and ignores the numeric
    // mode); the root order of English stands in for it.
    QLocale yerel;
    if (yerel.language() == QLocale::C) yerel = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator sira{yerel};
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
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[') ||
            c == QLatin1Char(']') || c == QLatin1Char('\\'))
            r += QLatin1Char('\\');
        r += c;
    }
    return r;
}

bool klasoruSil(const QString& yol) {
    if (!varMi(yol)) return true;
    const QFileInfo bilgi(yol);
    if (!bilgi.isDir() || bilgi.isSymLink()) return QFile::remove(yol);
    // restic restores folders with their modes; a read-only one would keep its entries.
    ::chmod(QFile::encodeName(yol).constData(), 0700);
    QDirIterator it(yol, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString alt = it.next();
        if (!QFileInfo(alt).isSymLink()) ::chmod(QFile::encodeName(alt).constData(), 0700);
    }
    QDir(yol).removeRecursively();
    return !varMi(yol);
}

std::optional<QString> yeniCalismaKlasoru() {
    const QString kok = calismaKoku();
    if (!QDir().mkpath(kok)) return std::nullopt;
    QByteArray sablon = QFile::encodeName(kok + QStringLiteral("/geri-XXXXXX"));
    if (!::mkdtemp(sablon.data())) return std::nullopt;
    return QFile::decodeName(sablon);
}

std::variant<QString, GeriYukle::Sorun> indir(const SunucuAyari& ayar, const QString& snapshot,
                                              const QString& yol, const QString& hedef) {
    using GeriYukle::Hata;
    using GeriYukle::Sorun;
    if (!klasoruSil(hedef))
        return Sorun{Hata::sistem, tr("The staging folder %1 could not be emptied.").arg(hedef)};
    if (!QDir().mkpath(hedef))
        return Sorun{Hata::sistem, tr("The staging folder %1 could not be created.").arg(hedef)};
    const Sonuc s = Restic::calistir(ayar, {QStringLiteral("restore"), QStringLiteral("--no-lock"), snapshot,
                                            QStringLiteral("--target"), hedef, QStringLiteral("--include"),
                                            desenKacisi(yol)});
    const QString geri = hedef + yol;
    if (s.kod == 0 && varMi(geri)) return geri;
    // Status 0 with nothing restored: the path is not in the snapshot.
    if (s.kod == 0) return Sorun{Hata::kopyalama, tr("This item is not in the server backup.")};
    return Sorun{Hata::kopyalama, anlam(ayar, s)};
}

bool calismaKlasorunuSil(const QString& yol) {
    const bool silindi = klasoruSil(yol);
    // rmdir removes only an empty folder: a concurrent restore's staging folder keeps it.
    ::rmdir(QFile::encodeName(calismaKoku()).constData());
    return silindi;
}

namespace {

// Finds the item's place, restores it into a fresh staging folder, hands it to `islem`, and deletes
// the staging folder whatever the outcome.
template <class T, class Islem>
std::variant<T, GeriYukle::Sorun> sunucudan(const Ayarlar& ayarlar, const Snapshot& snapshot,
                                            const QString& rel, Islem islem) {
    using GeriYukle::Sorun;
    const auto macYolu = GeriYukle::macYolu(rel, ayarlar);
    if (!macYolu) return Sorun{GeriYukle::Hata::yol, QString()};
    const auto klasor = yeniCalismaKlasoru();
    if (!klasor)
        return Sorun{
            GeriYukle::Hata::sistem,
            tr("The staging folder could not be created: %1").arg(QString::fromLocal8Bit(strerror(errno)))};
    struct Temizlik {
        QString yol;
        ~Temizlik() { calismaKlasorunuSil(yol); }
    } temizlik{*klasor};
    auto geri = indir(ayarlar.sunucu, snapshot.id, *macYolu, *klasor + QStringLiteral("/hedef"));
    if (auto* sorun = std::get_if<Sorun>(&geri)) return *sorun;
    return islem(std::get<QString>(geri));
}

} // namespace

std::variant<GeriYukleme, GeriYukle::Sorun> yerineKoy(const Ayarlar& ayarlar, const Snapshot& snapshot,
                                                      const QString& rel) {
    return sunucudan<GeriYukleme>(ayarlar, snapshot, rel, [&](const QString& geri) {
        return GeriYukle::yerineKoy(QStringLiteral("sunucu ") + snapshot.kisa(), rel, geri, ayarlar);
    });
}

std::variant<QString, GeriYukle::Sorun> farkliKaydet(const Ayarlar& ayarlar, const Snapshot& snapshot,
                                                     const QString& rel, const QString& klasor) {
    return sunucudan<QString>(
        ayarlar, snapshot, rel, [&](const QString& geri) -> std::variant<QString, GeriYukle::Sorun> {
            const QString ad = sonBileseni(geri);
            QString hedef = klasor + QLatin1Char('/') + ad;
            if (varMi(hedef)) {
                const auto t = snapshot.tarih();
                const QString etiket =
                    t ? t->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH.mm")) : snapshot.kisa();
                const auto [govde, uzanti] = adVeUzanti(ad);
                for (int n = 1; varMi(hedef); ++n)
                    hedef = klasor + QLatin1Char('/') + govde + QStringLiteral(" (") + etiket +
                            (n > 1 ? QLatin1Char(' ') + QString::number(n) : QString()) + QLatin1Char(')') +
                            uzanti;
            }
            if (auto sorun = GeriYukle::ditto(geri, hedef)) return *sorun;
            return hedef;
        });
}

} // namespace Sunucu
