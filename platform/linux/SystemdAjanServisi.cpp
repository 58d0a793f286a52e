/*
 * Describes a background job to the user's systemd manager as three units that share one label: a
 * service, and the path and timer units that trigger it. istenen fills in the templates, guncel
 * compares the result with the disk, yukle has the manager read and arm the units, goster reads
 * their state back and bosalt disarms them. No method here writes the unit files, so the caller
 * must put istenen's result in place before yukle. The last answer of yoneticiVar, kept under a
 * lock, is the one state that changes after construction.
 */
#include "platform/linux/SystemdAjanServisi.h"

#include "platform/linux/XdgKlasoru.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <sys/stat.h>

namespace {

QString servis(const QString& etiket) {
    return etiket + QStringLiteral(".service");
}

// The order matters: dosyalar appends these after the service, istenen pairs them with turler by
// index, and goster expects the manager's answer in the same order.
QStringList tetikler(const QString& etiket) {
    return {etiket + QStringLiteral(".path"), etiket + QStringLiteral(".timer")};
}

// The kinds of the job's files, in the order of dosyalar: the service, then its triggers.
const char* const turler[] = {"service", "path", "timer"};

// "Key=value" lines of "systemctl show" as one table per unit, in the order the units were named
// (systemctl separates them by a blank line).
QList<QHash<QString, QString>> ozellikler(const QString& cikti) {
    // Starts with one empty table, so that last() is valid from the first line on.
    QList<QHash<QString, QString>> r{QHash<QString, QString>()};
    for (const QString& satir : cikti.split(QLatin1Char('\n'))) {
        if (satir.trimmed().isEmpty()) {
            // Several blank lines in a row open only one new table, which keeps the index of a
            // table equal to that of its unit.
            if (!r.last().isEmpty()) r.append(QHash<QString, QString>());
            continue;
        }
        const qsizetype esit = satir.indexOf(QLatin1Char('='));
        // Splits at the first "=", so a value may hold further ones; a line without a key is
        // dropped.
        if (esit > 0) r.last().insert(satir.left(esit), satir.mid(esit + 1).trimmed());
    }
    if (r.size() > 1 && r.last().isEmpty()) r.removeLast();
    return r;
}

std::optional<QByteArray> oku(const QString& yol) {
    QFile f(yol);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray veri = f.readAll();
    // readAll gives whatever it got before a failure, so without this check a text cut short would
    // pass for the whole file. An empty file is no failure and gives an empty array.
    if (f.error() != QFileDevice::NoError) return std::nullopt;
    return veri;
}

// The value of one setting ("[Section]Key") of a unit file's text, or none.
std::optional<QString> ayar(const QByteArray& metin, const QString& bolumVeAnahtar) {
    // The "=" belongs to the prefix: "[Service]ExecStart" must not match a line
    // "[Service]ExecStartPre=...".
    const QString bas = bolumVeAnahtar + QLatin1Char('=');
    for (const QString& a : SystemdAjanServisi::ayarlar(metin))
        if (a.startsWith(bas)) return a.mid(bas.size());
    return std::nullopt;
}

} // namespace

// The runner is kept by reference and must outlive this object.
SystemdAjanServisi::SystemdAjanServisi(Calistirici& calistirici, QString systemctl, QString klasor)
    : c_(calistirici), systemctl_(std::move(systemctl)), klasor_(std::move(klasor)) {}

QString SystemdAjanServisi::varsayilanKlasor() {
    return XdgKlasoru::yapilandirma() + QStringLiteral("/systemd/user");
}

Sonuc SystemdAjanServisi::systemctl(const QStringList& argumanlar) {
    Sonuc r = c_.calistir(systemctl_, QStringList{QStringLiteral("--user")} + argumanlar);
    r.cikti = r.cikti.trimmed();
    return r;
}

