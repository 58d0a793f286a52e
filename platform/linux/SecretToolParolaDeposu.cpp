// The password store on Linux: the Secret Service (a keyring such as gnome-keyring) through secret-tool.

#include "platform/ParolaDeposu.h"

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

const QString secretTool = QStringLiteral("/usr/bin/secret-tool");

class SecretToolParolaDeposu final : public ParolaDeposu {
public:
    explicit SecretToolParolaDeposu(Calistirici& c) : calistirici_(c) {}

    Sonuc bul(const QString& servis, const QString& hesap) override {
        // Only the secret is captured: the tool's warnings go nowhere, so they never pass for it.
        return calistirici_.calistir(
            secretTool,
            {QStringLiteral("lookup"), QStringLiteral("service"), servis, QStringLiteral("account"), hesap},
            QString(), std::nullopt, QStringLiteral("/dev/null"));
    }

    Sonuc kaydet(const QString& servis, const QString& hesap, const QString& etiket,
                 const QString& parola) override {
        // secret-tool takes the whole standard input as the secret and replaces an item with the
        // same attributes.
        return calistirici_.calistir(secretTool,
                                     {QStringLiteral("store"), QStringLiteral("--label=") + etiket,
                                      QStringLiteral("service"), servis, QStringLiteral("account"), hesap},
                                     parola);
    }

private:
    Calistirici& calistirici_;
};

} // namespace

namespace ParolaDepolari {

std::unique_ptr<ParolaDeposu> sistem(Calistirici& calistirici) {
    return std::make_unique<SecretToolParolaDeposu>(calistirici);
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
