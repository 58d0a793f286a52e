#include "server/SunucuYedek.h"

#include "core/Bayt.h"
#include "core/Bildirim.h"
#include "core/Ceviri.h"
#include "core/Deneme.h"
#include "core/Dosya.h"
#include "core/Gunluk.h"
#include "core/Json.h"
#include "core/Kilit.h"
#include "core/Makine.h"
#include "core/Komut.h"
#include "core/Yol.h"
#include "platform/UykuEngeli.h"
#include "server/Iz.h"
#include "server/Ssh.h"
#include "server/Sunucu.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace SunucuYedek {

namespace {

constexpr Ceviri tr{"SunucuYedek"};

constexpr double hafta = 604800;

// The last `n` characters at most, starting with a whole word: a cut inside a word drops that
// word's end, so a warning never begins with a fragment.
QString son(const QString& metin, int n) {
    if (metin.size() <= n) return metin;
    QString kuyruk = metin.right(n);
    if (!metin.at(metin.size() - n - 1).isSpace())
        for (qsizetype i = 0; i < kuyruk.size(); ++i)
            if (kuyruk.at(i).isSpace()) {
                kuyruk = kuyruk.mid(i + 1);
                break;
            }
    return kuyruk;
}

QDateTime simdiAn(const Gerekler& g) {
    return g.saat ? g.saat() : QDateTime::currentDateTime();
}
double saniye(const QDateTime& an) {
    return double(an.toMSecsSinceEpoch()) / 1000.0;
}

bool durdu(const Gerekler& g) {
    return g.dur && g.dur();
}

void bildirim(const Gerekler& g, const QString& mesaj) {
    if (g.bildir)
        g.bildir(mesaj);
    else
        bildir(mesaj);
}

std::optional<QDateTime> tarih(const std::optional<double>& sn) {
    if (!sn) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(*sn * 1000));
}

Sonuc restic(const Gerekler& g, const SunucuAyari& ayar, const QStringList& arg,
             const Restic::SatirIslemi& satir = {}, const Restic::DurTesti& dur = {}) {
    if (g.restic) return g.restic(ayar, arg, satir, dur);
    return Restic::calistir(ayar, arg, satir, dur);
}

// One result of a run: its kind, title, text and whether a completed backup preceded it.
struct Sonucu {
    SonucTuru tur;
    QString baslik, aciklama;
    bool tamamlandi = false;
};

Sonucu basarisiz(const QString& aciklama) {
    return {SonucTuru::sorun, tr("Server backup not done"), aciklama};
}

// The run's counters and remarks, filled by the stages and read by the result evaluation.
struct Sayaclar {
    double eklenen = 0;
    double islenen = 0;
    qint64 dosya = 0;
    bool okunamayan = false;
    int ozetler = 0; // restic's summaries read: each one is a saved snapshot
    std::optional<QString> onceUyari;
    // What the maintenance could not do (thinning, the weekly check), for the result's text.
    QStringList bakimNotlari;
    // What the result's text tells besides, without making the result one with remarks.
    QStringList bilgiler;
};

enum class Bitis { tamamlandi, durdu, hata };

// Reads restic's JSON lines of one backup stage into its progress record and the counters.
struct IlerlemeOkuyucu {
    SunucuIlerleme& kayit;
    Sayaclar& sayac;
    bool tam;
    std::function<QDateTime()> saat;

    void operator()(const QString& satir) const {
        const QJsonDocument d = QJsonDocument::fromJson(satir.toUtf8());
        if (!d.isObject()) return;
        const QJsonObject o = d.object();
        const QJsonValue tur = o.value(QStringLiteral("message_type"));
        if (!tur.isString()) return;
        auto sayi = [&](const char* ad, double& hedef) {
            const QJsonValue v = o.value(QLatin1String(ad));
            if (v.isDouble()) hedef = v.toDouble();
        };
        if (tur.toString() == QLatin1String("status")) {
            sayi("percent_done", kayit.yuzde);
            sayi("bytes_done", kayit.bayt);
            sayi("total_bytes", kayit.toplam);
            const QJsonValue kalan = o.value(QStringLiteral("seconds_remaining"));
            kayit.kalanSn = kalan.isDouble() ? std::optional<double>(kalan.toDouble()) : std::nullopt;
            // At most every other second of clock time, however often restic reports.
            const qint64 an = (saat ? saat() : QDateTime::currentDateTime()).toSecsSinceEpoch();
            if (an % 2 == 0) ilerleme(kayit);
        } else if (tur.toString() == QLatin1String("summary")) {
            ++sayac.ozetler;
            sayac.eklenen += o.value(QStringLiteral("data_added")).toDouble(0);
            if (tam) {
                sayac.islenen = o.value(QStringLiteral("total_bytes_processed")).toDouble(0);
                sayac.dosya = qint64(o.value(QStringLiteral("total_files_processed")).toDouble(0));
            }
        }
    }
};

