/*
 * Builds the list of installed programs from desktop files and package-manager queries, then
 * narrows, sorts and prints it. A scan asks Homebrew and Flatpak first, because the desktop files
 * read next take their cask token or Flatpak version from those answers; apt is asked last.
 * Package entries already represented by a desktop file are then dropped. The prefixed ids
 * ("app:", "cask:", "formula:", "flatpak:", "apt:") carry the user's removals and additions from
 * one scan to the next. A source that fails contributes nothing and does not stop the others.
 */
#include "engine/Programlar.h"

#include "core/Deneme.h"
#include "core/Gunluk.h"
#include "core/Json.h"
#include "core/Yol.h"
#include "platform/MasaustuDosyasi.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>

namespace Programlar {

namespace {

const QString masaustuUzantisi = QStringLiteral(".desktop");

// The entry names of a folder in listing order, hidden names left out; an unreadable folder is empty.
QStringList listele(const QString& klasor) {
    // QDir treats an empty path as the current directory, so without this check an empty folder
    // name would list wherever the process happens to run.
    if (klasor.isEmpty()) return {};
    return QDir(klasor).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
}

// What a desktop file's [Desktop Entry] group says, as far as the inventory needs it.
struct Masaustu {
    QString tur;           // Type
    QString ad;            // Name (the untranslated one)
    bool gizli = false;    // Hidden=true: the entry counts as deleted
    bool gosterme = false; // NoDisplay=true: a helper, not in the menus
    QString flatpak;       // X-Flatpak: the Flatpak application id
};

// Gives nothing when the file cannot be opened or the parser finds no usable entries, and bul then
// skips the file. The two flags are set only by the exact text "true".
std::optional<Masaustu> masaustuOku(const QString& yol) {
    QFile f(yol);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // Reads at most 1 MiB (1 << 20 = 1048576 bytes), so an oversized file cannot fill the memory;
    // what lies beyond that is ignored.
    const auto g = MasaustuDosyasi::girdiler(f.read(1 << 20));
    if (!g) return std::nullopt;
    Masaustu m;
    m.tur = g->value(QStringLiteral("Type"));
    m.ad = MasaustuDosyasi::kacisCoz(g->value(QStringLiteral("Name")));
    m.gizli = g->value(QStringLiteral("Hidden")) == QLatin1String("true");
    m.gosterme = g->value(QStringLiteral("NoDisplay")) == QLatin1String("true");
    m.flatpak = g->value(QStringLiteral("X-Flatpak"));
    return m;
}

// Removes one ending only, and only in lower case: "a.desktop" becomes "a", "a.desktop.desktop"
// becomes "a.desktop".
QString uzantisiz(QString ad) {
    if (ad.endsWith(masaustuUzantisi)) ad.chop(masaustuUzantisi.size());
    return ad;
}

// Uninstallers in any letter case, also where the user's locale lowers "I" to "ı" or "İ" to "i".
bool kaldirici(const QString& ad) {
    // No single locale is enough. Turkish rules lower "UNINSTALL" to "unınstall", which only the C
    // locale's "uninstall" matches, while "KALDIR" becomes "kaldır" under Turkish rules and
    // "kaldir" under the C locale.
    const QLocale yereller[] = {QLocale::system(), QLocale::c(), QLocale(QLocale::Turkish, QLocale::Turkey)};
    for (const QLocale& y : yereller) {
        const QString k = y.toLower(ad);
        if (k.contains(QLatin1String("uninstall")) || k.contains(QStringLiteral("kaldır"))) return true;
    }
    return false;
}

struct Aday {
    QString yol;
    QString masaustuId; // relative path with "/" as "-", as the desktop names it
};

// Keeps the order of the given roots, which bul relies on to let the earlier folder win for a
// repeated id.
std::vector<Aday> adaylar(const QStringList& koklar) {
    std::vector<Aday> sonuc;
    for (const QString& kok : koklar) {
        for (const QString& ad : listele(kok)) {
            if (ad.startsWith(QLatin1Char('.'))) continue;
            const QString yol = kok + QLatin1Char('/') + ad;
            // The ending decides before the kind of item does, so a folder whose name ends this
            // way is never searched.
            if (ad.endsWith(masaustuUzantisi)) {
                sonuc.push_back({yol, ad});
                continue;
            }
            // isDir follows symbolic links, so a linked folder is searched too. A file
            // "kde/foo.desktop" below the root gets the id "kde-foo.desktop".
            if (!QFileInfo(yol).isDir()) continue;
            for (const QString& ic : listele(yol))
                if (!ic.startsWith(QLatin1Char('.')) && ic.endsWith(masaustuUzantisi))
                    sonuc.push_back({yol + QLatin1Char('/') + ic, ad + QLatin1Char('-') + ic});
        }
    }
    return sonuc;
}

} // namespace

QStringList uygulamaKlasorleri() {
    if (auto k = Deneme::ayar(QStringLiteral("OMBREL_UYGULAMALAR"))) return k->split(QLatin1Char(':'));
    const auto& e = Deneme::e();
    QString ev = e.value(QStringLiteral("XDG_DATA_HOME"));
    // An unset, empty or relative value falls back to the folder under the home directory; only an
    // absolute path is accepted.
    if (!ev.startsWith(QLatin1Char('/'))) ev = QDir::homePath() + QStringLiteral("/.local/share");
    QStringList klasorler{ev + QStringLiteral("/applications")};
    QString dizinler = e.value(QStringLiteral("XDG_DATA_DIRS"));
    if (dizinler.isEmpty()) dizinler = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& d : dizinler.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!d.startsWith(QLatin1Char('/'))) continue;
        const QString k = Yol::yolDuzelt(d) + QStringLiteral("/applications");
        // A folder named twice keeps its first place, and with it the higher priority.
        if (!klasorler.contains(k)) klasorler << k;
    }
    return klasorler;
}

