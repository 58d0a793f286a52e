#pragma once
// The requests of the server windows, beside the model's own: the Server tab of the settings and its
// four setup sheets, the overview's server card and the page "Restore from Server". Each request
// runs its work off the main thread and hands the outcome back as a property with its change
// signal; the view only shows them and forwards the user's actions. One object serves one view (the
// tab's sheets share the tab's). What a request leaves in the model (settings saved, restore records,
// the message) lands even when the view has gone meanwhile; the rest is dropped with the object.
// Main thread only.

#include "core/Ayarlar.h"
#include "core/SunucuAyari.h"
#include "server/Snapshot.h"
#include "server/Ssh.h"
#include "server/SunucuOge.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class Model;
class ParolaDeposu;

// What a redraw of the tab may not compute itself (the keyring, ssh-keygen), with the inputs it was
// computed for.
struct SunucuBilgisi {
    QString depo;                // the repository address asked for
    bool parolaVar = false;      // the keyring holds its password
    QString anahtarYolu;         // the private key in use
    bool anahtarDosyasi = false; // that file exists
    bool acikAnahtarVar = false; // its public key can be had
    bool operator==(const SunucuBilgisi&) const = default;
};

class SunucuIstekleri final : public QObject {
    Q_OBJECT

public:
    // The key upload with the server account's password: none on success, else the user's message.
    // Blocking; called off the main thread.
    using AnahtarYukleme = std::function<std::optional<QString>(const SunucuAyari&, const QString&)>;

    // `gizli` holds the repository passwords (not owned; it must outlive the work of this object);
    // null takes the user's keyring (DepoParola).
    explicit SunucuIstekleri(Model& m, QObject* ust = nullptr, ParolaDeposu* gizli = nullptr);

    Model& model() const { return model_; }

    // --- Properties ---

    // The tab's cached answers; none until the first answer, and while the inputs changed.
    const std::optional<SunucuBilgisi>& bilgi() const { return bilgi_; }
    // Whether the keyring holds a password for `depo`, as last answered for that address; none when
    // the last answer was for another one (bilgiDegisti).
    std::optional<bool> parolaVar(const QString& depo) const;
    // The repository parolaSor asked for last.
    const QString& parolaSorulan() const { return parolaDeposu_; }
    // The tab's one result line, none when hidden.
    const std::optional<QString>& durum() const { return durum_; }
    void durumAta(const std::optional<QString>& metin);
    // The connection test and the key's creation are running (calismaDegisti).
    bool deneniyor() const { return deneniyor_; }
    bool anahtarYapiliyor() const { return anahtarYapiliyor_; }
    // A request of the open sheet, or a restore, is running (calismaDegisti).
    bool calisiyor() const { return calisiyor_; }
    // Why the sheet's or the page's last request failed; none after a success or a new request.
    const std::optional<QString>& hata() const { return hata_; }
    // The server's key the identity sheet asked for (sunucuAnahtariDegisti).
    const std::optional<Ssh::SunucuAnahtari>& sunucuAnahtari() const { return sunucuAnahtari_; }
    // The identity trusted for this server until now, when the key the sheet asked for is another
    // one: the server's identity has changed (sunucuAnahtariDegisti).
    const std::optional<Ssh::SunucuAnahtari>& oncekiAnahtar() const { return oncekiAnahtar_; }
    // The server showed another key than the one trusted for it, as last checked by kimlikDenetle
    // or the Test (kimlikDegisti).
    bool kimlikDegisti() const { return kimlikDegisti_; }
    // The public key in use, for the key sheet to show and copy (acikAnahtarDegisti); none until
    // read, or when there is none.
    const std::optional<QString>& acikAnahtar() const { return acikAnahtar_; }
    // The snapshots an existing repository holds, oldest first, once its password opened it
    // (bulunanDegisti).
    const std::optional<QList<Snapshot>>& bulunan() const { return bulunan_; }
    // The restore page's snapshot list, oldest first, and why it could not be read (listeDegisti).
    const std::optional<QList<Snapshot>>& liste() const { return liste_; }
    const std::optional<QString>& listeHatasi() const { return listeHatasi_; }
    // The folder asked last, of which snapshot, and its entries once read (icerikDegisti).
    const QString& klasor() const { return klasor_; }
    const QString& acikSnapshot() const { return acikSnapshot_; }
    const std::optional<QList<SunucuOge>>& icerik() const { return icerik_; }

    // Whether a server identity was confirmed (the known-hosts file exists); a stat on the calling
    // thread, cheap enough for every redraw.
    static bool sunucuOnayli();
    // A new repository password (DepoParola::uret).
    static QString yeniParola();

    // --- Requests of the tab and the card ---

    // Asks the keyring, the key file and its public key again; an answer overtaken by a newer
    // question is dropped.
    void bilgiSor();
    // Asks again when the cached answer belongs to other settings than the model's now (another
    // repository or key, the key file come or gone); a stat of the key file on the calling thread.
    void bilgiTazele();
    // Asks the keyring only whether the current repository has a password (parolaVar).
    void parolaSor();
    // Compares the key the server shows with the one trusted for it (ssh-keyscan, off the main
    // thread); an unreachable server or none trusted changes nothing.
    void kimlikDenetle();
    // Reads the public key in use off the main thread (ssh-keygen may derive it).
    void acikAnahtarSor();
    // Makes Ombrel's own SSH key (ssh-keygen); a failure becomes the result line.
    void anahtarOlustur();
    // Uses the private key at `yol` once ssh-keygen accepts it, stored as an absolute path; else the
    // reason is the result line.
    void anahtarSec(const QString& yol);
    // The Test action: SSH login, the repository, its snapshots, as one result line with the newest
    // snapshot's time written by `tarih` (called off the main thread).
    using TarihBicimi = std::function<QString(const QDateTime&)>;
    void dene(TarihBicimi tarih);

