#pragma once
// The one observable state of the window process. The windows read its properties, redraw on their
// change signals and call its requests; the poller keeps the properties current from the state
// folder every 1.5 s. It lives on the main thread: every property is read and written there, its
// measuring work runs on one worker thread (`kuyruk`), and the requests that wait on a child
// program, the agent or the disk run on a thread pool; both hand their results back through
// queued calls. No tick waits on the main thread for a child program, the disk or the network;
// of the requests only the small atomic writes stay there (`kaydet`, the decision file of `karar`,
// the reminder's user default), so that what the user sees next already holds them.

#include "app/model/Anlik.h"
#include "app/model/Bolum.h"
#include "app/model/DiskDolulugu.h"
#include "app/model/ModelOrtami.h"
#include "core/Ayarlar.h"
#include "core/GeriYukle.h"
#include "core/GeriYukleme.h"
#include "core/Izinler.h"
#include "core/KopyaBilgisi.h"
#include "engine/Karar.h"
#include "engine/Ozet.h"
#include "engine/Program.h"
#include "engine/YedekSonucu.h"
#include "server/SunucuDurum.h"
#include "server/SunucuIlerleme.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QThreadPool>
#include <memory>
#include <optional>
#include <vector>

class KurulumAjanDenetimi;

class Model final : public QObject {
    Q_OBJECT
    Q_PROPERTY(Anlik a READ a NOTIFY aDegisti)
    Q_PROPERTY(Ayarlar ayarlar READ ayarlar WRITE ayarlarAta NOTIFY ayarlarDegisti)
    Q_PROPERTY(std::optional<Ozet> ozet READ ozet NOTIFY ozetDegisti)
    Q_PROPERTY(std::optional<QString> mesaj READ mesaj WRITE mesajAta NOTIFY mesajDegisti)
    Q_PROPERTY(bool yeniliklerAcik READ yeniliklerAcik WRITE yeniliklerAcikAta NOTIFY yeniliklerAcikDegisti)
    Q_PROPERTY(bool mesgul READ mesgul WRITE mesgulAta NOTIFY mesgulDegisti)
    Q_PROPERTY(QList<GeriYukleme> kayitlar READ kayitlar NOTIFY kayitlarDegisti)
    Q_PROPERTY(QStringList kopyalar READ kopyalar NOTIFY kopyalarDegisti)
    Q_PROPERTY(std::vector<KopyaBilgisi> bilgiler READ bilgiler NOTIFY bilgilerDegisti)
    Q_PROPERTY(std::vector<KopyaBilgisi> gecmis READ gecmis NOTIFY gecmisDegisti)
    Q_PROPERTY(
        std::optional<QString> seciliKopya READ seciliKopya WRITE seciliKopyaAta NOTIFY seciliKopyaDegisti)
    Q_PROPERTY(Olcek olcek READ olcek WRITE olcekAta NOTIFY olcekDegisti)
    Q_PROPERTY(std::optional<DiskDolulugu> disk READ disk NOTIFY diskDegisti)
    Q_PROPERTY(QList<HizNoktasi> hizGecmisi READ hizGecmisi NOTIFY hizGecmisiDegisti)
    Q_PROPERTY(IzinDurumu izin READ izin NOTIFY izinDegisti)
    Q_PROPERTY(bool izinOlculdu READ izinOlculdu NOTIFY izinOlculduDegisti)
    Q_PROPERTY(Disk::DiskBaglantisi baglanti READ baglanti NOTIFY baglantiDegisti)
    Q_PROPERTY(std::optional<double> usbHiz READ usbHiz NOTIFY usbHizDegisti)
    Q_PROPERTY(std::optional<YedekSonucu> sonuc READ sonuc NOTIFY sonucDegisti)
    Q_PROPERTY(Bolum bolum READ bolum WRITE bolumAta NOTIFY bolumDegisti)
    Q_PROPERTY(bool soruAcik READ soruAcik WRITE soruAcikAta NOTIFY soruAcikDegisti)
    Q_PROPERTY(SunucuDurum sunucuDurum READ sunucuDurum NOTIFY sunucuDurumDegisti)
    Q_PROPERTY(std::optional<SunucuIlerleme> sunucuIlerleme READ sunucuIlerleme NOTIFY sunucuIlerlemeDegisti)
    Q_PROPERTY(bool acilisTeklif READ acilisTeklif WRITE acilisTeklifAta NOTIFY acilisTeklifDegisti)
    Q_PROPERTY(bool acilis READ acilis NOTIFY acilisDegisti)
    Q_PROPERTY(bool acilisIzinli READ acilisIzinli NOTIFY acilisIzinliDegisti)
    // The badge of the task bar entry and the tray ("42%", "❙❙"), empty when none.
    Q_PROPERTY(QString rozet READ rozet NOTIFY rozetDegisti)

public:
    // Reads the state files, runs the first tick at once (so `sayac()` is 1 afterwards) and starts
    // the 1.5 s timer unless `ortam.zamanlayici` is false. On the main thread.
    explicit Model(ModelOrtami ortam = {}, QObject* ust = nullptr);
    ~Model() override;