std::optional<Homebrew> homebrewCoz(const QByteArray& cikti) {
    QJsonParseError hata{};
    const QJsonDocument d = QJsonDocument::fromJson(cikti, &hata);
    if (hata.error != QJsonParseError::NoError || !d.isObject()) return std::nullopt;
    const QJsonObject kok = d.object();
    Homebrew h;
    // toArray gives an empty array for a missing member or one of another type, so such input
    // simply skips the loop.
    for (const QJsonValue& cv : kok.value(QStringLiteral("casks")).toArray()) {
        if (!cv.isObject()) continue;
        const QJsonObject cask = cv.toObject();
        const QJsonValue token = cask.value(QStringLiteral("token"));
        if (!token.isString()) continue;
        const QString t = token.toString();
        for (const QJsonValue& artifact : cask.value(QStringLiteral("artifacts")).toArray()) {
            const QJsonValue app = artifact.toObject().value(QStringLiteral("app"));
            for (const QJsonValue& a : app.toArray()) {
                QString ad;
                // An app is given either as plain text or as an object whose "target" is the name
                // it is installed under; other shapes are passed over.
                if (a.isString())
                    ad = a.toString();
                else if (a.isObject() && a.toObject().value(QStringLiteral("target")).isString())
                    ad = a.toObject().value(QStringLiteral("target")).toString();
                else
                    continue;
                // Only the last path part is kept, because bul looks up bare file names:
                // "/opt/Foo.app" becomes "Foo.app". A path ending in "/" leaves nothing and is
                // skipped below.
                ad = ad.section(QLatin1Char('/'), -1);
                if (!ad.isEmpty()) h.uygulamalar.insert(ad, t);
            }
        }
        Program p;
        p.id = QStringLiteral("cask:") + t;
        p.ad = t;
        const QJsonArray adlar = cask.value(QStringLiteral("name")).toArray();
        // One element that is not text rejects the whole name list, and the token set above stays
        // as the name.
        if (!adlar.isEmpty() &&
            std::all_of(adlar.begin(), adlar.end(), [](const QJsonValue& v) { return v.isString(); }))
            p.ad = adlar.first().toString();
        p.kaynak = Program::Kaynak::homebrew;
        if (cask.value(QStringLiteral("installed")).isString())
            p.surum = cask.value(QStringLiteral("installed")).toString();
        p.brew = t;
        h.girdiler.push_back(std::move(p));
    }
    for (const QJsonValue& fv : kok.value(QStringLiteral("formulae")).toArray()) {
        if (!fv.isObject()) continue;
        const QJsonObject formul = fv.toObject();
        const QJsonValue ad = formul.value(QStringLiteral("full_name"));
        const QJsonArray kurulu = formul.value(QStringLiteral("installed")).toArray();
        if (!ad.isString() || kurulu.isEmpty() || !kurulu.first().isObject()) continue;
        const QJsonObject ilk = kurulu.first().toObject();
        // Only the first installed record is consulted. A missing member or the text "true" does
        // not equal the boolean, so formulae pulled in only as dependencies stay out.
        if (ilk.value(QStringLiteral("installed_on_request")) != QJsonValue(true)) continue;
        Program p;
        p.id = QStringLiteral("formula:") + ad.toString();
        p.ad = ad.toString();
        p.kaynak = Program::Kaynak::arac;
        if (ilk.value(QStringLiteral("version")).isString())
            p.surum = ilk.value(QStringLiteral("version")).toString();
        p.brew = ad.toString();
        h.girdiler.push_back(std::move(p));
    }
    return h;
}