SunucuIlerleme yeniAsama(SunucuAsamasi asama, const Gerekler& g) {
    SunucuIlerleme k;
    k.asama = asama;
    k.baslangic = saniye(simdiAn(g));
    return k;
}

void asamaYaz(SunucuAsamasi asama, const Gerekler& g) {
    ilerleme(yeniAsama(asama, g));
}

// Runs restic; when it is refused as locked, removes the repository locks whose owners are gone
// (restic's unlock never removes a live one) and tries once more. A run cut off by a lost connection
// or killed outright leaves its lock behind, and forget, prune and check (exclusive) as well as a
// backup after an exclusive one would be refused by it until the weekly maintenance.
Sonuc kilitAcarak(const Gerekler& g, const SunucuAyari& ayar, const QStringList& arg,
                  const Restic::SatirIslemi& satir = {}, const Restic::DurTesti& dur = {}) {
    Sonuc s = restic(g, ayar, arg, satir, dur);
    if (s.kod != 11 || durdu(g)) return s;
    restic(g, ayar, {QStringLiteral("unlock")});
    return restic(g, ayar, arg, satir, dur);
}

// How full the server is, through the run's condition or the query over SSH; a known answer is
// kept in the status record.
std::optional<Doluluk> dolulukSor(const Gerekler& g, const SunucuAyari& ayar, SunucuDurum& durum) {
    std::optional<Doluluk> d;
    if (g.kosullar.doluluk) {
        g.kosullar.doluluk(ayar, durum);
        if (durum.sunucuBos && durum.sunucuToplam) d = Doluluk{*durum.sunucuBos, *durum.sunucuToplam};
    } else if ((d = SunucuYedek::doluluk(ayar, durum.depoBoyutu, sistemCalistiricisi()))) {
        durum.sunucuBos = d->bos;
        durum.sunucuToplam = d->toplam;
    }
    return d;
}

// The user's sentence for a failed restic run of this run; a generic SFTP failure asks how full the
// server is.
QString anlami(const Gerekler& g, const SunucuAyari& ayar, SunucuDurum& durum, const Sonuc& s) {
    return Sunucu::anlam(ayar, s, [&] { return dolulukSor(g, ayar, durum); });
}

// How many snapshots Ombrel wrote under this host name before snapshots carried a computer's tag.
// Whose they are cannot be told (another computer of the same host name and folders wrote the same),
// so none of them is ever thinned. None when restic could not list them.
std::optional<qint64> etiketsizler(const Gerekler& g, const SunucuAyari& ayar) {
    QStringList satirlar;
    const Sonuc s = restic(
        g, ayar,
        {QStringLiteral("snapshots"), QStringLiteral("--no-lock"), QStringLiteral("--host"), ayar.hostAdi(),
         QStringLiteral("--tag"), QStringLiteral("yazan:ombrel"), QStringLiteral("--json")},
        [&satirlar](const QString& satir) { satirlar << satir; }, [&g] { return durdu(g); });
    if (s.kod != 0) return std::nullopt;
    const QJsonDocument d = QJsonDocument::fromJson(satirlar.join(QLatin1Char('\n')).toUtf8());
    const auto liste = d.isArray() ? Snapshot::listeFromJson(d.array()) : std::nullopt;
    if (!liste) return std::nullopt;
    qint64 n = 0;
    for (const Snapshot& sn : *liste) {
        const QStringList etiketler = sn.tags.value_or(QStringList());
        if (std::none_of(etiketler.begin(), etiketler.end(),
                         [](const QString& t) { return t.startsWith(QLatin1String("makine:")); }))
            ++n;
    }
    return n;
}

// The upload limit of the hour that is running when it is asked.
qint64 sinirSimdi(const Gerekler& g, const SunucuAyari& ayar) {
    const QDateTime an = simdiAn(g);
    return g.kosullar.sinir ? g.kosullar.sinir(ayar, an) : SunucuYedek::sinir(ayar, an);
}