    // --- Published properties ---
    const Anlik& a() const { return a_; }
    const Ayarlar& ayarlar() const { return ayarlar_; }
    const std::optional<Ozet>& ozet() const { return ozet_; }
    // Goes up each time the summary read changes: equal versions, the same summary (no list compared).
    quint64 ozetSurumu() const { return ozetSurumu_; }
    const std::optional<QString>& mesaj() const { return mesaj_; }
    bool yeniliklerAcik() const { return yeniliklerAcik_; }
    bool mesgul() const { return mesgul_; }
    // The busy state is the unlock's, attaching the image (announced with mesgulDegisti).
    bool aciliyor() const { return aciliyor_; }
    const QList<GeriYukleme>& kayitlar() const { return kayitlar_; }
    const QStringList& kopyalar() const { return kopyalar_; }
    const std::vector<KopyaBilgisi>& bilgiler() const { return bilgiler_; }
    const std::vector<KopyaBilgisi>& gecmis() const { return gecmis_; }
    const std::optional<QString>& seciliKopya() const { return seciliKopya_; }
    Olcek olcek() const { return olcek_; }
    const std::optional<DiskDolulugu>& disk() const { return disk_; }
    const QList<HizNoktasi>& hizGecmisi() const { return hizGecmisi_; }
    const IzinDurumu& izin() const { return izin_; }
    bool izinOlculdu() const { return izinOlculdu_; }
    const Disk::DiskBaglantisi& baglanti() const { return baglanti_; }
    std::optional<double> usbHiz() const { return usbHiz_; }
    const std::optional<YedekSonucu>& sonuc() const { return sonuc_; }
    Bolum bolum() const { return bolum_; }
    bool soruAcik() const { return soruAcik_; }
    const SunucuDurum& sunucuDurum() const { return sunucuDurum_; }
    const std::optional<SunucuIlerleme>& sunucuIlerleme() const { return sunucuIlerleme_; }
    bool acilisTeklif() const { return acilisTeklif_; }
    bool acilis() const { return acilis_; }
    bool acilisIzinli() const { return acilisIzinli_; }
    const QString& rozet() const { return rozet_; }

    // The settings are edited in place by the settings windows and saved with kaydet().
    void ayarlarAta(const Ayarlar& deger);
    void mesajAta(const std::optional<QString>& deger);
    void yeniliklerAcikAta(bool deger);
    void mesgulAta(bool deger);
    void seciliKopyaAta(const std::optional<QString>& deger);
    void olcekAta(Olcek deger);
    void bolumAta(Bolum deger);
    void soruAcikAta(bool deger);
    void acilisTeklifAta(bool deger);
    // The restore records as read after a restore of the windows' own (the server's restore page).
    void kayitlarAta(const QList<GeriYukleme>& deger);