Homebrew homebrew(PaketSorgusu& s) {
    QByteArray cikti;
    if (auto dosya = Deneme::ayar(QStringLiteral("OMBREL_BREW_JSON"))) {
        QFile f(*dosya);
        if (!f.open(QIODevice::ReadOnly)) {
            Gunluk::yaz(QStringLiteral("WARNING: brew info failed (1)"));
            return {};
        }
        cikti = f.readAll();
    } else {
        const auto r = s.homebrew();
        if (!r) return {};
        // Output that came with a non-zero status is dropped unread, even if it would parse.
        if (r->kod != 0) {
            Gunluk::yaz(QStringLiteral("WARNING: brew info failed (%1)").arg(r->kod));
            return {};
        }
        cikti = r->json;
    }
    auto h = homebrewCoz(cikti);
    if (!h) {
        Gunluk::yaz(QStringLiteral("WARNING: brew info failed (0)"));
        return {};
    }
    return *h;
}

PaketProgramlari paketProgramlari() {
    PaketProgramlari p = PaketSorgulari::sistemProgramlari();
    const auto kanca = [](const char* ad, std::optional<QString>& hedef) {
        // An absent variable leaves the system's program in place; a present but empty one clears
        // it.
        if (auto yol = Deneme::ayar(QLatin1String(ad))) hedef = yol->isEmpty() ? std::nullopt : yol;
    };
    kanca("OMBREL_FLATPAK", p.flatpak);
    kanca("OMBREL_APT_MARK", p.aptMark);
    kanca("OMBREL_DPKG_QUERY", p.dpkgQuery);
    kanca("OMBREL_BREW", p.brew);
    return p;
}

std::vector<Program> flatpak(PaketSorgusu& s) {
    const auto l = s.uygulamalar();
    // No answer at all is passed over silently; only an answer with a non-zero status is logged.
    if (!l) return {};
    if (l->kod != 0) {
        Gunluk::yaz(QStringLiteral("WARNING: flatpak list failed (%1)").arg(l->kod));
        return {};
    }
    std::vector<Program> sonuc;
    for (const KuruluPaket& k : l->paketler) {
        Program p;
        p.id = QStringLiteral("flatpak:") + k.kimlik;
        p.ad = k.ad.isEmpty() ? k.kimlik : k.ad;
        p.kaynak = Program::Kaynak::flatpak;
        // Must be set on each of these entries: bul dereferences it without a check when it looks
        // for duplicates.
        p.kimlik = k.kimlik;
        // An empty version stays unset, so metin adds no stray space after the name.
        if (!k.surum.isEmpty()) p.surum = k.surum;
        sonuc.push_back(std::move(p));
    }
    return sonuc;
}