    // --- Requests of the setup sheets ---

    // A sheet opens: its properties are cleared, and late answers to an earlier sheet no longer
    // reach them (what they leave in the model and the result line still lands).
    void sayfaBasla();
    // Asks the server for its key (the identity sheet).
    void sunucuAnahtariSor();
    // Trusts the key asked for and saves; sayfaBitti, or the reason as `hata`.
    void sunucuyuOnayla();
    // Uploads the public key with the account password through `yukle` (empty: the system's upload).
    void anahtarYukle(const QString& parola, AnahtarYukleme yukle);
    // Stores `parola` and creates a new repository with it; on success the server backups are
    // switched on and saved.
    void depoOlustur(const QString& parola);
    // Stores `parola` and lists the existing repository's snapshots into `bulunan`.
    void depoBul(const QString& parola);
    // Connects to the repository found, as this computer, or under `baskaHost` when the user chose
    // to continue that computer's backups; switches the server backups on and saves. Needs `bulunan`.
    void depoyuKullan(const std::optional<QString>& baskaHost);

    // --- Requests of the restore page ---

    void snapshotlariOku();
    // Lists the folder `klasor` of `snapshot`; an answer for a folder asked before is dropped.
    void klasoruOku(const Snapshot& snapshot, const QString& klasor);
    // Puts the item at `rel` (source-relative) back in place; the restore records and the message
    // land in the model.
    void yerineKoy(const Snapshot& snapshot, const QString& rel);
    // Saves a copy of the item at `rel` into `klasor`; `kaydedildi` names the saved item.
    void farkliKaydet(const Snapshot& snapshot, const QString& rel, const QString& klasor);

    // --- Rules ---

    // Stores `parola` for the repository `depo` and runs `dene`; when that fails, the password stored
    // before (if any) is put back, so that a failed attempt never costs the user a working password.
    // The error of `dene`, or the store's own when `parola` could not be stored. Blocking.
    static std::optional<QString> parolaIleDene(const QString& depo, const QString& parola,
                                                ParolaDeposu* gizli,
                                                const std::function<std::optional<QString>()>& dene);
    // "Test the server, then list its snapshots": restic's check of the repository, then its
    // snapshots (a listing that fails after a good check counts as none). Blocking.
    static std::pair<std::optional<QList<Snapshot>>, std::optional<QString>>
    denetleVeListele(const SunucuAyari& ayar);
    // The computer whose backups this one may continue: the newest snapshot's host when no snapshot
    // of `bizim` is in `liste` (oldest first); none otherwise.
    static std::optional<QString> digerHost(const QList<Snapshot>& liste, const QString& bizim);

    // Processes events until every request of this object has come back. For tests; main thread.
    void isleriBekle();

signals:
    void bilgiDegisti();
    void durumDegisti();
    void calismaDegisti();
    void hataDegisti();
    void sunucuAnahtariDegisti();
    void kimlikDegistiDegisti();
    void acikAnahtarDegisti();
    void bulunanDegisti();
    void listeDegisti();
    void icerikDegisti();
    // The open sheet's request succeeded: the sheet closes.
    void sayfaBitti();
    // A Save As ended with the item at `yol`.
    void kaydedildi(const QString& yol);
    // Any answer of the pool has been published.
    void cevapGeldi();

private:
    template <class Is, class Son> void arkada(QObject* baglam, Is is, Son son);
    void hataAta(const std::optional<QString>& metin);
    void calismaAta(bool& alan, bool deger);
    // A sheet's request has begun, or has ended with `hata` (success: `basari` becomes the result
    // line and the sheet closes). `no` is the sheet it began in.
    void sayfaIsi();
    void sayfaSonu(int no, const std::optional<QString>& hata, const std::optional<QString>& basari);
    void bitti();

    Model& model_;
    ParolaDeposu* gizli_;
    int bekleyen_ = 0;

    std::optional<SunucuBilgisi> bilgi_;
    int bilgiNo_ = 0;
    std::optional<std::pair<QString, bool>> parola_; // (repository, has a password)
    QString parolaDeposu_;                           // the repository last asked by parolaSor
    std::optional<QString> durum_;
    bool deneniyor_ = false;
    bool anahtarYapiliyor_ = false;

    int sayfaNo_ = 0;
    bool calisiyor_ = false;
    std::optional<QString> hata_;
    std::optional<Ssh::SunucuAnahtari> sunucuAnahtari_;
    std::optional<Ssh::SunucuAnahtari> oncekiAnahtar_;
    bool kimlikDegisti_ = false;
    std::optional<QString> acikAnahtar_;
    void kimlikDegistiAta(bool degisti);
    std::optional<QList<Snapshot>> bulunan_;

    std::optional<QList<Snapshot>> liste_;
    std::optional<QString> listeHatasi_;
    int listeNo_ = 0;
    QString klasor_;
    QString acikSnapshot_;
    std::optional<QList<SunucuOge>> icerik_;
};
