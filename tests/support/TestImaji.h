#pragma once
// A real encrypted image (a gocryptfs cipher folder) made with a known password inside a given folder,
// e.g. a test volume. When it ends, every attachment of it still in the mount table is detached.

#include <QString>
#include <optional>
#include <sys/types.h>

class TestImaji {
public:
    // Creates `klasor`/`ad` with `parola`. hata() tells why it could not.
    TestImaji(const QString& klasor, const QString& parola,
              const QString& ad = QStringLiteral("Ombrel.gocryptfs"));
    ~TestImaji();
    TestImaji(const TestImaji&) = delete;
    TestImaji& operator=(const TestImaji&) = delete;

    // Why the image could not be made (for GTEST_SKIP or a failure), or none.
    const std::optional<QString>& hata() const { return hata_; }
    QString yol() const { return yol_; }

    // The process id of the gocryptfs daemon serving this image, found in /proc by its arguments;
    // -1 when none runs.
    pid_t daemonPid() const;

    // Detaches every attachment of this image (a plain detach, a lazy one for a dead mount).
    void hepsiniAyir() const;

    // Why real gocryptfs attachments cannot be made here, or none.
    static std::optional<QString> kullanilamaz();

private:
    QString yol_;
    std::optional<QString> hata_;
};

// Skips the running test when gocryptfs cannot be used here or the image could not be made.
#define TEST_IMAJI_YOKSA_ATLA(imaj)                                                                          \
    do {                                                                                                     \
        if ((imaj).hata()) GTEST_SKIP() << (imaj).hata()->toStdString();                                     \
    } while (0)
