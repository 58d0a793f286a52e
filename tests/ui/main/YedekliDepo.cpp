#include "tests/ui/main/YedekliDepo.h"

#include "app/model/AjanDenetimi.h"
#include "core/Dosya.h"
#include "core/Kopyalar.h"
#include "core/Yol.h"
#include "platform/Klasor.h"
#include "platform/SahipDogrulama.h"
#include "platform/YolKodu.h"
#include "tests/support/Program.h"
#include "tests/support/DerinDosya.h"

#include <QDir>
#include <QImage>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// An agent that is never started: the window tests drive the model, not backups.
class BosAjan final : public AjanDenetimi {
public:
    bool dokunulur() override { return false; }
    bool hazir() override { return false; }
    bool kurulu() override { return true; }
    std::optional<QString> kur() override { return std::nullopt; }
    void kaldir() override {}
    Sonuc baslat() override { return {0, QString()}; }
};

// The owner's proof answers as told, at once.
class SahteDogrulama final : public SahipDogrulama {
public:
    explicit SahteDogrulama(bool cevap) : cevap_(cevap) {}
    void dogrula(const QString&, std::function<void(bool)> sonuc) override { sonuc(cevap_); }

private:
    bool cevap_;
};

std::unique_ptr<YedekliDepo>& tek() {
    static std::unique_ptr<YedekliDepo> d;
    return d;
}

// The model and what it was given live and die together.
struct ModelSahibi {
    ElleSaat saat;
    BosAjan ajan;
    std::unique_ptr<SahteDogrulama> dogrulama;
};

class DepoOrtami final : public ::testing::Environment {
public:
    void TearDown() override { YedekliDepo::kaldir(); }
};

[[maybe_unused]] ::testing::Environment* const ortamKaydi =
    ::testing::AddGlobalTestEnvironment(new DepoOrtami);

} // namespace

bool bekle(const std::function<bool()>& kosul) {
    return QTest::qWaitFor(kosul, 30000);
}

YedekliDepo& YedekliDepo::al() {
    if (!tek()) tek().reset(new YedekliDepo());
    return *tek();
}

void YedekliDepo::kaldir() {
    if (tek() && !tek()->neden_) tek()->imajiKapat();
    tek().reset();
}

void YedekliDepo::yaz(const QString& yol, const QByteArray& veri) {
    DerinDosya::yaz(yol, veri);
}

QByteArray YedekliDepo::icerik(const QString& yol) {
    return DerinDosya::oku(yol);
}

YedekliDepo::YedekliDepo() : ortam_(std::make_unique<GeciciOrtam>()) {
    ortam_->ayarla("OMBREL_COP", ortam_->yol(QStringLiteral("cop")));
    QDir().mkpath(ortam_->yol(QStringLiteral("cop")));
    QDir().mkpath(secilen());
    const QString k = kaynak();
    const QStringList dosyalar{QStringLiteral("a b \"q\".txt"),    QStringLiteral("iki\nsat\u0131r.txt"),
                               YolKodu::metin("caf\xe9 \xff.txt"), QStringLiteral("R\u00e9sum\u00e9.txt"),
                               QStringLiteral("dosya2.txt"),       QStringLiteral("dosya10.txt"),
                               QStringLiteral(".gizli"),           QStringLiteral(".DS_Store"),
                               QStringLiteral("alt/derin.txt"),    QStringLiteral("Zeta/z.txt"),
                               QStringLiteral("geri/h.txt")};
    for (const QString& d : dosyalar)
        yaz(k + QLatin1Char('/') + d, d.toUtf8() + "\n");
    QImage resim(64, 48, QImage::Format_RGB32);
    resim.fill(QColor(200, 40, 40));
    QDir().mkpath(k);
    resim.save(k + QStringLiteral("/foto.png"));
    (void)!::symlink("alt", QFile::encodeName(k + QStringLiteral("/alt-bag")).constData());

    Ayarlar a;
    a.kaynaklar = {k};
    a.otomatikCikar = false;
    depo_ = std::make_unique<TestDepo>(*ortam_, a);
    if (depo_->neden()) {
        neden_ = depo_->neden();
        return;
    }
    // Three backups; the report and the undo file change between them. Copies are named in local
    // time, so runs in time zones three and two hours behind UTC give names of three different
    // hours, which the hourly thinning keeps all.
    const QString bolgeler[] = {QStringLiteral("OMB3"), QStringLiteral("OMB2"), qEnvironmentVariable("TZ")};
    for (int n = 1; n <= 3; ++n) {
        yaz(k + QStringLiteral("/rapor.txt"), "rapor " + QByteArray::number(n) + "\n");
        yaz(k + QStringLiteral("/geri/g.txt"), "g " + QByteArray::number(n) + "\n");
        // Each version of the same size gets its own modification time, so the copier's quick
        // check (size and time) never takes a changed file for the one before.
        for (const char* ad : {"/rapor.txt", "/geri/g.txt"}) {
            const struct timespec zaman[2] = {{1700000000 + n * 3600, 0}, {1700000000 + n * 3600, 0}};
            ::utimensat(AT_FDCWD, QFile::encodeName(k + QLatin1String(ad)).constData(), zaman, 0);
        }
        const ProgramSonucu s =
            ombrel({QStringLiteral("--yedekle")}, {{QStringLiteral("TZ"), bolgeler[n - 1]}});
        if (s.kod != 0) {
            neden_ = QStringLiteral("the backup failed: ") + Dosya::oku(Yol::gunluk()).value_or(QString());
            return;
        }
    }
    // What stands on this computer now differs from every copy.
    yaz(k + QStringLiteral("/rapor.txt"), "rapor simdi\n");
    yaz(k + QStringLiteral("/geri/g.txt"), "g simdi\n");
    if (!imajiAc()) {
        neden_ = QStringLiteral("the image could not be attached");
        return;
    }
    kopyalar_ = Kopyalar::liste();
    if (kopyalar_.size() != 3) neden_ = QStringLiteral("three copies expected, got %1").arg(kopyalar_.size());
}

bool YedekliDepo::imajiAc() {
    return ombrel({QStringLiteral("--ac")}).kod == 0;
}

bool YedekliDepo::imajiKapat() {
    return ombrel({QStringLiteral("--kapat")}).kod == 0;
}

std::unique_ptr<Model> YedekliDepo::model(bool ac, std::optional<bool> dogrulama) {
    if (ac) imajiAc();
    auto m = testModeli(dogrulama, secilen());
    m->kopyalarYenile();
    m->isleriBekle();
    return m;
}

std::unique_ptr<Model> YedekliDepo::model(bool ac, SahipDogrulama& dogrulama) {
    if (ac) imajiAc();
    auto m = testModeli(std::nullopt, secilen(), &dogrulama);
    m->kopyalarYenile();
    m->isleriBekle();
    return m;
}

std::unique_ptr<Model> testModeli(std::optional<bool> dogrulama, std::optional<QString> klasor,
                                  SahipDogrulama* baska) {
    // The model's helpers live as long as the model.
    auto* sahip = new ModelSahibi;
    if (dogrulama) sahip->dogrulama = std::make_unique<SahteDogrulama>(*dogrulama);
    ModelOrtami o;
    o.saat = &sahip->saat;
    o.ajan = &sahip->ajan;
    o.dogrulama = baska ? baska : sahip->dogrulama.get();
    o.zamanlayici = false;
    o.klasorSec = [klasor] { return klasor; };
    o.goster = [](const QString&) {};
    auto m = std::make_unique<Model>(o);
    QObject::connect(m.get(), &QObject::destroyed, [sahip] { delete sahip; });
    m->isleriBekle();
    return m;
}
