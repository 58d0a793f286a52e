#pragma once
// The update engine: checks the feed, downloads the newest version above the running one, checks
// its length and signature, unpacks it beside the install prefix and exchanges it for the installed
// version. A driver (the silent one of the command line, or a window) starts each step and follows
// the engine through its signals; everything runs on the thread that owns the engine, the heavy
// steps (signature, unpacking, exchange) on a worker whose result comes back to that thread.

#include "app/update/GuncellemeAkisi.h"
#include "app/update/GuncellemeArsivi.h"
#include "core/ArkaIs.h"
#include "platform/Calistirici.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QNetworkReply;

class Guncelleyici : public QObject {
    Q_OBJECT
public:
    enum class Asama {
        bosta,        // nothing running; also after a check that found nothing
        denetleniyor, // reading the feed
        bulundu,      // an update is known (oge()), waiting for kur()
        indiriliyor,  // downloading the archive
        aciliyor,     // checking the signature and unpacking
        bekliyor,     // unpacked, waiting for the running backup to end
        kuruluyor,    // exchanging the prefix and starting the new version
        kuruldu,      // the new version is in place
        basarisiz,    // a step failed (the reason went out with `basarisiz`)
    };
    Q_ENUM(Asama)

    struct Ayar {
        QString akis;         // the feed's address
        QString anahtar;      // the maker's Ed25519 public key, base64 of its 32 bytes
        QString onek;         // the install prefix to update
        QString calisanSurum; // the running build, compared with the items' versions
        bool ertele = true;   // wait for a running backup before the exchange
        std::function<bool()> yedekCalisiyor;
        Calistirici* calistirici = nullptr; // gzip, tar and the new version's start check
        int aktarimSuresiMs = 0;            // a transfer silent for this long fails; 0: no limit
        int ertelemeAraligiMs = 30000;      // how often a postponed installation looks again
        bool hatalarGunluge = false;        // a failed step is logged ("Güncelleme denetlenemedi: …")
        GuncellemeArsivi::Yerlestirme yerlestirme; // the exchange's moves and the new version's limit
    };

    // The longest archive a feed may offer: an install prefix is tens of megabytes.
    static constexpr qint64 enUzunArsiv = 1LL << 30;

    // Updates are possible for this copy: it runs from an install prefix, and a test run only from
    // a test feed (OMBREL_FEED present).
    static bool etkin();
    // The settings of this copy: the feed (OMBREL_FEED in test mode, else "SUFeedURL" of the bundle
    // information), the key ("SUPublicEDKey"), the prefix, the running build and the backup lock.
    static Ayar varsayilan();
    // The window application's: varsayilan(), with every failed step logged.
    static Ayar pencereAyari();

    // An exchange of the prefix that a crash or a failed undo left half done is reverted first (and
    // logged).
    explicit Guncelleyici(Ayar ayar, QObject* ust = nullptr);
    ~Guncelleyici() override;

    Asama asama() const { return asama_; }
    const std::optional<GuncellemeOgesi>& oge() const { return oge_; }
    // A check can be started now: nothing is under way (a known update may be checked again).
    bool denetlenebilir() const;

    // Reads the feed: then `bulundu`, `guncellemeYok` or `basarisiz`.
    void denetle();
    // Downloads and installs the found update: `ilerleme` while downloading, perhaps `ertelendi`,
    // then `kuruldu` or `basarisiz`.
    void kur();
    // The postponement's tick: installs once no backup runs. The engine's own timer calls it.
    void ertelemeyiDenetle();

signals:
    void asamaDegisti(Guncelleyici::Asama asama);
    void bulundu(const GuncellemeOgesi& oge);
    void guncellemeYok();
    void ilerleme(qint64 alinan, qint64 toplam);
    void ertelendi(const GuncellemeOgesi& oge);
    void kuruldu(const GuncellemeOgesi& oge);
    void basarisiz(const QString& neden);

private:
    void asamaYap(Asama a);
    void hata(const QString& neden);
    void indirmeBitti();
    void yerlestir();
    // Runs `is` on the engine's worker and gives its outcome to `sonra` on this object's thread.
    void arkada(std::function<std::optional<QString>()> is,
                std::function<void(std::optional<QString>)> sonra);

    Ayar ayar_;
    Asama asama_ = Asama::bosta;
    std::optional<GuncellemeOgesi> oge_;
    QNetworkAccessManager ag_;
    QPointer<QNetworkReply> cevap_;
    std::unique_ptr<QTemporaryDir> hazirlik_; // beside the prefix: the download, the unpacked version
    std::unique_ptr<QFile> indirilen_;
    qint64 alinan_ = 0;
    QTimer erteleme_;
    bool ertelemeYazildi_ = false;
    // The worker's steps run on a pool of the engine's own, waited for before the engine goes;
    // their answers are dropped with `arka_`, which goes first.
    QThreadPool havuz_;
    ArkaIs arka_{&havuz_};
};