// The snapshots of the run: the priority folders first, then every source folder. The stage's word is
// also the snapshot's tag.
Bitis anlikGoruntuler(const Ayarlar& ayarlar, SunucuDurum& durum, const Gerekler& g, Sayaclar& sayac,
                      QString& hataMetni, const QStringList& ortak, const QStringList& kaynaklar) {
    const SunucuAyari& ayar = ayarlar.sunucu;
    const CalismaSeti calisma =
        g.kosullar.calismaSeti ? g.kosullar.calismaSeti(ayarlar) : SunucuYedek::calismaSeti(ayarlar, {});
    // A priority folder that is gone would make restic fail the whole stage; it is left out.
    QStringList calismaYollari;
    for (const QString& y : calisma.yollar)
        if (QFileInfo::exists(y)) calismaYollari << y;
    QStringList calismaEk;
    for (const QString& h : calisma.haric)
        calismaEk << QStringLiteral("--exclude") << h;

    struct Asama {
        SunucuAsamasi asama;
        QStringList yollar, ek;
    };
    const Asama liste[] = {{SunucuAsamasi::calisma, calismaYollari, calismaEk},
                           {SunucuAsamasi::tam, kaynaklar, {}}};
    for (const Asama& a : liste) {
        if (a.yollar.isEmpty()) continue;
        if (durdu(g)) return Bitis::durdu;
        const QString etiket = SunucuIlerleme::metin(a.asama);
        SunucuIlerleme kayit = yeniAsama(a.asama, g);
        ilerleme(kayit);
        QStringList arg{QStringLiteral("backup"), QStringLiteral("--tag"), etiket};
        arg << ortak << a.ek << QStringLiteral("--") << a.yollar;
        const IlerlemeOkuyucu okuyucu{kayit, sayac, a.asama == SunucuAsamasi::tam, g.saat};
        const int ozetlerOnce = sayac.ozetler;
        qCDebug(izServer) << "server run: backup stage" << etiket << "starts";
        const Sonuc s = kilitAcarak(g, ayar, arg, okuyucu, [&g] { return durdu(g); });
        qCDebug(izServer) << "server run: backup stage" << etiket << "ended with restic's exit status"
                          << s.kod << (durdu(g) ? "(stopped)" : "");
        // A stop that came after the whole backup's snapshot was saved leaves that snapshot on the
        // server: the backup is done.
        const bool kaydedildi = sayac.ozetler > ozetlerOnce;
        if (durdu(g) && !(kaydedildi && a.asama == SunucuAsamasi::tam)) return Bitis::durdu;
        if (s.kod == 3) {
            Gunluk::yaz(QStringLiteral("Server: some files could not be read (") + etiket + QLatin1Char(')'));
            sayac.okunamayan = true;
        } else if (s.kod != 0 && !(kaydedildi && durdu(g))) {
            hataMetni = anlami(g, ayar, durum, s);
            return Bitis::hata;
        }
        Gunluk::yaz(QStringLiteral("Server: snapshot ") + etiket + QStringLiteral(" done"));
    }
    return Bitis::tamamlandi;
}

