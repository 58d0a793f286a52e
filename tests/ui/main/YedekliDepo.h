#pragma once
// One real store for the window tests of a process: a loop volume with a gocryptfs image holding
// three dated copies made by three real backups of a folder with awkward names (blanks, quotes, a
// line break, bytes that are not UTF-8, a dotfile, ".DS_Store", a link to a folder, a picture), and
// the models the tests drive on it. Made at first use and taken down when the tests end.

#include "app/model/Model.h"
#include "tests/support/ElleSaat.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/TestDepo.h"

#include <QStringList>

class SahipDogrulama;
#include <functional>
#include <memory>
#include <optional>

class YedekliDepo {
public:
    // The store of this process; its `neden()` says why it could not be made.
    static YedekliDepo& al();
    static void kaldir();

    std::optional<QString> neden() const { return neden_; }
    GeciciOrtam& ortam() { return *ortam_; }
    // The backed-up folder ("<root>/ev/Belgeler"), stored in the copies as "Belgeler".
    QString kaynak() const { return ortam_->yol(QStringLiteral("ev/Belgeler")); }
    // The dated copies, oldest first.
    const QStringList& kopyalar() const { return kopyalar_; }
    // The folder the model's "Save Here" picker answers.
    QString secilen() const { return ortam_->yol(QStringLiteral("secilen")); }

    // A model on this store, without timer; the password check answers `dogrulama` (or nothing
    // when none), and the image is attached read-only when `ac`.
    std::unique_ptr<Model> model(bool ac = true, std::optional<bool> dogrulama = true);
    // The same with the password check `dogrulama` (it outlives the model).
    std::unique_ptr<Model> model(bool ac, SahipDogrulama& dogrulama);
    // Attaches (or detaches) the image from outside the model, as the command line does.
    bool imajiAc();
    bool imajiKapat();

    // A file's bytes at any path (byte-exact names), or "<missing>"; writes one, creating folders.
    static QByteArray icerik(const QString& yol);
    static void yaz(const QString& yol, const QByteArray& veri);

private:
    YedekliDepo();
    std::unique_ptr<GeciciOrtam> ortam_;
    std::unique_ptr<TestDepo> depo_;
    std::optional<QString> neden_;
    QStringList kopyalar_;
};

#define YEDEKLI_DEPO_YOKSA_ATLA(d)                                                                           \
    do {                                                                                                     \
        if ((d).neden()) GTEST_SKIP() << (d).neden()->toStdString();                                         \
    } while (0)

// A model on whatever state folder the environment names, without timer and without an agent
// that runs; the password check answers `dogrulama` (none: no check), "Save Here" answers `klasor`.
// With `baska`, the password check is that one.
std::unique_ptr<Model> testModeli(std::optional<bool> dogrulama = true,
                                  std::optional<QString> klasor = std::nullopt,
                                  SahipDogrulama* baska = nullptr);

// Processes events until `kosul` holds (at most 30 s); gives whether it held.
bool bekle(const std::function<bool()>& kosul);
