#pragma once
// The encrypted image as a folder that the file system encrypts itself (fscrypt, v2 policies): the
// `fscrypt` tool adds and removes its key, and the mount point becomes a symbolic link to the
// unlocked folder, which needs no root. The link stays until the key is gone, so a lock that could
// not finish (a file still open) is finished by the next detach, in this process or another.

#include "platform/ImajAraci.h"

class FscryptImajAraci final : public ImajAraci {
public:
    explicit FscryptImajAraci(Calistirici& c) : calistirici_(c) {}

    Sonuc olustur(const QString& imaj, const QString& parola) override;
    Sonuc bagla(const QString& imaj, const QString& hedef, const QString& parola, bool salt) override;
    Sonuc anahtarlaBagla(const QString& imaj, const QString& hedef, const QByteArray& anahtar,
                         bool salt) override;
    Sonuc anahtarEkle(const QString& imaj, const QString& parola, const QByteArray& anahtar,
                      const QString& makine) override;
    // Removes the folder's key and then the link at `hedef` (a bind mount left by an earlier version
    // is unmounted first). Fails while the key stays (a file inside is still open); the link then
    // stays too, and the next call for the same `hedef` tries the lock again.
    Sonuc ayir(const QString& hedef, bool tembel) override;
    Sonuc kilitle(const QString& imaj) override;
    std::vector<ImajBaglamasi> baglamalar(const QString& imaj, const QString& hedef) override;
    bool canli(const QString& hedef) override;
    bool yazilabilir(const QString& hedef) override;
    void esitle(const QString& hedef) override;
    std::optional<ImajKimligi> kimlik(const QString& imaj) override;
    std::variant<int, QString> tut(const QString& hedef) override;
    std::variant<ImajKimligi, QString> tutulanKimlik(const QString& hedef, int fd) override;
    std::optional<QString> parolaKoruyucusu(const QString& imaj) override;
    ImajTuru tur(const QString& imaj) override;
    BirimDestegi destek(const QString& birim) override;
    Sonuc hazirla(const QString& birim) override;

    // The machine-wide configuration the tool needs.
    static QString ayarDosyasi() { return QStringLiteral("/etc/fscrypt.conf"); }

private:
    // Removes the key of `klasor` and checks that the tool says the folder is locked. 0 when it is.
    Sonuc kilidiKaldir(const QString& klasor);
    // Unlocks `klasor` with `kilitAc` (the tool's unlock, given its arguments), then shows it at
    // `hedef`; a key added here is removed again when the link cannot be made. Only a folder of this
    // user's own, mode 0700, is opened. A key this user added already spares the unlock, except
    // `parolayla`: a password is proved by the unlock every time.
    Sonuc ac(const QString& klasor, const QString& hedef, bool salt, bool parolayla,
             const std::function<Sonuc()>& kilitAc);
    // Takes the daily key protectors that this program gave the policy `politika` for the computer
    // tagged `makine` before the one named `yeni` (and those of a version that tagged none) off it,
    // and destroys each that no other policy of the volume `nokta` uses. Other computers' keys stay.
    void eskiAnahtarlariKaldir(const QString& nokta, const QString& politika, const QString& taban,
                               const QString& makine, const QString& yeni);

    Calistirici& calistirici_;
};