// Thins this computer's snapshots of each stage by the keeping rule; a failure becomes a note of the
// result.
void eskileriUnut(const Ayarlar& ayarlar, SunucuDurum& durum, const Gerekler& g, Sayaclar& sayac) {
    const SunucuAyari& ayar = ayarlar.sunucu;
    const QStringList tut = tutmaArgumanlari(ayar);
    if (tut.isEmpty()) return;
    const QString makine = makineEtiketi();
    // Said once for as many as there are: the status tells it again only when their number changes.
    if (const std::optional<qint64> n = etiketsizler(g, ayar);
        n && *n > 0 && durum.etiketsizBildirilen != *n) {
        sayac.bilgiler << tr("Older snapshots on the server without this computer's tag are kept; they "
                             "are never thinned.");
        durum.etiketsizBildirilen = *n;
        Gunluk::yaz(QStringLiteral("Server: %1 older snapshots without a computer's tag are kept").arg(*n));
    }
    for (const char* ad : {"calisma", "tam"}) {
        // A stop ends the thinning where it is: what is left of it is done next time.
        if (durdu(g)) return;
        const QString etiket = QString::fromLatin1(ad);
        // Only this computer's snapshots of the stage: a tag list matches snapshots that carry
        // every one of its tags.
        QStringList arg{QStringLiteral("forget"),
                        QStringLiteral("--tag"),
                        etiket + QLatin1Char(',') + makine,
                        QStringLiteral("--group-by"),
                        QStringLiteral("host"),
                        QStringLiteral("--host"),
                        ayar.hostAdi()};
        arg << tut;
        // restic stopped by SIGINT removes its lock; the snapshots it has not forgotten stay whole.
        const Sonuc s = kilitAcarak(g, ayar, arg, {}, [&g] { return durdu(g); });
        qCDebug(izServer) << "server run: thinning" << etiket << "ended with restic's exit status" << s.kod
                          << (durdu(g) ? "(stopped)" : "");
        if (durdu(g)) return;
        if (s.kod != 0) {
            Gunluk::yaz(QStringLiteral("WARNING: forget ") + etiket + QStringLiteral(": ") +
                        son(s.cikti, 200));
            const QString not_ = tr("Old snapshots on the server were not thinned.") + QLatin1Char(' ') +
                                 anlami(g, ayar, durum, s);
            if (!sayac.bakimNotlari.contains(not_)) sayac.bakimNotlari << not_;
        }
    }
}

// The weekly prune.
void haftalikPrune(const SunucuAyari& ayar, SunucuDurum& durum, const Gerekler& g, double simdi) {
    // Prune uploads the packs it repacks: the hour's upload limit holds for it as for a backup.
    QStringList arg{QStringLiteral("prune"), QStringLiteral("--max-repack-size"), QStringLiteral("20G")};
    if (const qint64 k = sinirSimdi(g, ayar); k > 0)
        arg << QStringLiteral("--limit-upload") << QString::number(k);
    const Sonuc s = kilitAcarak(g, ayar, arg, {}, [&g] { return durdu(g); });
    qCDebug(izServer) << "server run: prune ended with restic's exit status" << s.kod;
    if (s.kod == 0)
        durum.sonPrune = simdi;
    else
        Gunluk::yaz(QStringLiteral("WARNING: prune: ") + son(s.cikti, 200));
}

// The repository's size, measured after every run's upload and thinning (an index read, no lock):
// the figure the card shows is this run's, not the last prune's.
void boyutOlc(const SunucuAyari& ayar, SunucuDurum& durum, const Gerekler& g) {
    QStringList satirlar;
    restic(g, ayar,
           {QStringLiteral("stats"), QStringLiteral("--no-lock"), QStringLiteral("--mode"),
            QStringLiteral("raw-data"), QStringLiteral("--json")},
           [&satirlar](const QString& satir) { satirlar << satir; });
    const QJsonDocument d = QJsonDocument::fromJson(satirlar.join(QLatin1Char('\n')).toUtf8());
    if (d.isObject()) {
        const QJsonValue v = d.object().value(QStringLiteral("total_size"));
        durum.depoBoyutu = v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
    }
}

// The weekly check of a quarter of the data.
void haftalikCheck(const SunucuAyari& ayar, SunucuDurum& durum, const Gerekler& g, Sayaclar& sayac,
                   double simdi) {
    asamaYaz(SunucuAsamasi::dogrulama, g);
    const int altKume = checkAltKumesi(simdiAn(g).date());
    const Sonuc s = kilitAcarak(
        g, ayar, {QStringLiteral("check"), QStringLiteral("--read-data-subset=%1/4").arg(altKume)}, {},
        [&g] { return durdu(g); });
    qCDebug(izServer) << "server run: check of subset" << altKume << "ended with restic's exit status"
                      << s.kod;
    if (s.kod == 11 || durdu(g)) {
        // Locked by another live program, or cut short: nothing was learnt about the data, so the
        // check stays due and the last verdict stands; the result must not read as done.
        Gunluk::yaz(QStringLiteral("WARNING: check: ") + son(s.cikti, 300));
        QString not_ =
            tr("The weekly check of the server backup could not run; it runs with the next backup.");
        // The lock is named once in a status, whichever note of it comes first.
        const QString neden = Restic::anlam(s.kod, s.cikti);
        if (s.kod == 11 && !sayac.bakimNotlari.join(QLatin1Char(' ')).contains(neden))
            not_ += QLatin1Char(' ') + neden;
        sayac.bakimNotlari << not_;
    } else {
        durum.sonCheck = simdi;
        durum.checkTamam = s.kod == 0;
        if (s.kod != 0) Gunluk::yaz(QStringLiteral("WARNING: check: ") + son(s.cikti, 300));
    }
}

