#pragma once
// The login item as an XDG autostart entry: "<label>.desktop" in $XDG_CONFIG_HOME/autostart, which
// the desktop session starts at login. The session reads it only then, so nothing is loaded now.

#include "platform/GirisOgesi.h"

class XdgGirisOgesi final : public GirisOgesi {
public:
    // `klasor` is the autostart folder.
    explicit XdgGirisOgesi(QString klasor) : klasor_(std::move(klasor)) {}

    QString yol(const QString& etiket) override;
    QByteArray istenen(const QString& etiket, const QString& calistirilabilir) override;
    bool guncel(const QString& etiket, const QString& calistirilabilir) override;
    // GLib's sessions refuse an entry whose Exec line holds a "%" outside a field code (the file's
    // "%%" included): such a path would open nothing at login.
    [[nodiscard]] std::optional<QString> yolHatasi(const QString& calistirilabilir) override;
    [[nodiscard]] std::optional<QString> yaz(const QString& etiket, const QString& calistirilabilir) override;
    void bosalt(const QString& etiket) override;
    bool izinli(const QString& etiket) override;

    // $XDG_CONFIG_HOME (when absolute, else ~/.config) + "/autostart".
    static QString varsayilanKlasor();

private:
    QString klasor_;
};
