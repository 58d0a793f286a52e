#pragma once
// The server backup settings, nested in the settings file under "sunucu".

#include <QJsonValue>
#include <QString>
#include <optional>

struct SunucuAyari {
    enum class Zamanlama { saatlik, gunluk, elle };

    bool etkin = false;
    QString adres;
    qint64 port = 23;
    QString depoYolu = QStringLiteral("ombrel");
    std::optional<QString> anahtar; // path of a private key chosen by the user; none: our own key
    QString host;                   // restic host name; empty: derived from the computer's name
    Zamanlama zamanlama = Zamanlama::gunluk;
    qint64 saat = 2;
    qint64 dakika = 30;
    bool pildeDe = false;
    qint64 gunduzSiniri = 4096; // KiB/s upload limit by day; 0 = none
    qint64 geceSiniri = 0;      // KiB/s upload limit by night; 0 = none
    bool olculuBekle = true;
    std::optional<QString> heartbeat;
    qint64 gunluk = 14;
    qint64 haftalik = 8;
    qint64 aylik = 12;
    qint64 yillik = 0;
    std::optional<double> kotaGB;
    qint64 uyariSaat = 48;

    bool operator==(const SunucuAyari&) const = default;

    static QString zamanlamaAdi(Zamanlama z);
    static std::optional<Zamanlama> zamanlamaCoz(const QString& ad);

    // Every key optional (missing or null keeps the default); a wrong type or an unknown schedule
    // gives none.
    static std::optional<SunucuAyari> fromJson(const QJsonValue& v);
    // The absent optional fields are left out; the schedule is written as its name.
    QJsonValue toJson() const;

    // Derived values, computed on every call from the fields above; none of them fails.

    // The repository as restic names it: "sftp:" + adres + ":" + depoYolu.
    QString depo() const;
    // The server is set up: adres contains "@" and depoYolu is not empty.
    bool tanimli() const;
    // First and last piece of adres cut at every "@", empty pieces dropped; "" when none is left.
    QString kullanici() const;
    QString sunucu() const;
    // The server is one of the storage-box provider's hosts (a case-sensitive suffix test).
    bool storageBox() const;
    // anahtar when present (even empty), else our own key in the SSH folder.
    QString anahtarYolu() const;
    // host when not empty, else the name derived from the computer's name.
    QString hostAdi() const;

    // The host-name suffix of the storage-box provider's hosts.
    static QString storageBoxSoneki();
    // The folder of our own SSH key and known-hosts file: "<OMBREL_DURUM>/ssh" when that variable is
    // set and not empty, else "~/.ssh".
    static QString sshKlasoru();
    // The host name derived from a computer name (none: the system gives none, "mac" is used): lower
    // case, spaces as "-", only Unicode letters, numbers and "-" kept; "mac" when nothing is left,
    // because restic records its own host name for an empty one and retention would then find none.
    static QString turetilmisHostAdi(const std::optional<QString>& bilgisayarAdi);
};
