/*
 * Runs the package tools through the given Calistirici and turns their text into lists. A query
 * answers nullopt when its program was not found, and a non-zero exit code with no data when the
 * run failed, so a failure never looks like an empty system. sistemProgramlari() finds the
 * programs and sistem() hands them to the query object, which keeps only a reference to the
 * runner; the runner must outlive it.
 */
#include "platform/linux/SistemPaketSorgusu.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace {

std::optional<QString> calistirilabilirse(const QString& yol) {
    const QFileInfo f(yol);
    if (f.isFile() && f.isExecutable()) return yol;
    return std::nullopt;
}

} // namespace

std::optional<PaketListesi> SistemPaketSorgusu::uygulamalar() {
    if (!p_.flatpak) return std::nullopt;
    const Sonuc r = c_.calistir(*p_.flatpak,
                                {QStringLiteral("list"), QStringLiteral("--app"),
                                 QStringLiteral("--columns=application,name,version")},
                                std::nullopt, std::nullopt, QStringLiteral("/dev/null"));
    PaketListesi l{r.kod, {}};
    if (r.kod != 0) return l;
    QSet<QString> gorulen;
    for (const QString& satir : r.cikti.split(QLatin1Char('\n'))) {
        const QStringList s = satir.split(QLatin1Char('\t'));
        // value() gives an empty string for a missing column, so a short line is no error, and the
        // blank piece after the last newline is skipped below.
        const QString uygulama = s.value(0).trimmed();
        // Installed for the user and for the system, an application shows twice; list it once.
        if (uygulama.isEmpty() || gorulen.contains(uygulama)) continue;
        gorulen.insert(uygulama);
        l.paketler.push_back({uygulama, s.value(1).trimmed(), s.value(2).trimmed()});
    }
    return l;
}

std::optional<PaketListesi> SistemPaketSorgusu::elleKurulanlar() {
    if (!p_.aptMark) return std::nullopt;
    const Sonuc r = c_.calistir(*p_.aptMark, {QStringLiteral("showmanual")}, std::nullopt, std::nullopt,
                                QStringLiteral("/dev/null"));
    PaketListesi l{r.kod, {}};
    if (r.kod != 0) return l;
    // Versions are an extra: if dpkg-query is absent or fails, this map stays empty and the
    // packages are still listed, with empty versions.
    QHash<QString, QString> surumler;
    if (p_.dpkgQuery) {
        // The doubled backslashes hand \t and \n over as written; dpkg-query itself turns them
        // into a tab and a newline.
        const Sonuc d = c_.calistir(
            *p_.dpkgQuery, {QStringLiteral("-W"), QStringLiteral("--showformat=${Package}\\t${Version}\\n")},
            std::nullopt, std::nullopt, QStringLiteral("/dev/null"));
        if (d.kod == 0)
            for (const QString& satir : d.cikti.split(QLatin1Char('\n'))) {
                const QStringList s = satir.split(QLatin1Char('\t'));
                // A name can appear once per architecture; the first version seen is kept. Lines
                // without a version are passed over.
                if (s.size() >= 2 && !s[0].isEmpty() && !s[1].trimmed().isEmpty() && !surumler.contains(s[0]))
                    surumler.insert(s[0], s[1].trimmed());
            }
    }
    QSet<QString> gorulen;
    for (const QString& satir : r.cikti.split(QLatin1Char('\n'))) {
        const QString paket = satir.trimmed();
        if (paket.isEmpty() || gorulen.contains(paket)) continue;
        gorulen.insert(paket);
        // A foreign-architecture package is listed as "name:arch"; dpkg-query names it without.
        const QString ad = surumler.contains(paket) ? paket : paket.section(QLatin1Char(':'), 0, 0);
        // "libc6:i386" keeps its full name in the list but takes the version stored under "libc6".
        // The middle field stays empty because apt-mark prints no display name.
        l.paketler.push_back({paket, QString(), surumler.value(ad)});
    }
    return l;
}

std::optional<BrewCevabi> SistemPaketSorgusu::homebrew() {
    if (!p_.brew) return std::nullopt;
    // The bound keeps a hung brew from holding the backup with the image attached writable; env
    // keeps brew from updating itself, reporting and hinting.
    const Sonuc r =
        c_.calistir(QStringLiteral("/usr/bin/timeout"),
                    {QStringLiteral("--kill-after=10"), QStringLiteral("600"), QStringLiteral("/usr/bin/env"),
                     QStringLiteral("HOMEBREW_NO_AUTO_UPDATE=1"), QStringLiteral("HOMEBREW_NO_ANALYTICS=1"),
                     QStringLiteral("HOMEBREW_NO_ENV_HINTS=1"), *p_.brew, QStringLiteral("info"),
                     QStringLiteral("--json=v2"), QStringLiteral("--installed")},
                    std::nullopt, std::nullopt, QStringLiteral("/dev/null"));
    // A run ended by the time limit also exits non-zero, so its cut-off JSON is dropped rather
    // than passed on.
    return BrewCevabi{r.kod, r.kod == 0 ? r.cikti.toUtf8() : QByteArray()};
}

namespace PaketSorgulari {

PaketProgramlari sistemProgramlari() {
    // These values are matched to the fields by position, so their order must follow the
    // declaration of PaketProgramlari; brew is filled in afterwards.
    PaketProgramlari p{calistirilabilirse(QStringLiteral("/usr/bin/flatpak")),
                       calistirilabilirse(QStringLiteral("/usr/bin/apt-mark")),
                       calistirilabilirse(QStringLiteral("/usr/bin/dpkg-query"))};
    // The first candidate that is an executable file wins, so the order here decides which brew is
    // asked when several are installed.
    for (const char* aday :
         {"/home/linuxbrew/.linuxbrew/bin/brew", "/opt/homebrew/bin/brew", "/usr/local/bin/brew"})
        if (!p.brew) p.brew = calistirilabilirse(QString::fromLatin1(aday));
    return p;
}

std::unique_ptr<PaketSorgusu> sistem(Calistirici& calistirici, const PaketProgramlari& programlar) {
    return std::make_unique<SistemPaketSorgusu>(calistirici, programlar);
}

} // namespace PaketSorgulari