namespace {

// What tells that the user's manager may have come or gone: its private socket and the user bus in
// $XDG_RUNTIME_DIR, each as missing or its device, inode and change time.
QByteArray yoneticiIzi() {
    const QByteArray kok = qgetenv("XDG_RUNTIME_DIR");
    QByteArray iz;
    for (const char* ad : {"/systemd/private", "/bus"}) {
        struct stat st {};
        if (kok.isEmpty() || ::stat((kok + ad).constData(), &st) != 0)
            iz += "-;";
        else
            iz += QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino)) +
                  ':' + QByteArray::number(qint64(st.st_ctim.tv_sec)) + '.' +
                  QByteArray::number(qint64(st.st_ctim.tv_nsec)) + ';';
    }
    // The folder itself is part of the trace, so a changed XDG_RUNTIME_DIR also counts as a
    // change.
    return kok + '|' + iz;
}

} // namespace

bool SystemdAjanServisi::yoneticiVar() {
    // Taken before systemctl is asked: if the sockets change during the question, the answer is
    // stored under the old trace and the next call asks again. Taken afterwards, an outdated
    // answer would be kept as current.
    const QByteArray iz = yoneticiIzi();
    // Held while systemctl runs too, so callers arriving meanwhile wait and then share its answer
    // instead of each starting a process.
    std::lock_guard kilit(yoneticiKilidi_);
    if (yoneticiCevabi_ && iz == yoneticiIzi_) return *yoneticiCevabi_;
    // Answers only when the user's manager is reachable on its bus; a missing systemctl gives 127.
    yoneticiCevabi_ = systemctl({QStringLiteral("show-environment")}).kod == 0;
    yoneticiIzi_ = iz;
    return *yoneticiCevabi_;
}

QStringList SystemdAjanServisi::dosyalar(const QString& etiket) {
    QStringList r{klasor_ + QLatin1Char('/') + servis(etiket)};
    for (const QString& t : tetikler(etiket))
        r << klasor_ + QLatin1Char('/') + t;
    return r;
}

// "/opt/a%b/x" becomes "/opt/a%%b/x" within double quotes. Quotes and backslashes are not escaped
// here; yolHatasi is what refuses such paths.
QString SystemdAjanServisi::execYolu(const QString& calistirilabilir) {
    QString r = calistirilabilir;
    r.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + r + QLatin1Char('"');
}

// Undoes execYolu: from a quoted "/opt/a%%b/x" followed by arguments it gives /opt/a%b/x. An empty
// pair of quotes gives an empty text, not none.
std::optional<QString> SystemdAjanServisi::ilkKelime(const QString& deger) {
    QString r;
    qsizetype i = 0;
    while (i < deger.size() && deger.at(i).isSpace())
        ++i;
    if (i == deger.size()) return std::nullopt;
    QChar tirnak;
    if (deger.at(i) == QLatin1Char('"') || deger.at(i) == QLatin1Char('\'')) tirnak = deger.at(i++);
    for (; i < deger.size(); ++i) {
        const QChar k = deger.at(i);
        // A null tirnak means an unquoted word, which ends at a blank; a quoted one ends at the
        // same kind of quote, or at the end of the text when that is missing.
        if (tirnak.isNull() ? k.isSpace() : k == tirnak) break;
        if (k == QLatin1Char('\\') && i + 1 < deger.size()) {
            const QChar s = deger.at(++i);
            r += s == QLatin1Char('n') ? QChar(u'\n') : s == QLatin1Char('t') ? QChar(u'\t') : s;
            continue;
        }
        // Skips the first of two "%" so that one is added; a single "%" stays as it is.
        if (k == QLatin1Char('%') && i + 1 < deger.size() && deger.at(i + 1) == QLatin1Char('%')) ++i;
        r += k;
    }
    return r;
}

