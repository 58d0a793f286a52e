#include "engine/ProgramOnbellegi.h"

#include "core/Deneme.h"
#include "core/Dosya.h"
#include "core/Json.h"
#include "core/Yol.h"
#include "engine/Kurtulus.h"
#include "engine/Programlar.h"
#include "platform/DosyaSistemi.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

namespace ProgramOnbellegi {

namespace {

QString yolu() {
    return Yol::onbellek() + QStringLiteral("/programlar.json");
}

// One line for the item at `yol`: its kind, size and modification time in nanoseconds, or "-".
void durumEkle(QCryptographicHash& h, const QString& yol) {
    h.addData(yol.toUtf8());
    const auto d = DosyaSistemi::durum(yol);
    if (d)
        h.addData(QStringLiteral(" %1 %2 %3 %4\n")
                      .arg(d->klasor ? 'd' : (d->bag ? 'l' : 'f'))
                      .arg(static_cast<qint64>(d->boy))
                      .arg(d->zamanNs)
                      .arg(d->dugum)
                      .toUtf8());
    else
        h.addData(QByteArrayLiteral(" -\n"));
}

// The folder and its entries, `derinlik` levels down (hidden names too: a change among them changes
// the folder's own time anyway). Entries in name order, so the same tree gives the same text.
void agacEkle(QCryptographicHash& h, const QString& klasor, int derinlik) {
    durumEkle(h, klasor);
    if (derinlik == 0 || klasor.isEmpty()) return;
    const QFileInfoList girdiler = QDir(klasor).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& g : girdiler) {
        if (g.isDir() && !g.isSymLink())
            agacEkle(h, g.filePath(), derinlik - 1);
        else
            durumEkle(h, g.filePath());
    }
}

// A runner that passes every call on and notes whether any program ended with a non-zero status.
class Izleyen : public Calistirici {
public:
    explicit Izleyen(Calistirici& c) : c_(c) {}
    Sonuc calistir(const QString& program, const QStringList& argumanlar, const std::optional<QString>& girdi,
                   const std::optional<QString>& cikti, const std::optional<QString>& hata) override {
        Sonuc s = c_.calistir(program, argumanlar, girdi, cikti, hata);
        if (s.kod != 0) basarisiz = true;
        return s;
    }
    bool basarisiz = false;

private:
    Calistirici& c_;
};

} // namespace

QByteArray parmakIzi() {
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData((Kurtulus::surumYapi() + QLatin1Char('\n')).toUtf8());
    // The sort order and the names the package managers give follow the language.
    h.addData((QLocale().name() + QLatin1Char('\n')).toUtf8());
    const auto& e = Deneme::e();
    for (const char* ad :
         {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG", "HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"})
        h.addData((e.value(QLatin1String(ad)) + QLatin1Char('\n')).toUtf8());
    const PaketProgramlari p = Programlar::paketProgramlari();
    for (const std::optional<QString>& program : {p.flatpak, p.aptMark, p.dpkgQuery, p.brew})
        program ? durumEkle(h, *program) : h.addData(QByteArrayLiteral("yok\n"));
    // What apt-mark and dpkg-query read: the package status and the marks of automatic installs.
    for (const char* yol : {"/var/lib/dpkg/status", "/var/lib/apt/extended_states"})
        durumEkle(h, QLatin1String(yol));
    // Each Flatpak application's folder holds the link to its active version.
    agacEkle(h, QStringLiteral("/var/lib/flatpak/app"), 1);
    agacEkle(h, QDir::homePath() + QStringLiteral("/.local/share/flatpak/app"), 1);
    if (p.brew) {
        const QString onek = QFileInfo(QFileInfo(*p.brew).absolutePath()).absolutePath();
        for (const char* alt : {"/Cellar", "/Caskroom"})
            agacEkle(h, onek + QLatin1String(alt), 1);
    }
    for (const char* kanca : {"OMBREL_BREW_JSON", "OMBREL_FLATPAK", "OMBREL_APT_MARK", "OMBREL_DPKG_QUERY",
                              "OMBREL_BREW", "OMBREL_UYGULAMALAR"}) {
        const auto deger = Deneme::ayar(QLatin1String(kanca));
        h.addData((QLatin1String(kanca) + QLatin1Char('=') + deger.value_or(QStringLiteral("-")) +
                   QLatin1Char('\n'))
                      .toUtf8());
        if (deger && QLatin1String(kanca) == QLatin1String("OMBREL_BREW_JSON")) durumEkle(h, *deger);
    }
    // The desktop files lie in each folder and one level below it.
    for (const QString& klasor : Programlar::uygulamaKlasorleri())
        agacEkle(h, klasor, 2);
    return h.result().toHex();
}

std::vector<Program> bulunanlar(Calistirici& c) {
    const QByteArray iz = parmakIzi();
    if (const auto v = jsonDegerOku(yolu()); v && v->isObject()) {
        const QJsonObject o = v->toObject();
        if (o.value(QStringLiteral("parmakIzi")).toString().toLatin1() == iz) {
            std::vector<Program> liste;
            bool tamam = o.value(QStringLiteral("programlar")).isArray();
            for (const QJsonValue& g : o.value(QStringLiteral("programlar")).toArray()) {
                auto p = Program::fromJson(g);
                if (!p) {
                    tamam = false;
                    break;
                }
                liste.push_back(std::move(*p));
            }
            if (tamam) return liste;
        }
    }
    Izleyen izleyen(c);
    std::vector<Program> liste = Programlar::bul(izleyen);
    if (izleyen.basarisiz) return liste;
    QJsonArray dizi;
    for (const Program& p : liste)
        dizi.append(p.toJson());
    QDir().mkpath(Yol::onbellek());
    (void)jsonDegerYaz(QJsonObject{{QStringLiteral("parmakIzi"), QString::fromLatin1(iz)},
                                   {QStringLiteral("programlar"), dizi}},
                       yolu());
    return liste;
}

} // namespace ProgramOnbellegi
