#pragma once
// A real encrypted image made with a known password inside a given folder, e.g. a test volume: a
// gocryptfs cipher folder, or an fscrypt-encrypted folder (on a volume that encrypts, which it
// prepares for fscrypt). When it ends, every attachment of it still in the mount table is detached
// and an fscrypt folder's key is removed from the kernel.

#include "platform/ImajAraci.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/types.h>

// The two kinds of image, for a test suite that runs once with each, and the instances' names
// ("gocryptfs", "fscrypt").
inline auto imajTurleri() {
    return ::testing::Values(ImajTuru::gocryptfs, ImajTuru::fscrypt);
}
inline std::string imajTuruAdi(const ::testing::TestParamInfo<ImajTuru>& bilgi) {
    return bilgi.param == ImajTuru::fscrypt ? "fscrypt" : "gocryptfs";
}

class TestImaji {
public:
    // Creates `klasor`/`ad` of kind `tur` with `parola`, locked. hata() tells why it could not.
    TestImaji(const QString& klasor, const QString& parola,
              const QString& ad = QStringLiteral("Ombrel.gocryptfs"), ImajTuru tur = ImajTuru::gocryptfs);
    ~TestImaji();
    TestImaji(const TestImaji&) = delete;
    TestImaji& operator=(const TestImaji&) = delete;

    // Why the image could not be made (for GTEST_SKIP or a failure), or none.
    const std::optional<QString>& hata() const { return hata_; }
    QString yol() const { return yol_; }

    // The process id of the gocryptfs daemon serving this image, found in /proc by its arguments;
    // -1 when none runs.
    pid_t daemonPid() const;

    // Detaches every attachment of this image (a plain detach, a lazy one for a dead mount) and
    // locks an fscrypt folder.
    void hepsiniAyir() const;

    // True while the kernel holds the key of this fscrypt folder (any user's claim).
    bool anahtarVar() const;

    ImajTuru tur() const { return tur_; }

    // What the disk shows of the image while it is locked: how many entries lie below its folder, and
    // which of them hold one of `adlar` in their path or `icerik` in their readable bytes; with
    // `birimDosyasi` (a loop volume's image file), "<volume>" when the volume's bytes hold either.
    struct Gorunen {
        int ogeler = 0;
        QStringList sizan;
    };
    Gorunen gorunen(const QStringList& adlar, const QByteArray& icerik,
                    const QString& birimDosyasi = {}) const;

    // Why real images of kind `tur` cannot be made here, or none.
    static std::optional<QString> kullanilamaz(ImajTuru tur = ImajTuru::gocryptfs);

    // An fscrypt configuration (FSCRYPT_CONF) like the machine's with the cheapest password hashing,
    // readable by every user.
    static QString ucuzAyarDosyasi();

    // The image name the system gives each kind.
    static QString varsayilanAd(ImajTuru tur);

private:
    QString yol_;
    ImajTuru tur_;
    std::optional<QString> hata_;
};

// Skips the running test when gocryptfs cannot be used here or the image could not be made.
#define TEST_IMAJI_YOKSA_ATLA(imaj)                                                                          \
    do {                                                                                                     \
        if ((imaj).hata()) GTEST_SKIP() << (imaj).hata()->toStdString();                                     \
    } while (0)