QStringList SystemdAjanServisi::ayarlar(const QByteArray& metin) {
    QStringList r;
    QString bolum;
    QString birikmis; // a setting continued on the next line
    // A section header only sets the prefix for the lines after it: "[Timer]" and then "Persistent
    // = true" gives "[Timer]Persistent=true".
    const auto ekle = [&](const QString& satir) {
        if (satir.startsWith(QLatin1Char('[')) && satir.endsWith(QLatin1Char(']'))) {
            bolum = satir;
            return;
        }
        const qsizetype esit = satir.indexOf(QLatin1Char('='));
        if (esit > 0)
            r << bolum + satir.left(esit).trimmed() + QLatin1Char('=') + satir.mid(esit + 1).trimmed();
    };
    for (const QString& ham : QString::fromUtf8(metin).split(QLatin1Char('\n'))) {
        const QString satir = ham.trimmed();
        if (birikmis.isEmpty() && (satir.startsWith(QLatin1Char('#')) || satir.startsWith(QLatin1Char(';'))))
            continue;
        // A line ending in a backslash goes on in the next one, joined by a blank.
        if (satir.endsWith(QLatin1Char('\\'))) {
            birikmis += satir.chopped(1) + QLatin1Char(' ');
            continue;
        }
        ekle(birikmis + satir);
        birikmis.clear();
    }
    // The text ended in a continued line; its setting still counts.
    if (!birikmis.isEmpty()) ekle(birikmis.trimmed());
    // Sorting lets guncel compare two files whatever the order of their lines. Repeated settings
    // remain separate entries, so their number still matters.
    r.sort();
    return r;
}

std::optional<std::vector<AjanDosyasi>> SystemdAjanServisi::istenen(const QString& etiket,
                                                                    const QString& calistirilabilir,
                                                                    const QString& sablonKlasoru) {
    const QStringList yollar = dosyalar(etiket);
    std::vector<AjanDosyasi> r;
    for (qsizetype i = 0; i < yollar.size(); ++i) {
        // One missing or unreadable template gives none for the whole job, never a partial set of
        // units.
        const auto sablon = oku(sablonKlasoru + QStringLiteral("/ajan-sablonu.") + QLatin1String(turler[i]));
        if (!sablon) return std::nullopt;
        QString metin = QString::fromUtf8(*sablon);
        metin.replace(QStringLiteral("@EXE@"), execYolu(calistirilabilir));
        metin.replace(QStringLiteral("@ETIKET@"), etiket);
        r.push_back({yollar.at(i), metin.toUtf8()});
    }
    return r;
}

// The precondition of execYolu, to be checked before a path goes into a unit. A line feed, for
// example, would end the ExecStart line early. "%" is allowed, as execYolu doubles it.
std::optional<QString> SystemdAjanServisi::yolHatasi(const QString& calistirilabilir) {
    for (const QChar k : calistirilabilir) {
        if (k.unicode() < 0x20 || k.unicode() == 0x7f || k == QLatin1Char('"') || k == QLatin1Char('\'') ||
            k == QLatin1Char('\\'))
            return QStringLiteral("systemd cannot start a program whose path holds quotes, backslashes or "
                                  "control characters: %1")
                .arg(calistirilabilir);
    }
    return std::nullopt;
}

// Compares settings, not bytes, so a changed comment or spacing does not make a file outdated,
// while a missing file does. An empty list is never up to date.
bool SystemdAjanServisi::guncel(const std::vector<AjanDosyasi>& istenen) {
    for (const AjanDosyasi& d : istenen) {
        const auto var = oku(d.yol);
        if (!var || ayarlar(*var) != ayarlar(d.icerik)) return false;
    }
    return !istenen.empty();
}

// Reads the file on disk, not what the manager has loaded, so the two can differ until a
// daemon-reload.
std::optional<QString> SystemdAjanServisi::program(const QString& etiket) {
    const auto metin = oku(dosyalar(etiket).first());
    if (!metin) return std::nullopt;
    const auto deger = ayar(*metin, QStringLiteral("[Service]ExecStart"));
    if (!deger) return std::nullopt;
    return ilkKelime(*deger);
}

