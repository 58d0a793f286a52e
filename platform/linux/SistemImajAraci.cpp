// The system's image tool: each call goes to the kind of image the disk or the mount table shows.

#include "platform/ImajAraci.h"

#include "platform/Baglamalar.h"
#include "platform/Iz.h"
#include "platform/linux/FscryptImajAraci.h"
#include "platform/linux/ImajYollari.h"

#include <QFileInfo>
#include <unistd.h>

namespace {

// What the volume offers, for the traces.
const char* destekAdi(BirimDestegi::Hal h) {
    switch (h) {
    case BirimDestegi::Hal::fscrypt:
        return "the volume encrypts folders";
    case BirimDestegi::Hal::hazirlik:
        return "the volume is not prepared for fscrypt";
    case BirimDestegi::Hal::kapali:
        return "the volume's encrypt feature is off";
    case BirimDestegi::Hal::gocryptfs:
        break;
    }
    return "the volume has no native encryption";
}

class SistemImajAraci final : public ImajAraci {
public:
    explicit SistemImajAraci(Calistirici& c) : gocryptfs_(ImajAraclari::gocryptfs(c)), fscrypt_(c) {}

    Sonuc olustur(const QString& imaj, const QString& parola) override {
        // A new image is native wherever the volume is ready for it (the caller prepares the volume),
        // unless its name asks for the other tool.
        const QString birim = QFileInfo(imaj).absolutePath();
        const bool adiGocryptfs = imaj.endsWith(QLatin1String(".gocryptfs"));
        const BirimDestegi::Hal hal =
            adiGocryptfs ? BirimDestegi::Hal::gocryptfs : fscrypt_.destek(birim).hal;
        const bool yerli = !adiGocryptfs && hal == BirimDestegi::Hal::fscrypt;
        qCDebug(izPlatform) << "new store" << imaj << "of kind" << (yerli ? "fscrypt:" : "gocryptfs:")
                            << (adiGocryptfs ? "its name asks for gocryptfs" : destekAdi(hal));
        if (yerli) return fscrypt_.olustur(imaj, parola);
        return gocryptfs_->olustur(imaj, parola);
    }

    Sonuc bagla(const QString& imaj, const QString& hedef, const QString& parola, bool salt) override {
        return sec(tur(imaj)).bagla(imaj, hedef, parola, salt);
    }

    Sonuc anahtarlaBagla(const QString& imaj, const QString& hedef, const QByteArray& anahtar,
                         bool salt) override {
        return sec(tur(imaj)).anahtarlaBagla(imaj, hedef, anahtar, salt);
    }

    Sonuc anahtarEkle(const QString& imaj, const QString& parola, const QByteArray& anahtar,
                      const QString& makine) override {
        return sec(tur(imaj)).anahtarEkle(imaj, parola, anahtar, makine);
    }

    Sonuc ayir(const QString& hedef, bool tembel) override { return baglanan(hedef).ayir(hedef, tembel); }

    Sonuc kilitle(const QString& imaj) override { return sec(tur(imaj)).kilitle(imaj); }

    std::vector<ImajBaglamasi> baglamalar(const QString& imaj, const QString& hedef) override {
        std::vector<ImajBaglamasi> r = gocryptfs_->baglamalar(imaj, hedef);
        for (ImajBaglamasi& b : fscrypt_.baglamalar(imaj, hedef))
            r.push_back(std::move(b));
        return r;
    }

    bool canli(const QString& hedef) override { return baglanan(hedef).canli(hedef); }

    bool yazilabilir(const QString& hedef) override { return baglanan(hedef).yazilabilir(hedef); }

    void esitle(const QString& hedef) override { baglanan(hedef).esitle(hedef); }

    ImajTuru tur(const QString& imaj) override {
        if (gocryptfs_->tur(imaj) == ImajTuru::gocryptfs) return ImajTuru::gocryptfs;
        return fscrypt_.tur(imaj);
    }

    std::optional<ImajKimligi> kimlik(const QString& imaj) override { return sec(tur(imaj)).kimlik(imaj); }

    std::variant<int, QString> tut(const QString& hedef) override { return baglanan(hedef).tut(hedef); }

    std::variant<ImajKimligi, QString> tutulanKimlik(const QString& hedef, int fd) override {
        return baglanan(hedef).tutulanKimlik(hedef, fd);
    }

    std::optional<QString> parolaKoruyucusu(const QString& imaj) override {
        return sec(tur(imaj)).parolaKoruyucusu(imaj);
    }

    BirimDestegi destek(const QString& birim) override { return fscrypt_.destek(birim); }

    Sonuc hazirla(const QString& birim) override { return fscrypt_.hazirla(birim); }

private:
    // An image that is neither (missing, or a plain folder) goes to gocryptfs, whose words about it
    // have always been the answer.
    ImajAraci& sec(ImajTuru t) {
        if (t == ImajTuru::fscrypt) return fscrypt_;
        return *gocryptfs_;
    }

    // The tool of what is attached at `hedef`: the newest mount there, or the link to a folder.
    ImajAraci& baglanan(const QString& hedef) {
        const QString h = ImajYollari::kanonikHedef(hedef);
        std::optional<Baglama> son;
        for (const Baglama& b : Baglamalar::liste())
            if (b.hedef == h) son = b;
        if (son) return son->tur.startsWith(QLatin1String("fuse")) ? *gocryptfs_ : fscrypt_;
        return ImajAraclari::klasorBagi(h) ? static_cast<ImajAraci&>(fscrypt_) : *gocryptfs_;
    }

    std::unique_ptr<ImajAraci> gocryptfs_;
    FscryptImajAraci fscrypt_;
};

} // namespace

namespace ImajAraclari {

std::unique_ptr<ImajAraci> sistem(Calistirici& calistirici) {
    return std::make_unique<SistemImajAraci>(calistirici);
}

std::unique_ptr<ImajAraci> fscrypt(Calistirici& calistirici) {
    return std::make_unique<FscryptImajAraci>(calistirici);
}

} // namespace ImajAraclari