    // --- The poller ---

    // One tick: raises the counter, hands the measurements to `kuyruk` and returns at once; the
    // results are published on the main thread when they come back. Never blocks.
    void yenile();
    // The ticks so far (every call of yenile counts).
    int sayac() const { return sayac_; }

    // --- Requests to the agent ---

    // Creates the marker, refreshes 1 s later, starts the agent and watches in the background
    // whether it took the request: up to 10 checks 0.5 s apart, then one reinstall and a second
    // start; after a second failure the marker goes and `mesaj` says so.
    void ajaniBaslat(const QString& isaret);
    // Back Up Now: an answer left from an earlier question goes first.
    void simdiYedekle();
    // Back up to the server now.
    void sunucuyaYedekle();
    // Asks the agent again about a postponed backup: at the first look after launch, otherwise one
    // hour after the postponement, once per postponement. Called by every tick with its snapshot.
    void bekleyeniSor(const Anlik& anlik);
    // Pause (SIGSTOP), resume (SIGCONT) or stop (SIGTERM, then SIGCONT) the running engine.
    void sinyal(int sinyalNo);
    // The answer to the backup question with the numbers of the chosen deleted files.
    void karar(KararIslemi islem, const QSet<qint64>& secilen);

    // The installed programs found on this computer (blocking: off the main thread), and the list
    // a backup writes of them for the settings `a` with the found ones `bulunan`.
    static std::vector<Program> programlariBul();
    static std::vector<Program> seciliProgramlar(const Ayarlar& a,
                                                 const std::optional<std::vector<Program>>& bulunan);

    // --- Requests to the disk and the image ---

    void diskiCikar(bool durdurup);
    void yenidenBagla();
    void kilidiAc();
    void kilitle();
    // Re-reads the dated copies of the attached image in the background; publishes what changed.
    void kopyalarYenile();

    // --- Restore requests (in the background; the outcome as `mesaj`) ---

    void yerineKoy(const QString& kopya, const QString& rel);
    void farkliKaydet(const QString& kopya, const QString& rel);
    void geriAl(const QSet<QString>& idler);
    void copeAt(const QSet<QString>& idler);

    // --- Settings ---

    void kaydet();
    void acilisAyarla(bool acik);
    void acilisOlc();

    // --- Derived values and the reminder ---

    // Progress of the copy of `anlik` (or of `a()`), 0 to 1.
    double oran(const std::optional<Anlik>& anlik = std::nullopt) const;
    // A backup disk and at least one source folder are chosen.
    bool kurulu() const;
    // The daily notification when the newest copy is a week old or older.
    void eskiYedekUyarisi();

    // --- For tests and benchmarks ---

    // Processes events until every piece of work handed to `kuyruk` or the pool has come back and
    // been published. Calls waiting on the clock (`Saat::sonra`) do not count. Main thread.
    void isleriBekle();

signals:
    // A stop was sent to the running pass (sinyal with SIGTERM); it ends a moment later.
    void durdurmaIstendi();
    void aDegisti();
    void ayarlarDegisti();
    void ozetDegisti();
    void mesajDegisti();
    void yeniliklerAcikDegisti();
    void mesgulDegisti();
    void kayitlarDegisti();
    void kopyalarDegisti();
    void bilgilerDegisti();
    void gecmisDegisti();
    void seciliKopyaDegisti();
    void olcekDegisti();
    void diskDegisti();
    void hizGecmisiDegisti();
    void izinDegisti();
    void izinOlculduDegisti();
    void baglantiDegisti();
    void usbHizDegisti();
    void sonucDegisti();
    void bolumDegisti();
    void soruAcikDegisti();
    void sunucuDurumDegisti();
    void sunucuIlerlemeDegisti();
    void acilisTeklifDegisti();
    void acilisDegisti();
    void acilisIzinliDegisti();
    void rozetDegisti();

private:
    struct Olcum;     // what the measuring work of one tick gives back
    struct Baglanti;  // the connection answers of one tick
    struct Kopyalar_; // a reading of the dated copies