// The backup stages and the maintenance after the connection and repository tests.
Bitis asamalar(const Ayarlar& ayarlar, SunucuDurum& durum, const Gerekler& g, Sayaclar& sayac,
               QString& hataMetni) {
    const SunucuAyari& ayar = ayarlar.sunucu;
    const auto dur = [&g] { return durdu(g); };

    if (ayarlar.onceKomut) asamaYaz(SunucuAsamasi::once, g);
    if (g.onceKomut) sayac.onceUyari = g.onceKomut(ayarlar, dur);

    QDir().mkpath(Yol::isKlasoru());
    Dosya::atomikYaz(haricDosyasi(), haricMetni(ayarlar.haric).toUtf8());

    const QStringList ortak = ortakArgumanlar(ayar, sinirSimdi(g, ayar), durum.ilkKosuHizli);
    QStringList kaynaklar;
    for (const QString& k : ayarlar.kaynaklar)
        if (QFileInfo::exists(k)) kaynaklar << k;
    if (kaynaklar.isEmpty()) {
        hataMetni = tr("The folders to back up were not found.");
        return Bitis::hata;
    }

    const Bitis bitis = anlikGoruntuler(ayarlar, durum, g, sayac, hataMetni, ortak, kaynaklar);
    if (bitis != Bitis::tamamlandi) return bitis;

    durum.eklenen = sayac.eklenen;
    durum.islenen = sayac.islenen;
    durum.dosya = sayac.dosya;
    durum.ilkKosuHizli = false;
    // A stop that comes once the snapshots are saved ends the run before its upkeep or during its
    // thinning, but the backup is on the server: the run is done, and says what waits for the next one.
    const auto durduysa = [&] {
        if (!durdu(g)) return false;
        Gunluk::yaz(QStringLiteral("Server: stopped after the backup was saved; the upkeep waits"));
        sayac.bakimNotlari << tr(
            "It was stopped after the backup was saved; old snapshots are thinned next time.");
        return true;
    };
    if (durduysa()) return Bitis::tamamlandi;
    asamaYaz(SunucuAsamasi::saklama, g);
    qCDebug(izServer) << "server run: thinning starts";
    eskileriUnut(ayarlar, durum, g, sayac);
    if (durduysa()) return Bitis::tamamlandi;

    const double simdi = saniye(simdiAn(g));
    const bool pruneZamani = !durum.sonPrune || simdi - *durum.sonPrune > hafta;
    const bool checkZamani = !durum.sonCheck || simdi - *durum.sonCheck > hafta;
    if (pruneZamani) haftalikPrune(ayar, durum, g, simdi);
    if (checkZamani) haftalikCheck(ayar, durum, g, sayac, simdi);
    if (durduysa()) return Bitis::tamamlandi;
    boyutOlc(ayar, durum, g);

    dolulukSor(g, ayar, durum);
    return Bitis::tamamlandi;
}
} // namespace

void ilerleme(const SunucuIlerleme& kayit) {
    kayit.yaz();
}

QString haricDosyasi() {
    return Yol::isKlasoru() + QStringLiteral("/sunucu-haric.txt");
}

QString haricMetni(const QStringList& desenler) {
    if (desenler.isEmpty()) return QStringLiteral("\n");
    QString metin;
    for (QString d : desenler) {
        if (d.endsWith(QLatin1Char('/'))) d.chop(1);
        metin += d + QLatin1Char('\n');
    }
    return metin;
}

QStringList ortakArgumanlar(const SunucuAyari& ayar, qint64 sinir, bool ilkKosuHizli) {
    QStringList a{
        QStringLiteral("--host"),         ayar.hostAdi(),          QStringLiteral("--tag"),
        QStringLiteral("yazan:ombrel"),   QStringLiteral("--tag"), makineEtiketi(),
        QStringLiteral("--exclude-file"), haricDosyasi(),          QStringLiteral("--one-file-system"),
        QStringLiteral("--json")};
    if (sinir > 0) a << QStringLiteral("--limit-upload") << QString::number(sinir);
    if (ilkKosuHizli) a << QStringLiteral("--ignore-inode") << QStringLiteral("--ignore-ctime");
    return a;
}

QString makineEtiketi() {
    return QStringLiteral("makine:") + Makine::etiket();
}

