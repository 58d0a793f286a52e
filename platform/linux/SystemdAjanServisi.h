#pragma once
// The agent as a systemd user service: "<label>.service" runs the program, "<label>.path" and
// "<label>.timer" start it; all three in $XDG_CONFIG_HOME/systemd/user. Every call goes through
// "systemctl --user" and the program runner.

#include "platform/AjanServisi.h"

class SystemdAjanServisi final : public AjanServisi {
public:
    // `systemctl` is the program's absolute path; `klasor` the folder of the user's unit files.
    SystemdAjanServisi(Calistirici& calistirici, QString systemctl, QString klasor);

    bool yoneticiVar() override;
    QStringList dosyalar(const QString& etiket) override;
    std::optional<AjanIsi> goster(const QString& etiket) override;
    Sonuc yukle(const QString& etiket) override;
    Sonuc bosalt(const QString& etiket) override;
    Sonuc baslat(const QString& etiket) override;
    AjanDurumu durum(const QString& etiket) override;
    std::optional<QString> kaydiSil(const QString& etiket) override;

    // The folder of the user's unit files: $XDG_CONFIG_HOME (when absolute, else ~/.config) +
    // "/systemd/user".
    static QString varsayilanKlasor();

private:
    Sonuc systemctl(const QStringList& argumanlar);

    Calistirici& c_;
    QString systemctl_;
    QString klasor_;
};
