#include "core/GeriYukle.h"

#include "core/Ceviri.h"
#include "core/Deneme.h"
#include "core/Dosya.h"
#include "core/Gunluk.h"
#include "core/Json.h"
#include "core/KlasorKipleri.h"
#include "core/Komut.h"
#include "core/Kopyalar.h"
#include "core/ParalelKopya.h"
#include "core/Yol.h"
#include "platform/CopKutusu.h"
#include "platform/DosyaSistemi.h"
#include "platform/Klasor.h"
#include "platform/YolKodu.h"

#include <QFile>
#include <QLocale>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace GeriYukle {

namespace {

// An entry named `ad` in an open folder.
struct Yer {
    Klasor ust;
    QString ad;
};

constexpr Ceviri tr{"GeriYukle"};

Sorun sorun(Hata h, const QString& metin = {}) {
    return Sorun{h, metin};
}

bool duruyorMu(const QString& yol) {
    return DosyaSistemi::durum(yol).has_value();
}

QString yeniKimlik() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

double simdiSaniye() {
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// A name's base and extension: the extension begins at the last "." unless there is none or it is
// the name's first character.
std::pair<QString, QString> tabanUzanti(const QString& ad) {
    const int nokta = ad.lastIndexOf(QLatin1Char('.'));
    if (nokta <= 0) return {ad, QString()};
    return {ad.left(nokta), ad.mid(nokta)};
}

// `rel` standardized relative to a copy's root ("" for the root), or none when it leaves the copy.
// A dated name is one component without "." or "/", so this decides both joins of kopyaYolu.
std::optional<QString> copyIciGoreli(const QString& rel) {
    static const QString kok = QStringLiteral("/k");
    auto y = Yol::guvenliYol(kok, rel);
    if (!y) return std::nullopt;
    return y->size() == kok.size() ? QString() : y->mid(kok.size() + 1);
}

// A path split into its folder and its last component ("/" for an item at the root).
std::pair<QString, QString> ayir(const QString& yol) {
    const qsizetype kesme = yol.lastIndexOf(QLatin1Char('/'));
    if (kesme < 0) return {QStringLiteral("."), yol};
    return {kesme == 0 ? QStringLiteral("/") : yol.left(kesme), yol.mid(kesme + 1)};
}

// The open folder above the item at `yol` and the item's name, the path walked as the system walks
// it but one folder at a time, so that its length never matters.
Yer yerAc(const QString& yol) {
    const auto [ust, ad] = ayir(yol);
    return Yer{Klasor::ac(ust), ad};
}

// The copy's source item: its folders walked from the copy's root, where a symbolic link may only
// lead to a folder inside the copy.
std::variant<Yer, Sorun> kaynakBul(const QString& kopya, const QString& rel) {
    if (!kopyaYolu(kopya, rel)) return sorun(Hata::yol);
    const auto goreli = copyIciGoreli(rel);
    if (!goreli || goreli->isEmpty()) return sorun(Hata::yol);
    const Klasor kok = Klasor::ac(Yol::yedekler()).alt(kopya, Klasor::Bag::yasak);
    if (!kok.acik()) return sorun(Hata::yok);
    const auto [ustGoreli, ad] = ayir(*goreli);
    Klasor ust = kok.alt(ustGoreli == QLatin1String(".") ? QString() : ustGoreli, Klasor::Bag::icinde);
    if (!ust.acik()) return sorun(ust.hata() == EXDEV ? Hata::yol : Hata::yok);
    if (!ust.durum(ad)) return sorun(Hata::yok);
    return Yer{std::move(ust), ad};
}

// Where `rel` belongs on this computer: the source folder (standardized) and the path below it.
struct Hedef {
    QString kaynak, ust, ad;
    QString yol() const {
        return kaynak + QLatin1Char('/') + (ust.isEmpty() ? ad : ust + QLatin1Char('/') + ad);
    }
};

std::optional<Hedef> hedefBul(const QString& rel, const Ayarlar& ayarlar) {
    int bas = 0;
    while (bas < rel.size() && rel[bas] == QLatin1Char('/'))
        ++bas;
    const int kesme = rel.indexOf(QLatin1Char('/'), bas);
    if (kesme < 0 || kesme + 1 >= rel.size()) return std::nullopt;
    auto kaynak = ayarlar.kaynakYolu(rel.mid(bas, kesme - bas));
    if (!kaynak) return std::nullopt;
    const QString kok = Yol::yolDuzelt(*kaynak);
    auto yol = Yol::guvenliYol(kok, rel.mid(kesme + 1));
    if (!yol || *yol == kok) return std::nullopt;
    const QString kalan = yol->mid(kok.size() + (kok.endsWith(QLatin1Char('/')) ? 0 : 1));
    const qsizetype son = kalan.lastIndexOf(QLatin1Char('/'));
    return Hedef{kok.endsWith(QLatin1Char('/')) ? kok.chopped(1) : kok, son < 0 ? QString() : kalan.left(son),
                 kalan.mid(son + 1)};
}

// The folder that holds the target, walked from the source folder, where a symbolic link may only
// lead to a folder inside it. Not open (ENOENT) while a folder on the way is missing; EXDEV for a
// link that leads out.
Klasor hedefKlasoru(const Hedef& h, bool olustur) {
    return Klasor::ac(h.kaynak.isEmpty() ? QStringLiteral("/") : h.kaynak, olustur)
        .alt(h.ust, Klasor::Bag::icinde, olustur);
}

// The dated copies of a folder, remembered while the folder stays unchanged: the version panel
// asks for many items in turn, and telling dated names apart costs more than reading one status per
// copy. A folder changed within the last two seconds is listed again each time, so that a change
// within the file system's time granularity is never missed.
QStringList kopyaListesi(const QString& klasor) {
    struct Hafiza {
        QString klasor;
        DosyaDurumu durum;
        qint64 zamanNs = 0;
        QStringList liste;
    };
    static std::mutex kilit;
    static Hafiza hafiza;
    const auto d = DosyaSistemi::durum(klasor);
    if (!d) return {};
    const qint64 zamanNs = d->zamanNs;
    {
        std::lock_guard l(kilit);
        if (hafiza.klasor == klasor && hafiza.durum.dugum == d->dugum && hafiza.durum.aygit == d->aygit &&
            hafiza.zamanNs == zamanNs && zamanNs != 0)
            return hafiza.liste;
    }
    // This computer's copies only: another computer's folder of the same name holds its files.
    QStringList liste = Kopyalar::kendiListesi(klasor);
    const qint64 simdiNs = QDateTime::currentMSecsSinceEpoch() * 1000000;
    if (zamanNs != 0 && simdiNs - zamanNs > 2000000000LL) {
        std::lock_guard l(kilit);
        hafiza = Hafiza{klasor, *d, zamanNs, liste};
    }
    return liste;
}

// The refusal to restore in place from the dated copy `kopya` when another computer made it: its
// folders are that computer's, whatever they are named, and this computer's folder of the same name
// is another folder. None for this computer's copies and for a name that is no copy.
std::optional<Sorun> baskasininsa(const QString& kopya) {
    for (const Kopyalar::Yazan& y : Kopyalar::yazanlar()) {
        if (!y.kopyalar.contains(kopya)) continue;
        if (y.bu) return std::nullopt;
        return sorun(
            Hata::sistem,
            y.ad.isEmpty()
                ? tr("This backup was made by another computer: its folders are not this computer's. "
                     "Save the item elsewhere instead.")
                : tr("This backup was made by another computer (%1): its folders are not this "
                     "computer's. Save the item elsewhere instead.")
                      .arg(y.ad));
    }
    return std::nullopt;
}

std::optional<GeriYukleme> kayitBul(const QString& id) {
    for (const GeriYukleme& g : kayitlar())
        if (g.id == id) return g;
    return std::nullopt;
}

// The files of the operation `id` under way: its entry and the lock that its process holds.
QString surenDosyasi(const QString& id) {
    return Yol::yarimGeriYuklemeler() + QLatin1Char('/') + id + QStringLiteral(".json");
}
QString surenKilidi(const QString& id) {
    return Yol::yarimGeriYuklemeler() + QLatin1Char('/') + id + QStringLiteral(".kilit");
}

// The hidden temporary name beside `ad` for the operation `id`, within the system's 255 bytes.
QString geciciAd(const QString& ad, const QString& id) {
    return YolKodu::sigdir(QLatin1Char('.') + ad, QStringLiteral(".ombrel-") + id.left(8).toLower());
}

// Appends the record (unless one with its id is there already, from an earlier attempt) and logs the
// restore; a failed write is logged as an ERROR and the restore stands.
void kayitEkle(const GeriYukleme& kayit, const QString& ek = {}) {
    QList<GeriYukleme> liste = kayitlar();
    const bool var =
        std::any_of(liste.begin(), liste.end(), [&](const GeriYukleme& g) { return g.id == kayit.id; });
    QString satir = tr("Restored %1 from %2").arg(kayit.rel, kayit.kopya);
    if (kayit.damgali) satir += QStringLiteral(" → ") + ayir(*kayit.damgali).second;
    Gunluk::yaz(satir + ek);
    if (var) return;
    liste << kayit;
    if (auto yazmaHatasi = kaydet(liste))
        Gunluk::yaz(QStringLiteral("ERROR: restore record of %1 could not be written: %2")
                        .arg(kayit.rel, *yazmaHatasi));
}

// Renames the whole copy `gecici` of `ust` to `ad`, what stands at `ad` first to its kept name
// `damgali` (when set). Each rename is skipped when it is done already, so an operation cut off
// between them is finished the same way. Gives the first failure, after the kept item was put back.
// With `yapilan` (the copy as this process made it), another item found under the copy's hidden name
// is refused before anything moves: in a folder that others can write, it may have been swapped.
std::optional<Sorun> yerlestir(const Klasor& ust, const QString& gecici, const QString& ad,
                               const std::optional<QString>& damgali,
                               const std::optional<DosyaDurumu>& yapilan = std::nullopt) {
    if (yapilan)
        if (const auto g = ust.durum(gecici); g && (g->dugum != yapilan->dugum || g->aygit != yapilan->aygit))
            return sorun(
                Hata::sistem,
                QStringLiteral("%1: another item was put in the place of the copy while it was made; "
                               "nothing was put in place")
                    .arg(ust.yolu(ad)));
    if (damgali && ust.durum(ad) && !ust.durum(*damgali))
        if (auto hata = ust.tasi(ad, ust, *damgali)) return sorun(Hata::rafta, *hata);
    if (!ust.durum(gecici)) return std::nullopt;
    if (auto hata = ust.tasi(gecici, ust, ad)) {
        if (damgali && !ust.durum(ad)) (void)ust.tasi(*damgali, ust, ad);
        return sorun(Hata::sistem, QStringLiteral("%1: %2").arg(ust.yolu(ad), *hata));
    }
    return std::nullopt;
}

// Finishes or undoes one operation whose process is gone, and logs what was done.
void yarimKaliniBitir(const YarimGeriYukleme& y) {
    const auto [ustYol, ad] = ayir(y.kayit.hedef);
    const Klasor ust = Klasor::ac(ustYol);
    const QString gecici = ayir(y.gecici).second;
    if (y.asama != YarimGeriYukleme::yerlesiyor) {
        const auto hata = ust.acik() ? ust.sil(gecici) : std::nullopt;
        const QString neden =
            y.asama == YarimGeriYukleme::kaydediliyor
                ? tr("Saving %1 from %2 into %3 was interrupted").arg(y.kayit.rel, y.kayit.kopya, ustYol)
                : tr("Restoring %1 from %2 was interrupted before anything was replaced")
                      .arg(y.kayit.rel, y.kayit.kopya);
        Gunluk::yaz(hata ? QStringLiteral("ERROR: %1; its partial copy %2 could not be removed: %3")
                               .arg(neden, y.gecici, *hata)
                         : tr("%1; its partial copy was removed.").arg(neden));
        return;
    }
    GeriYukleme kayit = y.kayit;
    const std::optional<QString> damgaliAdi =
        kayit.damgali ? std::optional<QString>(ayir(*kayit.damgali).second) : std::nullopt;
    if (auto hata = ust.acik() ? yerlestir(ust, gecici, ad, damgaliAdi) : sorun(Hata::sistem, ustYol)) {
        // Something else took the name meanwhile: the user's items stay, the copy goes.
        (void)ust.sil(gecici);
        Gunluk::yaz(QStringLiteral("ERROR: the interrupted restore of %1 could not be finished: %2")
                        .arg(kayit.rel, hata->mesaj()));
        return;
    }
    if (damgaliAdi && !ust.durum(*damgaliAdi)) kayit.damgali.reset();
    kayitEkle(kayit, tr(" (finished after an interruption)"));
}

} // namespace

QString Sorun::mesaj() const {
    switch (hata) {
    case Hata::rafta:
        return tr("Could not move the current item aside: %1").arg(metin);
    case Hata::kopyalama:
        return tr("Copy failed: %1").arg(metin);
    case Hata::yol:
        return tr("This item cannot be restored (invalid path).");
    case Hata::yok:
        return tr("This version is not in the backup.");
    case Hata::sistem:
        return metin;
    }
    return metin;
}

std::optional<QString> kopyaYolu(const QString& kopya, const QString& rel) {
    if (!Kopyalar::tarih(kopya)) return std::nullopt;
    auto klasor = Yol::guvenliYol(Yol::yedekler(), kopya);
    if (!klasor) return std::nullopt;
    return Yol::guvenliYol(*klasor, rel);
}

std::optional<QString> macYolu(const QString& rel, const Ayarlar& ayarlar) {
    const auto h = hedefBul(rel, ayarlar);
    if (!h) return std::nullopt;
    // Folders still missing count as inside: the restore creates them.
    if (hedefKlasoru(*h, false).hata() == EXDEV) return std::nullopt;
    return h->yol();
}

QList<Surum> surumler(const QString& rel) {
    QList<Surum> sonuc;
    const QString yedekler = Yol::yedekler();
    const QStringList kopyalar = kopyaListesi(yedekler);
    if (kopyalar.isEmpty()) return sonuc;
    const auto goreli = copyIciGoreli(rel);
    if (!goreli) return sonuc;
    const DosyaSistemi::Taban taban(yedekler);
    const QString onek = yedekler + QLatin1Char('/');
    const QString sonek = goreli->isEmpty() ? QString() : QLatin1Char('/') + *goreli;
    // While `yeni` is set the next item found starts a version; otherwise `dugum` (on `aygit`) is
    // the inode of the last file version, at `konum`.
    bool yeni = true;
    quint64 dugum = 0, aygit = 0;
    qsizetype konum = -1;
    for (const QString& kopya : kopyalar) {
        const QString yol = onek + kopya + sonek;
        auto d = DosyaSistemi::durum(yol);
        const bool ayni = d && !d->klasor && !yeni && d->dugum == dugum && d->aygit == aygit;
        // An item that starts a version is read again below the copies without following any
        // symbolic link: one reached through a linked folder lies outside the copy and counts as
        // missing. An item that continues a version is the very file already read that way.
        if (d && !ayni) d = taban.durum(yol.mid(onek.size()));
        if (!d) {
            yeni = true;
            continue;
        }
        if (ayni) {
            sonuc[konum].sonKopya = kopya;
            continue;
        }
        sonuc.append(Surum{kopya, kopya, d->boy, static_cast<double>(d->zaman), d->klasor});
        if (d->klasor) {
            yeni = true;
        } else {
            yeni = false;
            dugum = d->dugum;
            aygit = d->aygit;
            konum = sonuc.size() - 1;
        }
    }
    std::reverse(sonuc.begin(), sonuc.end());
    return sonuc;
}

QList<GeriYukleme> kayitlar() {
    auto v = jsonDegerOku(Yol::geriYuklemeler());
    if (!v) return {};
    return GeriYukleme::listeCoz(*v).value_or(QList<GeriYukleme>());
}

std::optional<QString> kaydet(const QList<GeriYukleme>& liste) {
    const QString yol = Yol::geriYuklemeler();
    if (QFile::exists(yol)) {
        auto v = jsonDegerOku(yol);
        if (!v || !GeriYukleme::listeCoz(*v)) {
            const QString taban = yol + QStringLiteral(".bozuk-") +
                                  QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
            QString yedek = taban;
            std::optional<QString> hata;
            for (int n = 2; (hata = DosyaSistemi::tasi(yol, yedek)) && duruyorMu(yedek); ++n)
                yedek = taban + QStringLiteral("-%1").arg(n);
            if (hata)
                return QStringLiteral(
                           "The restore records could not be read and could not be kept aside as %1: %2")
                    .arg(yedek, *hata);
            Gunluk::yaz(QStringLiteral("WARNING: restore records could not be read; kept as %1").arg(yedek));
        }
    }
    return jsonDegerYaz(GeriYukleme::listeJson(liste), yol);
}

std::optional<QString> degistir(const QString& id, const QString& durum) {
    QList<GeriYukleme> liste = kayitlar();
    for (GeriYukleme& g : liste) {
        if (g.id != id) continue;
        g.durum = durum;
        return kaydet(liste);
    }
    return std::nullopt;
}

std::variant<GeriYukleme, Sorun> yerineKoy(const QString& kopya, const QString& rel,
                                           const std::optional<QString>& kaynakYol, const Ayarlar& ayarlar) {
    const auto h = hedefBul(rel, ayarlar);
    if (!h) return sorun(Hata::yol);
    Klasor ust = hedefKlasoru(*h, false);
    if (ust.hata() == EXDEV) return sorun(Hata::yol);
    Yer kaynak;
    if (kaynakYol) {
        kaynak = yerAc(*kaynakYol);
    } else {
        if (auto red = baskasininsa(kopya)) return *red;
        auto k = kaynakBul(kopya, rel);
        if (auto* s = std::get_if<Sorun>(&k)) return *s;
        kaynak = std::move(std::get<Yer>(k));
    }
    const auto kaynakDurumu = kaynak.ust.durum(kaynak.ad);
    if (!kaynakDurumu) return sorun(Hata::yok);
    if (!ust.acik()) {
        ust = hedefKlasoru(*h, true);
        if (!ust.acik())
            return sorun(Hata::sistem, QStringLiteral("Could not create the folder %1").arg(ust.yol()));
    }

    YarimGeriYukleme yarim;
    yarim.kayit.id = yeniKimlik();
    yarim.kayit.zaman = simdiSaniye();
    yarim.kayit.rel = rel;
    yarim.kayit.kopya = kopya;
    yarim.kayit.hedef = h->yol();
    Suren is;
    if (auto hata = geciciyeKopyala(is, yarim, kaynak.ust, kaynak.ad, ust, h->ad)) return *hata;
    const QString gecici = ayir(is.yarim.gecici).second;
    auto vazgec = [&](const Sorun& hata) {
        (void)ust.sil(gecici);
        surenBitir(is);
        return hata;
    };

    // The kept name lies beside the item, so both renames stay inside one open folder.
    std::optional<QString> damgali;
    if (const auto simdiki = ust.durum(h->ad)) {
        if (kaynakDurumu->klasor && simdiki->klasor)
            if (auto hata = sonradanEklenenler(ust.alt(h->ad, Klasor::Bag::yasak),
                                               ust.alt(gecici, Klasor::Bag::yasak)))
                return vazgec(*hata);
        damgali = damgaliAd(ust, h->ad, simdiki->klasor);
        is.yarim.kayit.damgali = ust.yolu(*damgali);
    }
    // Once the carried-over entries are in: a folder may get a mode that shuts its owner out.
    if (!kaynakYol)
        if (auto hata = KlasorKipleri::uygula(ust, gecici, kopya, rel))
            return vazgec(sorun(Hata::sistem, *hata));
    is.yarim.asama = YarimGeriYukleme::yerlesiyor;
    if (auto hata = surenYaz(is)) return vazgec(sorun(Hata::sistem, *hata));
    if (auto hata = yerlestir(ust, gecici, h->ad, damgali, is.yapilan)) return vazgec(*hata);

    GeriYukleme kayit = is.yarim.kayit;
    kayit.durum = GeriYukleme::duruyor;
    kayitEkle(kayit);
    surenBitir(is);
    return kayit;
}

std::variant<QString, Sorun> farkliKaydet(const QString& kopya, const QString& rel, const QString& klasor) {
    auto k = kaynakBul(kopya, rel);
    if (auto* s = std::get_if<Sorun>(&k)) return *s;
    const Yer& kaynak = std::get<Yer>(k);
    // The standardized last component: "Docs/x/.." names "Docs", and "", "." or ".." names nothing.
    const QString ad = kaynak.ad;
    if (ad.isEmpty() || ad == QLatin1String(".") || ad == QLatin1String("..")) return sorun(Hata::yol);
    const QString taban = Yol::yolDuzelt(klasor);
    const Klasor hedefKlasor = Klasor::ac(taban);
    if (!hedefKlasor.acik())
        return sorun(Hata::kopyalama, QStringLiteral("%1: %2").arg(
                                          taban, QString::fromLocal8Bit(std::strerror(hedefKlasor.hata()))));
    QString secilen = ad;
    if (hedefKlasor.durum(secilen)) {
        const auto [govde, uzanti] = tabanUzanti(ad);
        const QString etiket = QString(kopya).replace(QLatin1Char('_'), QLatin1Char(' '));
        secilen = YolKodu::sigdir(govde, QStringLiteral(" (") + etiket + QLatin1Char(')') + uzanti);
        for (int n = 2; hedefKlasor.durum(secilen); ++n)
            secilen = YolKodu::sigdir(govde,
                                      QStringLiteral(" (") + etiket + QStringLiteral(" %1)").arg(n) + uzanti);
    }
    return yeniAdaKopyala(kaynak.ust, kaynak.ad, hedefKlasor, secilen, rel, kopya);
}

std::optional<Sorun> geriAl(const QString& id) {
    const auto kayit = kayitBul(id);
    if (!kayit || kayit->durum != GeriYukleme::duruyor) return sorun(Hata::yol);
    const Yer hedef = yerAc(kayit->hedef);
    const std::optional<Yer> damgali =
        kayit->damgali ? std::optional<Yer>(yerAc(*kayit->damgali)) : std::nullopt;
    if (damgali && !damgali->ust.durum(damgali->ad)) return sorun(Hata::yok);
    if (hedef.ust.durum(hedef.ad))
        if (auto hata = copeTasi(hedef.ust, hedef.ad)) return sorun(Hata::sistem, *hata);
    if (damgali)
        if (auto hata = damgali->ust.tasi(damgali->ad, hedef.ust, hedef.ad))
            return sorun(Hata::sistem, QStringLiteral("%1: %2").arg(*kayit->damgali, *hata));
    if (auto hata = degistir(id, GeriYukleme::geriAlindi)) return sorun(Hata::sistem, *hata);
    Gunluk::yaz(tr("Undid restore of %1").arg(kayit->rel));
    return std::nullopt;
}

std::optional<Sorun> copeAt(const QString& id) {
    const auto kayit = kayitBul(id);
    if (!kayit || kayit->durum != GeriYukleme::duruyor || !kayit->damgali) return sorun(Hata::yol);
    const Yer damgali = yerAc(*kayit->damgali);
    if (damgali.ust.durum(damgali.ad))
        if (auto hata = copeTasi(damgali.ust, damgali.ad)) return sorun(Hata::sistem, *hata);
    if (auto hata = degistir(id, GeriYukleme::copeAtildi)) return sorun(Hata::sistem, *hata);
    Gunluk::yaz(tr("Moved to Trash: %1").arg(damgali.ad));
    return std::nullopt;
}

void yarimKalanlariBitir() {
    const Klasor klasor = Klasor::ac(Yol::yarimGeriYuklemeler());
    const auto adlar = klasor.adlar();
    if (!adlar) return;
    for (const QString& dosya : *adlar) {
        if (!dosya.endsWith(QLatin1String(".json"))) continue;
        const QString id = dosya.chopped(5);
        SahipKilidi kilit(surenKilidi(id), true);
        // A live process holds its own operation's lock; and another start may have finished it.
        if (!kilit.tutuluyor()) continue;
        if (!klasor.durum(dosya)) {
            (void)klasor.sil(id + QStringLiteral(".kilit"));
            continue;
        }
        if (const auto y = jsonOku<YarimGeriYukleme>(surenDosyasi(id)))
            yarimKaliniBitir(*y);
        else
            Gunluk::yaz(
                QStringLiteral("WARNING: an interrupted restore's entry %1 could not be read; it was removed")
                    .arg(surenDosyasi(id)));
        (void)klasor.sil(dosya);
        (void)klasor.sil(id + QStringLiteral(".kilit"));
    }
}

std::optional<Sorun> geciciyeKopyala(Suren& is, YarimGeriYukleme yarim, const Klasor& kaynakUst,
                                     const QString& kaynak, const Klasor& ust, const QString& ad) {
    const QString gecici = geciciAd(ad, yarim.kayit.id);
    yarim.gecici = ust.yolu(gecici);
    if (!Dosya::ozelKlasor(Yol::yarimGeriYuklemeler()))
        return sorun(Hata::sistem,
                     QStringLiteral("Could not create the folder %1").arg(Yol::yarimGeriYuklemeler()));
    is.kilit = SahipKilidi(surenKilidi(yarim.kayit.id), true);
    if (!is.kilit.tutuluyor())
        return sorun(Hata::sistem, QStringLiteral("Could not create %1").arg(surenKilidi(yarim.kayit.id)));
    is.yarim = std::move(yarim);
    if (auto hata = surenYaz(is)) {
        surenBitir(is);
        return sorun(Hata::sistem, *hata);
    }
    DosyaDurumu yapilan;
    if (auto hata = ditto(kaynakUst, kaynak, ust, gecici, &yapilan)) {
        (void)ust.sil(gecici);
        surenBitir(is);
        // The copier names what it was writing below the hidden name; the person knows the item by
        // its own name.
        hata->metin.replace(ust.yolu(gecici), ust.yolu(ad));
        return hata;
    }
    is.yapilan = yapilan;
    return std::nullopt;
}

std::variant<QString, Sorun> yeniAdaKopyala(const Klasor& kaynakUst, const QString& kaynak,
                                            const Klasor& klasor, const QString& ad, const QString& rel,
                                            const QString& kopya) {
    YarimGeriYukleme yarim;
    yarim.kayit.id = yeniKimlik();
    yarim.kayit.zaman = simdiSaniye();
    yarim.kayit.rel = rel;
    yarim.kayit.kopya = kopya;
    yarim.kayit.hedef = klasor.yolu(ad);
    yarim.asama = YarimGeriYukleme::kaydediliyor;
    Suren is;
    if (auto hata = geciciyeKopyala(is, yarim, kaynakUst, kaynak, klasor, ad)) return *hata;
    const QString gecici = ayir(is.yarim.gecici).second;
    std::optional<Sorun> hata;
    if (auto kip = KlasorKipleri::uygula(klasor, gecici, kopya, rel)) hata = sorun(Hata::sistem, *kip);
    if (!hata) hata = yerlestir(klasor, gecici, ad, std::nullopt, is.yapilan);
    if (hata) (void)klasor.sil(gecici);
    surenBitir(is);
    if (hata) return *hata;
    return klasor.yolu(ad);
}

std::optional<QString> surenYaz(const Suren& is) {
    return jsonYaz(is.yarim, surenDosyasi(is.yarim.kayit.id));
}

void surenBitir(Suren& is) {
    if (!is.kilit.tutuluyor()) return;
    QFile::remove(surenDosyasi(is.yarim.kayit.id));
    QFile::remove(surenKilidi(is.yarim.kayit.id));
    is.kilit.birak();
}

QString damgaliAd(const Klasor& klasor, const QString& ad, bool klasorMu, const QDateTime& zaman) {
    const auto [govde, uzanti] = klasorMu ? std::pair<QString, QString>{ad, QString()} : tabanUzanti(ad);
    const QString kelime = tr("replaced");
    const QLocale posix(QStringLiteral("en_US_POSIX"));
    const QDateTime yerel = zaman.toLocalTime();
    auto bicimli = [&](const QString& an) {
        return YolKodu::sigdir(govde, QStringLiteral(" (") + kelime + QLatin1Char(' ') + an +
                                          QLatin1Char(')') + uzanti);
    };
    const QString dakika = posix.toString(yerel, QStringLiteral("yyyy-MM-dd HH.mm"));
    const QString saniye = posix.toString(yerel, QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    for (const QString& an : {dakika, saniye})
        if (!klasor.durum(bicimli(an))) return bicimli(an);
    for (int n = 2;; ++n) {
        const QString aday = bicimli(saniye + QStringLiteral(" %1").arg(n));
        // A dangling symbolic link counts as standing here too: the rename never replaces it.
        if (!klasor.durum(aday)) return aday;
    }
}

QString damgaliAd(const QString& yol, bool klasor, const QDateTime& zaman) {
    const auto [ust, ad] = ayir(yol);
    return ust + QLatin1Char('/') + damgaliAd(Klasor::ac(ust), ad, klasor, zaman);
}

std::optional<Sorun> ditto(const QString& kaynak, const QString& hedef) {
    const Sonuc s = komut(QStringLiteral("/usr/bin/cp"),
                          {QStringLiteral("-a"), QStringLiteral("-T"), QStringLiteral("--"), kaynak, hedef});
    if (s.kod != 0) return sorun(Hata::kopyalama, s.cikti.trimmed());
    return std::nullopt;
}

std::optional<Sorun> ditto(const Klasor& kaynakUst, const QString& kaynak, const Klasor& hedefUst,
                           const QString& hedef, DosyaDurumu* yapilan) {
    for (const Klasor* k : {&kaynakUst, &hedefUst})
        if (!k->acik())
            return sorun(Hata::sistem, QStringLiteral("Could not open the folder %1: %2")
                                           .arg(k->yol(), QString::fromLocal8Bit(std::strerror(k->hata()))));
    if (auto hata =
            ParalelKopya::kopyala(kaynakUst, kaynak, hedefUst, hedef, ParalelKopya::varsayilanIsci, yapilan))
        return sorun(Hata::kopyalama, *hata);
    return std::nullopt;
}

std::optional<Sorun> sonradanEklenenler(const Klasor& saklanan, const Klasor& geriYuklenen) {
    const auto adlar = saklanan.adlar();
    if (!adlar)
        return sorun(Hata::sistem, QStringLiteral("Could not list the folder %1").arg(saklanan.yol()));
    for (const QString& ad : *adlar) {
        if (const auto yeni = geriYuklenen.durum(ad)) {
            const auto eski = saklanan.durum(ad);
            if (eski && eski->klasor && yeni->klasor)
                if (auto hata = sonradanEklenenler(saklanan.alt(ad, Klasor::Bag::yasak),
                                                   geriYuklenen.alt(ad, Klasor::Bag::yasak)))
                    return hata;
            continue;
        }
        if (auto hata = ditto(saklanan, ad, geriYuklenen, ad)) return hata;
    }
    return std::nullopt;
}

std::optional<QString> copeTasi(const QString& yol) {
    const Yer y = yerAc(yol);
    return copeTasi(y.ust, y.ad);
}

std::optional<QString> copeTasi(const Klasor& ust, const QString& ad) {
    const auto klasor = Deneme::ayar(QStringLiteral("OMBREL_COP"));
    if (!klasor || klasor->isEmpty()) return CopKutusu::tasi(ust, ad);
    const Klasor cop = Klasor::ac(*klasor, true);
    if (!cop.acik()) return QStringLiteral("Could not create the folder %1").arg(*klasor);
    const auto [govde, uzanti] = tabanUzanti(ad);
    const QString hedef = YolKodu::sigdir(yeniKimlik().left(8) + QLatin1Char('-') + govde, uzanti);
    if (auto hata = ust.tasi(ad, cop, hedef)) return QStringLiteral("%1: %2").arg(ust.yolu(ad), *hata);
    return std::nullopt;
}

bool isSymlink(const QString& yol) {
    const auto d = DosyaSistemi::durum(yol);
    return d && d->bag;
}

bool isDirectory(const QString& yol) {
    const auto d = DosyaSistemi::durum(yol);
    return d && !d->bag && d->klasor;
}

} // namespace GeriYukle