std::optional<AjanIsi> SystemdAjanServisi::goster(const QString& etiket) {
    // All three units are asked for in one call, the service first, so table 0 is the service and
    // tables 1 and 2 are its triggers.
    const Sonuc r = systemctl(
        QStringList{
            QStringLiteral("show"),
            QStringLiteral("--property=LoadState,ActiveState,SubState,Result,ExecMainStatus,FragmentPath"),
            servis(etiket)} +
        tetikler(etiket));
    if (r.kod != 0) return std::nullopt;
    const QList<QHash<QString, QString>> birimler = ozellikler(r.cikti);
    // systemctl shows any name, also one without a unit file, as "not-found"; the job counts only
    // with its service loaded and every trigger armed (a trigger disabled by hand unloads the job,
    // as a bootout would).
    const QHash<QString, QString> o = birimler.value(0);
    if (o.value(QStringLiteral("LoadState")) != QLatin1String("loaded")) return std::nullopt;
    // value(i) gives an empty table when the output holds fewer units, which then counts as not
    // active.
    for (qsizetype i = 1; i <= tetikler(etiket).size(); ++i)
        if (birimler.value(i).value(QStringLiteral("ActiveState")) != QLatin1String("active"))
            return std::nullopt;
    AjanIsi is;
    is.metin = r.cikti;
    // 200 to 243 are systemd's own codes for a program it could not start (203: not executable).
    bool sayi = false;
    // A missing or unreadable status leaves sayi false, so only Result decides then. A status of
    // 203 sets baslatilamaz; a status of 1 is the program's own failure and does not by itself.
    const int durum = o.value(QStringLiteral("ExecMainStatus")).toInt(&sayi);
    const QString sonuc = o.value(QStringLiteral("Result"));
    is.baslatilamaz = (sayi && durum >= 200 && durum <= 243) || sonuc == QLatin1String("resources") ||
                      sonuc == QLatin1String("start-limit-hit");
    return is;
}

Sonuc SystemdAjanServisi::yukle(const QString& etiket) {
    // The manager must read the new unit files before it can enable them; if it fails to, nothing
    // is enabled and that error is returned.
    const Sonuc yeniden = systemctl({QStringLiteral("daemon-reload")});
    if (yeniden.kod != 0) return yeniden;
    // Only the triggers are enabled and started; the service is left for them to start.
    return systemctl(QStringList{QStringLiteral("enable"), QStringLiteral("--now")} + tetikler(etiket));
}

// Once this succeeds goster gives none, even while the service is still running, because the
// triggers are no longer active.
Sonuc SystemdAjanServisi::bosalt(const QString& etiket) {
    // The service itself is not stopped: its run may be a backup that must finish.
    return systemctl(QStringList{QStringLiteral("disable"), QStringLiteral("--now")} + tetikler(etiket));
}

Sonuc SystemdAjanServisi::yenidenOku() {
    return systemctl({QStringLiteral("daemon-reload")});
}

Sonuc SystemdAjanServisi::baslat(const QString& etiket) {
    // With --no-block systemctl returns once the start is queued, so code 0 does not say that the
    // program ran; goster shows how it went.
    return systemctl({QStringLiteral("start"), QStringLiteral("--no-block"), servis(etiket)});
}

// A fixed answer for every label; systemctl is not asked.
AjanDurumu SystemdAjanServisi::durum(const QString&) {
    return AjanDurumu::kayitliDegil;
}

std::optional<QString> SystemdAjanServisi::kaydiSil(const QString&) {
    return std::nullopt;
}

namespace AjanServisleri {

// The unit folder is settled here: a later change of XDG_CONFIG_HOME does not reach an existing
// object.
std::unique_ptr<AjanServisi> sistem(Calistirici& calistirici, const QString& systemctl) {
    return std::make_unique<SystemdAjanServisi>(calistirici, systemctl,
                                                SystemdAjanServisi::varsayilanKlasor());
}

} // namespace AjanServisleri
