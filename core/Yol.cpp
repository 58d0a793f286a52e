/*
 * Builds the state folder's paths and the agent labels, and standardizes paths purely as text. The
 * folder and the identifier come from hesapla(), which reads the environment and the package once;
 * the other names are joined onto them at each call. The image root is separate state with its own
 * lock and can change during a run. denemeyiAyir() has to come before the first use of hesapla(),
 * or its folder goes unnoticed. guvenliYol() relies on yolDuzelt() for its verdict and on
 * duzgunMu() to skip that work for ordinary paths.
 */
#include "core/Yol.h"

#include "platform/Paket.h"
#include "platform/YolKodu.h"

#include <QDir>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Yol {

namespace {

const QString urunKimligi = QStringLiteral("com.dravik.ombrel");

struct Degerler {
    QString durum, kimlik;
};

std::mutex hesapKilidi;
std::shared_ptr<const Degerler> degerler;

std::mutex kokKilidi;
QString tutulanKok;

QString veriKoku() {
    QByteArray xdg = qgetenv("XDG_DATA_HOME");
    // The XDG rules call a relative path here invalid, so it is treated as if the variable were
    // unset.
    if (!xdg.isEmpty() && xdg.startsWith('/')) return YolKodu::metin(xdg);
    return QDir::homePath() + QStringLiteral("/.local/share");
}

const Degerler& hesapla() {
    std::lock_guard l(hesapKilidi);
    if (!degerler) {
        auto d = std::make_shared<Degerler>();
        QByteArray ortam = qgetenv("OMBREL_DURUM");
        // hesapKilidi is held here and is not recursive, so varsayilanDurum() must not call
        // durum() or kimlik().
        d->durum = ortam.isEmpty() ? varsayilanDurum() : YolKodu::metin(ortam);
        d->kimlik = Paket::kimlik().value_or(urunKimligi);
        degerler = d;
    }
    static std::vector<std::shared_ptr<const Degerler>> tutulan; // outlive every reference handed out
    // Differs only after a fresh computation, so a process that never calls testIcinSifirla()
    // keeps a single entry.
    if (tutulan.empty() || tutulan.back() != degerler) tutulan.push_back(degerler);
    return *degerler;
}

} // namespace

QString varsayilanDurum() {
    return veriKoku() + QStringLiteral("/Dravik Ombrel");
}

QString durum() {
    return hesapla().durum;
}
QString ayarlar() {
    return durum() + QStringLiteral("/ayarlar.json");
}
QString gunluk() {
    return durum() + QStringLiteral("/gunluk.log");
}
QString asama() {
    return durum() + QStringLiteral("/asama");
}
QString kilit() {
    return durum() + QStringLiteral("/kilit");
}
QString sorulan() {
    return durum() + QStringLiteral("/sorulan");
}
QString simdi() {
    return durum() + QStringLiteral("/simdi");
}
QString ertelendi() {
    return durum() + QStringLiteral("/ertelendi");
}
QString yenidenSor() {
    return durum() + QStringLiteral("/yeniden-sor");
}
QString yoklama() {
    return durum() + QStringLiteral("/yoklama");
}
QString sonYedek() {
    return durum() + QStringLiteral("/son-yedek.txt");
}
QString sonHatalar() {
    return durum() + QStringLiteral("/son-hatalar.txt");
}
QString okunamayanlar() {
    return durum() + QStringLiteral("/okunamayanlar.txt");
}
QString geriYuklemeler() {
    return durum() + QStringLiteral("/geri-yuklemeler.json");
}
QString yarimGeriYuklemeler() {
    return durum() + QStringLiteral("/geri-yukleme-yarim");
}
QString isKlasoru() {
    return durum() + QStringLiteral("/is");
}
QString onbellek() {
    return durum() + QStringLiteral("/onbellek");
}
QString mnt() {
    return durum() + QStringLiteral("/imaj");
}
QString imajKoku() {
    std::lock_guard l(kokKilidi);
    // mnt() takes hesapKilidi while kokKilidi is held. Code under hesapKilidi must therefore never
    // ask for imajKoku(), or two threads could block each other.
    return tutulanKok.isEmpty() ? mnt() : tutulanKok;
}
void imajKokunuTut(const QString& kok) {
    std::lock_guard l(kokKilidi);
    // yedekler() and devam() follow at their next call, but a path fetched earlier keeps the old
    // root.
    tutulanKok = kok;
}
QString yedekler() {
    return imajKoku() + QStringLiteral("/yedekler");
}
QString devam() {
    return imajKoku() + QStringLiteral("/yedekler") + QStringLiteral("/.devam");
}
QString kimlik() {
    return hesapla().kimlik;
}
QString ajanEtiketi() {
    return kimlik() + QStringLiteral(".arkaplan");
}
QString eskiAjanEtiketi() {
    return kimlik() + QStringLiteral(".ajan");
}
QString girisEtiketi() {
    return kimlik() + QStringLiteral(".giris");
}