QStringList tutmaArgumanlari(const SunucuAyari& ayar) {
    QStringList a;
    const std::pair<const char*, qint64> sayilar[] = {{"--keep-daily", ayar.gunluk},
                                                      {"--keep-weekly", ayar.haftalik},
                                                      {"--keep-monthly", ayar.aylik},
                                                      {"--keep-yearly", ayar.yillik}};
    for (const auto& [ad, n] : sayilar)
        if (n > 0) a << QString::fromLatin1(ad) << QString::number(n);
    return a;
}

int checkAltKumesi(const QDate& gun) {
    return gun.weekNumber() % 4 + 1;
}

int kos(const Ayarlar& ayarlar, SunucuDurum& durum, const Gerekler& g) {
    const SunucuAyari& ayar = ayarlar.sunucu;
    // The file as it is now: the fields in which `durum` differs from it are this run's to write;
    // the others keep what another process (connecting to a repository) writes meanwhile.
    SunucuDurum esas = SunucuDurum::oku(ayar.depo());
    durum.sonDeneme = saniye(simdiAn(g));
    durum.birlestirYaz(esas);
    Gunluk::yaz(QStringLiteral("Server backup started (") + ayar.adres + QLatin1Char(':') + ayar.depoYolu +
                QLatin1Char(')'));
    const QDateTime baslangic = simdiAn(g);
    asamaYaz(SunucuAsamasi::baglaniyor, g);

    Sayaclar sayac;
    Sonucu r;
    // restic keeps nothing of an upload that did not end in a snapshot (it writes the index only
    // then), so the next run sends that data again.
    const Sonucu durduSonucu{SonucTuru::dikkat, tr("Server backup stopped"),
                             tr("Earlier server backups are unchanged. What this run had uploaded is sent "
                                "again next time.")};
    // The one settings check of every server command, whatever connection test is in use.
    std::optional<QString> baglanti = Sunucu::ayarSorunu(ayar);
    if (!baglanti) baglanti = g.baglantiDene ? g.baglantiDene(ayar) : Ssh::dene(ayar);
    qCDebug(izServer) << "server run: connection test" << (baglanti ? *baglanti : QStringLiteral("passed"));
    // The window's stop reaches the whole agent group, so it also ends the ssh of the connection
    // test; the test's failure is then the user's stop, not a failed backup.
    if (durdu(g)) {
        r = durduSonucu;
    } else if (baglanti) {
        r = basarisiz(*baglanti);
    } else if (const Sonuc s = restic(
                   g, ayar, {QStringLiteral("cat"), QStringLiteral("config"), QStringLiteral("--no-lock")});
               s.kod != 0) {
        r = durdu(g) ? durduSonucu : basarisiz(anlami(g, ayar, durum, s));
    } else {
        QString hataMetni;
        switch (asamalar(ayarlar, durum, g, sayac, hataMetni)) {
        case Bitis::hata:
            r = basarisiz(hataMetni);
            break;
        case Bitis::durdu:
            r = durduSonucu;
            break;
        case Bitis::tamamlandi: {
            r.tamamlandi = true;
            std::optional<double> kullanilan;
            if (durum.sunucuBos && durum.sunucuToplam && *durum.sunucuToplam > 0)
                kullanilan = 1 - *durum.sunucuBos / *durum.sunucuToplam;
            const auto yuzde = [&] {
                return tr("%1% of the server is used.").arg(qint64(std::floor(*kullanilan * 100)));
            };
            // What the run could not do is said whatever the headline: a refused thinning matters
            // most when the server is filling up.
            QStringList notlar;
            if (sayac.okunamayan)
                notlar << tr("Some files could not be read; everything else was backed up.");
            if (sayac.onceUyari) notlar << *sayac.onceUyari;
            notlar << sayac.bakimNotlari;
            if (durum.checkTamam == false) {
                r.tur = SonucTuru::dikkat;
                r.baslik = tr("Server backup done, check failed");
                r.aciklama =
                    tr("The weekly check of the server backup found a problem. Open Dravik Ombrel and "
                       "look at the log.");
            } else if (kullanilan && *kullanilan >= 0.95) {
                r.tur = SonucTuru::sorun;
                r.baslik = tr("Server almost full");
                r.aciklama = yuzde();
            } else if (kullanilan && *kullanilan >= 0.8) {
                r.tur = SonucTuru::dikkat;
                r.baslik = tr("Server backup done");
                r.aciklama = yuzde();
            } else {
                r.baslik = tr("Server backup done");
                r.aciklama = tr("%1 new on the server, %2 in %3 files checked.")
                                 .arg(Bayt::metin(sayac.eklenen), Bayt::metin(sayac.islenen))
                                 .arg(sayac.dosya);
                r.tur = notlar.isEmpty() ? SonucTuru::tamam : SonucTuru::dikkat;
            }
            for (const QString& n : notlar + sayac.bilgiler)
                r.aciklama += QLatin1Char(' ') + n;
            break;
        }
        }
    }

    qCDebug(izServer) << "server run: result" << r.baslik << "-" << r.aciklama;
    // The result step, shared by every result.
    durum.tur = r.tur;
    durum.baslik = r.baslik;
    durum.aciklama = r.aciklama;
    durum.sure = double(baslangic.msecsTo(simdiAn(g))) / 1000.0;
    if (r.tamamlandi) durum.sonBasari = saniye(simdiAn(g));
    durum.birlestirYaz(esas);
    Gunluk::yaz(QStringLiteral("Server: ") + r.baslik + QLatin1Char(' ') + r.aciklama);
    const bool basarili = SonucTurleri::basarili(r.tur);
    if (g.kosullar.heartbeat)
        g.kosullar.heartbeat(ayar, basarili);
    else
        SunucuYedek::heartbeat(ayar, basarili);
    if (r.tur == SonucTuru::sorun) bildirim(g, r.baslik + QStringLiteral(". ") + r.aciklama);
    return r.tur == SonucTuru::sorun && !r.tamamlandi ? 1 : 0;
}

