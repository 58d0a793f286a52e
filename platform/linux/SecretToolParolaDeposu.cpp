// The password store on Linux: the Secret Service (a keyring such as gnome-keyring) through secret-tool.

#include "platform/ParolaDeposu.h"

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

const QString secretTool = QStringLiteral("/usr/bin/secret-tool");
// coreutils' timeout: ends the tool (TERM, then KILL 2 s later) when it outlives its limit, and
// answers 124 or 137 then, which every caller reads as "not found" or "not stored".
const QString zamanAsimi = QStringLiteral("/usr/bin/timeout");
const QString dbusSend = QStringLiteral("/usr/bin/dbus-send");

class SecretToolParolaDeposu final : public ParolaDeposu {
public:
    SecretToolParolaDeposu(Calistirici& c, double sureSn) : calistirici_(c), sureSn_(sureSn) {}

    Sonuc bul(const QString& servis, const QString& hesap) override {
        // Only the secret is captured: the tool's warnings go nowhere, so they never pass for it.
        return calistirici_.calistir(zamanAsimi,
                                     sinirli({QStringLiteral("lookup"), QStringLiteral("service"), servis,
                                              QStringLiteral("account"), hesap}),
                                     QString(), std::nullopt, QStringLiteral("/dev/null"));
    }

    Sonuc kaydet(const QString& servis, const QString& hesap, const QString& etiket,
                 const QString& parola) override {
        // secret-tool takes the whole standard input as the secret and replaces an item with the
        // same attributes.
        return calistirici_.calistir(
            zamanAsimi,
            sinirli({QStringLiteral("store"), QStringLiteral("--label=") + etiket, QStringLiteral("service"),
                     servis, QStringLiteral("account"), hesap}),
            parola);
    }

    ParolaDepoDurumu durum() override {
        // The Secret Service's default collection tells whether it is locked; asking starts a
        // keyring the bus knows how to start, and unlocks nothing.
        const Sonuc s = calistirici_.calistir(
            zamanAsimi,
            {QStringLiteral("--kill-after=2"), QStringLiteral("10"), dbusSend, QStringLiteral("--session"),
             QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.secrets"),
             QStringLiteral("/org/freedesktop/secrets/aliases/default"),
             QStringLiteral("org.freedesktop.DBus.Properties.Get"),
             QStringLiteral("string:org.freedesktop.Secret.Collection"), QStringLiteral("string:Locked")});
        if (s.kod == 0)
            return s.cikti.contains(QLatin1String("boolean true")) ? ParolaDepoDurumu::kilitli
                                                                   : ParolaDepoDurumu::acik;
        // A service without a default collection answers all the same; a bus without one, or none
        // at all, does not.
        if (s.cikti.contains(QLatin1String("org.freedesktop.DBus.Error.UnknownObject")) ||
            s.cikti.contains(QLatin1String("org.freedesktop.Secret.Error.NoSuchObject")))
            return ParolaDepoDurumu::acik;
        return ParolaDepoDurumu::yok;
    }

private:
    // The arguments that run secret-tool with `arguman` under the time limit. A keyring that never
    // answers (a hung Secret Service, a bus that accepts and stays silent, an unlock prompt nobody
    // sees) would otherwise hold the run forever.
    QStringList sinirli(const QStringList& arguman) const {
        return QStringList{QStringLiteral("--kill-after=2"), QString::number(sureSn_, 'f', 3), secretTool} +
               arguman;
    }

    Calistirici& calistirici_;
    double sureSn_;
};

} // namespace

namespace ParolaDepolari {

std::unique_ptr<ParolaDeposu> sistem(Calistirici& calistirici, double sureSn) {
    return std::make_unique<SecretToolParolaDeposu>(calistirici, sureSn);
}

QString hesapAdi() {
    long boy = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> tampon(boy > 0 ? static_cast<size_t>(boy) : 16384);
    struct passwd pw {};
    struct passwd* sonuc = nullptr;
    if (::getpwuid_r(::getuid(), &pw, tampon.data(), tampon.size(), &sonuc) == 0 && sonuc)
        return QString::fromLocal8Bit(sonuc->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace ParolaDepolari