void denemeyiAyir(const std::optional<QString>& kimlik) {
    // The product's own identifier, or none, stays on the ordinary state folder.
    if (!kimlik || *kimlik == urunKimligi) return;
    if (qEnvironmentVariableIsSet("OMBREL_DURUM")) return;
    QString klasor = veriKoku() + QStringLiteral("/Dravik Ombrel deneme/") + *kimlik;
    qputenv("OMBREL_DURUM", YolKodu::bayt(klasor));
}

void denemeyiAyir() {
    denemeyiAyir(Paket::kimlik());
}

void testIcinSifirla() {
    std::lock_guard l(hesapKilidi);
    // The image root set by imajKokunuTut() is left as it is.
    degerler.reset();
}

QString yolDuzelt(const QString& yol) {
    // Every listed item of a run passes through here several times: the parts are views into `yol`
    // and the result is made once, so a path costs no allocation per part.
    const bool mutlak = yol.startsWith(QLatin1Char('/'));
    const QStringView tum(yol);
    std::vector<QStringView> parcalar;
    parcalar.reserve(16);
    // The bound includes the size itself, so the empty part after a trailing "/" is visited and
    // skipped like other empty ones. "/a/./b/../c/" leaves the parts a and c.
    for (qsizetype bas = 0; bas <= tum.size();) {
        qsizetype son = tum.indexOf(QLatin1Char('/'), bas);
        if (son < 0) son = tum.size();
        const QStringView p = tum.sliced(bas, son - bas);
        bas = son + 1;
        if (p.isEmpty() || p == QLatin1String(".")) continue;
        if (p == QLatin1String("..")) {
            // "a/../../b" gives "../b": the first ".." removes a, the second has nothing to remove
            // and is kept. In an absolute path it is dropped, as "/" has no parent.
            if (!parcalar.empty() && parcalar.back() != QLatin1String(".."))
                parcalar.pop_back();
            else if (!mutlak)
                parcalar.push_back(p);
            continue;
        }
        parcalar.push_back(p);
    }
    // "a/.." and the empty text end here as ".", "/.." as "/".
    if (parcalar.empty()) return mutlak ? QStringLiteral("/") : QStringLiteral(".");
    QString r;
    r.reserve(yol.size() + 1);
    for (size_t i = 0; i < parcalar.size(); ++i) {
        if (mutlak || i > 0) r += QLatin1Char('/');
        r += parcalar[i];
    }
    return r;
}

namespace {

// Whether yolDuzelt leaves `yol` as it is and it is neither empty nor the root: no empty part (but the
// one before a leading "/"), no "." or ".." part, no "/" at the end.
bool duzgunMu(const QString& yol) {
    const qsizetype n = yol.size();
    if (n == 0 || yol == QLatin1String("/")) return false;
    const QChar* c = yol.constData();
    qsizetype bas = c[0] == QLatin1Char('/') ? 1 : 0;
    for (qsizetype i = bas; i <= n; ++i) {
        // The end of the text closes the last part as a "/" would, so a trailing "/" shows up as
        // an empty part.
        if (i < n && c[i] != QLatin1Char('/')) continue;
        const qsizetype boy = i - bas;
        if (boy == 0) return false;
        // Names that merely begin with a dot, such as ".a" or "...", pass.
        if (c[bas] == QLatin1Char('.') && (boy == 1 || (boy == 2 && c[bas + 1] == QLatin1Char('.'))))
            return false;
        bas = i + 1;
    }
    return true;
}

} // namespace

std::optional<QString> guvenliYol(const QString& taban, const QString& goreli) {
    // Refused outright, since the join below would quietly turn it into a path under the base.
    if (goreli.startsWith(QLatin1Char('/'))) return std::nullopt;
    // The usual case, a standard base and a standard relative path (every listed item of a run): the
    // joined text is the answer, as standardizing both would give it.
    if (duzgunMu(taban) && duzgunMu(goreli)) return taban + QLatin1Char('/') + goreli;
    QString sonuc = yolDuzelt(taban + QLatin1Char('/') + goreli);
    QString temiz = yolDuzelt(taban);
    // An empty goreli, "." or "a/.." names the base itself, which is allowed.
    if (sonuc == temiz) return sonuc;
    // The added "/" keeps a sibling out: base "/a" with "../ab" gives "/ab", which begins with
    // "/a" but lies outside it.
    if (sonuc.startsWith(temiz + QLatin1Char('/'))) return sonuc;
    return std::nullopt;
}

} // namespace Yol
