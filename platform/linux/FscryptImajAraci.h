#pragma once
// The encrypted image as a folder that the file system encrypts itself (fscrypt, v2 policies): the
// `fscrypt` tool adds and removes its key, and a bind mount shows the unlocked folder at the mount
// point (read-only for a read-only attach, so nothing written through it can change the folder).

#include "platform/ImajAraci.h"

#include <QMap>

class FscryptImajAraci final : public ImajAraci {
public:
    explicit FscryptImajAraci(Calistirici& c) : calistirici_(c) {}

    Sonuc olustur(const QString& imaj, const QString& parola) override;
    Sonuc bagla(const QString& imaj, const QString& hedef, const QString& parola, bool salt) override;
    // Unmounts the bind mount at `hedef`, then removes the folder's key unless another attachment
    // still shows it. Fails while the key stays (a file inside is still open); the next call for the
    // same `hedef` tries the lock again.
    Sonuc ayir(const QString& hedef, bool tembel) override;
    std::vector<ImajBaglamasi> baglamalar(const QString& imaj, const QString& hedef) override;
    bool canli(const QString& hedef) override;
    void esitle() override;
    ImajTuru tur(const QString& imaj) override;
    BirimDestegi destek(const QString& birim) override;
    Sonuc hazirla(const QString& birim) override;

    // True when a detach at `hedef` unmounted the folder but could not remove its key yet.
    bool kilitBekliyor(const QString& hedef) const { return bekleyen_.contains(hedef); }

    // The machine-wide configuration the tool needs.
    static QString ayarDosyasi() { return QStringLiteral("/etc/fscrypt.conf"); }

private:
    // Removes the key of `klasor` and checks that it is gone. 0 when it is.
    Sonuc kilitle(const QString& klasor);

    Calistirici& calistirici_;
    QMap<QString, QString> bekleyen_; // mount point -> folder whose key is still present
};
