#pragma once
// A complete backup store for one test in one call: a loop-mounted ext4 volume with a fixed UUID, an
// encrypted image of either kind on it (named as the system names that kind) with a known password (given to
// the program through OMBREL_TEST_PAROLA, which counts in test mode only), and settings that name both. Needs
// root, loop devices and /dev/fuse; `neden()` tells why it cannot be made, for GTEST_SKIP.

#include "core/Ayarlar.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/LoopBirim.h"
#include "tests/support/TestImaji.h"

#include <memory>

class TestDepo {
public:
    static inline const QString parola = QStringLiteral("deneme parolası 1");

    // Creates the volume (`boyutMiB` MiB) and the image of kind `tur`, and writes settings with
    // `ayarlar` filled in (diskUUID, imajAdi) to the test's state folder.
    explicit TestDepo(GeciciOrtam& ortam, Ayarlar ayarlar = Ayarlar(), int boyutMiB = 256,
                      ImajTuru tur = ImajTuru::gocryptfs);

    std::optional<QString> neden() const { return neden_; }
    QString birim() const { return birim_ ? birim_->baglamaNoktasi() : QString(); }
    QString imaj() const { return imaj_ ? imaj_->yol() : QString(); }
    TestImaji& testImaji() { return *imaj_; }
    // The process id of the daemon serving the image while it is attached, else -1.
    pid_t daemonPid() const { return imaj_ ? imaj_->daemonPid() : -1; }
    LoopBirim& loop() { return *birim_; }
    Ayarlar& ayarlar() { return ayarlar_; }
    // Writes the (changed) settings again.
    void ayarlariKaydet() const;

private:
    std::unique_ptr<LoopBirim> birim_;
    std::unique_ptr<TestImaji> imaj_;
    Ayarlar ayarlar_;
    std::optional<QString> neden_;
};

#define TEST_DEPOSU_YOKSA_ATLA(depo)                                                                         \
    do {                                                                                                     \
        if ((depo).neden()) GTEST_SKIP() << (depo).neden()->toStdString();                                   \
    } while (0)
