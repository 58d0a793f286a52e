#include "server/GizliDepo.h"

#include <QStringList>

namespace {

const QString secretTool = QStringLiteral("/usr/bin/secret-tool");

// The Secret Service through secret-tool: the attributes "service" and "account" name an item;
// "store" reads the secret from standard input and replaces an item with the same attributes.
class SecretTool final : public GizliDepo {
public:
    explicit SecretTool(Calistirici& c) : calistirici_(c) {}

    Sonuc bul(const QString& servis, const QString& hesap) override {
        // The error output goes to the null device, so that the tool's messages never pass for the secret.
        Sonuc s = calistirici_.calistir(
            secretTool,
            {QStringLiteral("lookup"), QStringLiteral("service"), servis, QStringLiteral("account"), hesap},
            std::nullopt, std::nullopt, QStringLiteral("/dev/null"));
        // secret-tool answers 0 with no output when nothing matches.
        if (s.kod == 0 && s.cikti.isEmpty()) s.kod = 1;
        return s;
    }

    Sonuc kaydet(const QString& servis, const QString& hesap, const QString& etiket,
                 const QString& parola) override {
        return calistirici_.calistir(secretTool,
                                     {QStringLiteral("store"), QStringLiteral("--label=") + etiket,
                                      QStringLiteral("service"), servis, QStringLiteral("account"), hesap},
                                     parola);
    }

private:
    Calistirici& calistirici_;
};

} // namespace

std::unique_ptr<GizliDepo> GizliDepo::sistem(Calistirici& calistirici) {
    return std::make_unique<SecretTool>(calistirici);
}