int calistir(bool elle, const Gerekler& g) {
    const Ayarlar ayarlar = Ayarlar::yukle();
    const SunucuAyari& ayar = ayarlar.sunucu;
    SunucuDurum durum = SunucuDurum::oku(ayar.depo());
    SunucuDurum esas = durum;
    if (g.kosullar.uzunSuredirYok) {
        g.kosullar.uzunSuredirYok(ayar, durum);
    } else {
        std::optional<QDateTime> sonBildirim = tarih(durum.sonBildirim);
        if (auto metin = SunucuYedek::uzunSuredirYok(ayar, tarih(durum.sonBasari), sonBildirim, simdiAn(g))) {
            durum.sonBildirim = saniye(*sonBildirim);
            durum.birlestirYaz(esas);
            bildirim(g, *metin);
        }
    }

    if (!ayar.tanimli() || !(ayar.etkin || elle) || ayarlar.kaynaklar.isEmpty()) return 0;
    if (!elle) {
        const QDateTime simdi = simdiAn(g);
        const bool zamani = g.kosullar.zamaniGeldi ? g.kosullar.zamaniGeldi(ayar, durum, saniye(simdi))
                                                   : SunucuYedek::zamaniGeldi(ayar, tarih(durum.sonDeneme),
                                                                              tarih(durum.sonBasari), simdi);
        if (!zamani) return 0;
        if (!(g.kosullar.gucUygun ? g.kosullar.gucUygun(ayar) : SunucuYedek::gucUygun(ayar))) {
            Gunluk::yaz(QStringLiteral("Server backup waits: on battery"));
            return 0;
        }
        if (ayar.olculuBekle && (g.kosullar.olculu ? g.kosullar.olculu() : sistemAgDurumu()->olculu())) {
            Gunluk::yaz(QStringLiteral("Server backup waits: metered connection"));
            return 0;
        }
    }
    // The user stopped this process already (during its disk backup): no run starts.
    if (durdu(g)) return 0;

    QDir().mkpath(Yol::durum());
    if (!Kilit::al()) {
        // A live run holds the lock, or another run won the race for it: never run unlocked.
        Gunluk::yaz(QStringLiteral("Server backup waits: another backup is running"));
        return 0;
    }

    // What another process wrote since the record was read (connecting to a repository) counts for
    // this run too.
    durum = SunucuDurum::birlestir(esas, durum, SunucuDurum::oku(ayar.depo()));
    UykuEngeli uyanik(QStringLiteral("Server backup"));
    const int sonuc = kos(ayarlar, durum, g);
    uyanik.birak();
    SunucuIlerleme::sil();
    Kilit::birak();
    return sonuc;
}

} // namespace SunucuYedek