std::vector<Program> apt(PaketSorgusu& s) {
    const auto l = s.elleKurulanlar();
    if (!l) return {};
    if (l->kod != 0) {
        Gunluk::yaz(QStringLiteral("WARNING: apt-mark showmanual failed (%1)").arg(l->kod));
        return {};
    }
    std::vector<Program> sonuc;
    for (const KuruluPaket& k : l->paketler) {
        Program p;
        p.id = QStringLiteral("apt:") + k.kimlik;
        p.ad = k.kimlik;
        p.kaynak = Program::Kaynak::apt;
        if (!k.surum.isEmpty()) p.surum = k.surum;
        sonuc.push_back(std::move(p));
    }
    return sonuc;
}

std::vector<Program> bul(const QStringList& koklar, Calistirici& c) {
    // One query object serves Homebrew, Flatpak and apt, and must live until the apt call near the
    // end.
    const auto sorgu = PaketSorgulari::sistem(c, paketProgramlari());
    const Homebrew h = homebrew(*sorgu);
    std::vector<Program> paketler = flatpak(*sorgu);

    std::vector<Program> uygulamalar;
    QSet<QString> idler;
    for (const Aday& a : adaylar(koklar)) {
        // The first file of a desktop id hides the later ones, also when it hides the application.
        if (idler.contains(a.masaustuId)) continue;
        idler.insert(a.masaustuId);
        const auto m = masaustuOku(a.yol);
        if (!m || m->tur != QLatin1String("Application") || m->gizli || m->gosterme) continue;
        const QString kimlik = uzantisiz(a.masaustuId);
        // A prefix test, so longer ids that begin with this text are left out as well.
        if (kimlik.startsWith(QLatin1String("com.dravik.ombrel"))) continue;
        const QString ad = m->ad.isEmpty() ? kimlik : m->ad;
        // Tests the shown name, which is the id only when the desktop file gives no name.
        if (kaldirici(ad)) continue;
        Program p;
        p.id = QStringLiteral("app:") + a.yol;
        p.ad = ad;
        p.yol = a.yol;
        p.kimlik = kimlik;
        const QString dosyaAdi = a.yol.section(QLatin1Char('/'), -1);
        if (h.uygulamalar.contains(dosyaAdi)) p.brew = h.uygulamalar.value(dosyaAdi);
        // The Flatpak id in the file decides the source even when a cask matched. It also replaces
        // the id derived from the file name, so that the entry can be paired with the Flatpak
        // list; without a match there the version stays unset.
        if (!m->flatpak.isEmpty()) {
            p.kaynak = Program::Kaynak::flatpak;
            p.kimlik = m->flatpak;
            for (const Program& f : paketler)
                if (f.kimlik == m->flatpak) p.surum = f.surum;
        } else {
            p.kaynak = p.brew ? Program::Kaynak::homebrew : Program::Kaynak::indirme;
        }
        uygulamalar.push_back(std::move(p));
    }

    // Filled from the entries that were kept, not from the files seen. If the desktop file of cask
    // "foo" was hidden, "cask:foo" still gets its own entry below; if it was listed, that entry is
    // dropped.
    QSet<QString> listelenenCask, listelenenFlatpak;
    for (const Program& p : uygulamalar) {
        if (p.brew) listelenenCask.insert(*p.brew);
        if (p.kaynak == Program::Kaynak::flatpak && p.kimlik) listelenenFlatpak.insert(*p.kimlik);
    }
    // The applications are moved from here on, so the two sets above have to be complete first.
    std::vector<Program> sonuc = std::move(uygulamalar);
    // The duplicate test applies to casks alone; formulae are always added.
    for (const Program& p : h.girdiler)
        if (!(p.kaynak == Program::Kaynak::homebrew && p.brew && listelenenCask.contains(*p.brew)))
            sonuc.push_back(p);
    for (Program& p : paketler)
        if (!listelenenFlatpak.contains(*p.kimlik)) sonuc.push_back(std::move(p));
    for (Program& p : apt(*sorgu))
        sonuc.push_back(std::move(p));
    // The sort is stable, so entries with equal names stay in the order applications, Homebrew,
    // Flatpak, apt.
    sirala(sonuc);
    return sonuc;
}

