#pragma once
// The agent as a systemd user service: "<label>.service" runs the program, "<label>.path" and
// "<label>.timer" start it; all three in $XDG_CONFIG_HOME/systemd/user. Every call goes through
// "systemctl --user" and the program runner.

#include "platform/AjanServisi.h"

#include <QByteArray>
#include <mutex>
#include <optional>

class SystemdAjanServisi final : public AjanServisi {
public:
    // `systemctl` is the program's absolute path; `klasor` the folder of the user's unit files.
    SystemdAjanServisi(Calistirici& calistirici, QString systemctl, QString klasor);

    // Asked of the manager once, and again only when its sockets in $XDG_RUNTIME_DIR ("systemd/private",
    // "bus") appear, go or are made anew: a window asks on every refresh, and where no manager runs each
    // question has the session bus start a program for nothing. Thread-safe.
    bool yoneticiVar() override;
    QStringList dosyalar(const QString& etiket) override;
    std::optional<std::vector<AjanDosyasi>> istenen(const QString& etiket, const QString& calistirilabilir,
                                                    const QString& sablonKlasoru) override;
    [[nodiscard]] std::optional<QString> yolHatasi(const QString& calistirilabilir) override;
    bool guncel(const std::vector<AjanDosyasi>& istenen) override;
    std::optional<QString> program(const QString& etiket) override;
    std::optional<AjanIsi> goster(const QString& etiket) override;
    Sonuc yukle(const QString& etiket) override;
    Sonuc bosalt(const QString& etiket) override;
    Sonuc yenidenOku() override;
    Sonuc baslat(const QString& etiket) override;
    AjanDurumu durum(const QString& etiket) override;
    [[nodiscard]] std::optional<QString> kaydiSil(const QString& etiket) override;

    // The folder of the user's unit files: $XDG_CONFIG_HOME (when absolute, else ~/.config) +
    // "/systemd/user".
    static QString varsayilanKlasor();

    // A program path as the first word of an ExecStart line: in double quotes, "%" doubled so that
    // no specifier is expanded. "$" stays single: systemd expands no variable in the program's path.
    static QString execYolu(const QString& calistirilabilir);

    // The first word of an ExecStart value with its quotes and escapes removed, or none when it
    // has none.
    static std::optional<QString> ilkKelime(const QString& deger);

    // The settings of a unit file as "[Section]Key=value" texts, sorted: comments, blank lines and
    // blanks around "=" left out, continued lines joined.
    static QStringList ayarlar(const QByteArray& metin);

private:
    Sonuc systemctl(const QStringList& argumanlar);

    Calistirici& c_;
    QString systemctl_;
    QString klasor_;
    // The last answer of yoneticiVar and the state of the manager's sockets it was given for.
    std::mutex yoneticiKilidi_;
    std::optional<bool> yoneticiCevabi_;
    QByteArray yoneticiIzi_;
};