    // Runs `is` on `kuyruk`, or on the pool, counted until its result is back on the main thread.
    void kuyrugaKoy(std::function<std::function<void()>()> is);
    void havuzaKoy(std::function<std::function<void()>()> is);
    void yayinla(std::function<void()> sonuc);

    // Assigns `deger` when it differs; true when it did, so the caller emits the change.
    template <typename T> static bool degistir(T& alan, const T& deger) {
        if (alan == deger) return false;
        alan = deger;
        return true;
    }

    void baglantiYayinla(const Baglanti& b);
    void durumYayinla(Olcum o);
    void kopyalarYayinla(const Kopyalar_& k);
    // The copies, their records and the history, the history first rewritten from the records when
    // they differ and no run holds the lock (`calisiyor`). Reads the image; never on the main thread.
    static Kopyalar_ kopyalariOku(bool calisiyor);
    void hizOlc(Anlik& anlik);
    // Undo or Trash: `islem` for each record, then the records read again.
    void kayitlariIsle(const QSet<QString>& idler, std::optional<GeriYukle::Sorun> (*islem)(const QString&));
    // Run on the window's thread after a pool job on the restore records: shows `mesaj` when there is
    // one and takes the records read on the worker, telling when they changed.
    std::function<void()> kayitlarSonrasi(std::optional<QString> mesaj);
    void tekrarla();
    void varsayilanYaz(const QString& anahtar, const QString& deger);
    std::optional<QString> varsayilanOku(const QString& anahtar);

    ModelOrtami ortam_;
    std::unique_ptr<KurulumAjanDenetimi> varsayilanAjan_;
    std::unique_ptr<AjanSorgusu> varsayilanSorgu_;

    Anlik a_;
    Ayarlar ayarlar_;
    std::optional<Ozet> ozet_;
    quint64 ozetSurumu_ = 0;
    std::optional<Ozet> okunanOzet_; // the worker's: the summary of its last tick, compared there
    std::optional<QString> mesaj_;
    bool yeniliklerAcik_ = false;
    bool mesgul_ = false;
    bool aciliyor_ = false;
    QList<GeriYukleme> kayitlar_;
    QStringList kopyalar_;
    std::vector<KopyaBilgisi> bilgiler_;
    std::vector<KopyaBilgisi> gecmis_;
    std::optional<QString> seciliKopya_;
    Olcek olcek_ = Olcek::ay;
    std::optional<DiskDolulugu> disk_;
    QList<HizNoktasi> hizGecmisi_;
    IzinDurumu izin_;
    bool izinOlculdu_ = false;
    Disk::DiskBaglantisi baglanti_;
    std::optional<double> usbHiz_;
    std::optional<YedekSonucu> sonuc_;
    Bolum bolum_ = Bolum::genel;
    bool soruAcik_ = false;
    SunucuDurum sunucuDurum_;
    std::optional<SunucuIlerleme> sunucuIlerleme_;
    bool acilisTeklif_ = false;
    bool acilis_ = false;
    bool acilisIzinli_ = true;
    QString rozet_;

    // Plain fields of the poller and of bekleyeniSor.
    QList<std::pair<double, double>> ornekler_; // (time, copied bytes), at most 120 s old
    int sayac_ = 0;
    int listeZorla_ = 0; // ticks left that read the lists whatever the counter, after a new backup
    bool ilkBakis_ = false;
    std::optional<double> hatirlatilan_;
    bool izinOlcumuBekliyor_ = false;

    QThread kuyruk_; // "ombrel.olcum"
    QObject* isci_ = nullptr;
    QThreadPool havuz_;
    int bekleyen_ = 0; // pieces of work out, main thread only
};