Program elle(const QString& yol) {
    Program p;
    // The same id form as in bul, which lets secili see that a hand-added path was already found.
    // The path is compared as written.
    p.id = QStringLiteral("app:") + yol;
    p.ad = uzantisiz(yol.section(QLatin1Char('/'), -1));
    p.kaynak = Program::Kaynak::indirme;
    p.yol = yol;
    p.elle = true;
    // Other paths are not opened and get no application id.
    if (yol.endsWith(masaustuUzantisi))
        if (const auto m = masaustuOku(yol)) {
            p.kimlik = uzantisiz(yol.section(QLatin1Char('/'), -1));
            if (!m->ad.isEmpty()) p.ad = m->ad;
        }
    return p;
}

std::vector<Program> secili(const Ayarlar& a, const std::optional<std::vector<Program>>& bulunan,
                            Calistirici& c) {
    // Only a missing list starts a scan; an empty one is taken as the result.
    const std::vector<Program> bulunanlar = bulunan ? *bulunan : bul(c);
    std::vector<Program> sonuc;
    QSet<QString> secilen;
    for (const Program& p : bulunanlar)
        if (!a.programCikar.contains(p.id)) {
            sonuc.push_back(p);
            // Only kept ids are noted. A found entry that the user removed but whose path is also
            // in programEk therefore returns, as a hand-added one.
            secilen.insert(p.id);
        }
    for (const QString& yol : a.programEk) {
        Program p = elle(yol);
        if (!secilen.contains(p.id)) sonuc.push_back(std::move(p));
    }
    sirala(sonuc);
    return sonuc;
}

void sirala(std::vector<Program>& liste) {
    // The C locale collates by code points and ignores the numeric mode; a user without a locale
    // still gets names in the order a file manager shows them.
    QLocale yerel = QLocale::system();
    if (yerel.language() == QLocale::C) yerel = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator k(yerel);
    // Puts "Tool 9" before "Tool 10", which a character-by-character comparison would reverse.
    k.setNumericMode(true);
    k.setCaseSensitivity(Qt::CaseInsensitive);
    // With case ignored, "Foo" and "foo" can compare equal; a stable sort keeps them in their
    // incoming order, so repeated runs give the same list.
    std::stable_sort(liste.begin(), liste.end(),
                     [&k](const Program& a, const Program& b) { return k.compare(a.ad, b.ad) < 0; });
}

QString brewfile(const std::vector<Program>& liste) {
    QStringList satirlar;
    // Two passes put the formulae before the casks while each group keeps the list's order. The
    // source is tested as well, so a Flatpak entry that carries a token writes no line.
    for (const Program& p : liste)
        if (p.kaynak == Program::Kaynak::arac && p.brew)
            satirlar << QStringLiteral("brew \"%1\"").arg(*p.brew);
    for (const Program& p : liste)
        if (p.kaynak == Program::Kaynak::homebrew && p.brew)
            satirlar << QStringLiteral("cask \"%1\"").arg(*p.brew);
    // Without this an empty list would give a lone line feed instead of the empty text.
    if (satirlar.isEmpty()) return {};
    return satirlar.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString metin(const std::vector<Program>& liste) {
    QStringList satirlar;
    for (const Program& p : liste) {
        QString s = p.ad;
        if (p.surum) s += QLatin1Char(' ') + *p.surum;
        s += QStringLiteral("  \u2014  ") + p.kaynakAdi();
        // The Homebrew token takes precedence over the Flatpak id, so a line ends with at most one
        // pair of brackets added here.
        if (p.brew)
            s += QStringLiteral(" (%1)").arg(*p.brew);
        else if (p.kaynak == Program::Kaynak::flatpak && p.kimlik)
            s += QStringLiteral(" (%1)").arg(*p.kimlik);
        satirlar << s;
    }
    // An empty list gives a single line feed here, unlike in brewfile.
    return satirlar.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace Programlar
