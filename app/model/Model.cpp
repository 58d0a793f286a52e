/*
 * Fills the gaps in the given environment with the system's own services, loads the saved state,
 * then starts the worker thread and the first tick. Work leaves the main thread through
 * `kuyrugaKoy` or `havuzaKoy`: the job runs elsewhere and returns a closure, which `yayinla`
 * queues back to the main thread to publish. `bekleyen_` counts the jobs still out, and
 * `isleriBekle` relies on it. The setters signal real changes only, and shutdown lets the jobs
 * finish before the worker object goes.
 */
#include "app/model/Model.h"

#include "app/agent/Acilis.h"
#include "app/model/AjanDenetimi.h"
#include "app/model/Saat.h"
#include "app/lifecycle/Varsayilanlar.h"
#include "app/lifecycle/Yenilikler.h"
#include "core/Deneme.h"
#include "core/GeriYukle.h"
#include "core/Kopyalar.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The agent's approval as the permission check asks for it, from an agent given to the model.
class DenetimSorgusu final : public AjanSorgusu {
public:
    explicit DenetimSorgusu(AjanDenetimi& ajan) : ajan_(ajan) {}
    bool kurulu() override { return ajan_.kurulu(); }
    AjanDurumu durum() override { return AjanDurumu::etkin; }

private:
    // Not owned: the agent must outlive this query.
    AjanDenetimi& ajan_;
};

} // namespace

Model::Model(ModelOrtami ortam, QObject* ust) : QObject(ust), ortam_(std::move(ortam)) {
    if (!ortam_.saat) ortam_.saat = &sistemSaati();
    if (!ortam_.ajan) {
        varsayilanAjan_ = std::make_unique<KurulumAjanDenetimi>();
        ortam_.ajan = varsayilanAjan_.get();
    }
    // Comes after the agent is settled, because the default query is built on it.
    if (!ortam_.ajanSorgusu) {
        // The installer's own answer on the system's agent; on a given agent, that agent's.
        if (varsayilanAjan_)
            varsayilanSorgu_ = std::make_unique<Kurulum::KurulumAjanSorgusu>(varsayilanAjan_->ortam());
        else
            varsayilanSorgu_ = std::make_unique<DenetimSorgusu>(*ortam_.ajan);
        ortam_.ajanSorgusu = varsayilanSorgu_.get();
    }
    // Each hook is filled on its own, so a caller can replace one and keep the system's answer for
    // the others.
    if (!ortam_.acilis.ilkAcilis) ortam_.acilis.ilkAcilis = [] { return Acilis::ilkAcilis(); };
    if (!ortam_.acilis.acik) ortam_.acilis.acik = [] { return Acilis::acik(); };
    if (!ortam_.acilis.izinli) ortam_.acilis.izinli = [] { return Acilis::izinli(); };
    if (!ortam_.acilis.ac) ortam_.acilis.ac = [] { return Acilis::ac(); };
    if (!ortam_.acilis.kapat) ortam_.acilis.kapat = [] { Acilis::kapat(); };
    if (!ortam_.varsayilanlar) ortam_.varsayilanlar = [] { return Varsayilanlar::ac(); };
    if (!ortam_.yeniliklerGosterilmeli)
        ortam_.yeniliklerGosterilmeli = [] { return Yenilikler::gosterilmeli(); };

    // The properties in their declared order, so the files are read in this order too.
    a_.asamaZamani = ortam_.saat->simdi();
    ayarlar_ = Ayarlar::yukle();
    const auto modal = Deneme::ayar(QStringLiteral("OMBREL_MODAL"));
    yeniliklerAcik_ = (ortam_.yeniliklerGosterilmeli && ortam_.yeniliklerGosterilmeli()) ||
                      (modal && *modal == QStringLiteral("sayfa"));
    kayitlar_ = GeriYukle::kayitlar();
    gecmis_ = Kopyalar::gecmis();
    // Both are read in every mode, not only in test mode.
    olcek_ = Bolumler::olcekCoz(qEnvironmentVariable("OMBREL_OLCEK")).value_or(Olcek::ay);
    sonuc_ = YedekSonucu::oku();
    bolum_ = Bolumler::bolumCoz(qEnvironmentVariable("OMBREL_BOLUM")).value_or(Bolum::genel);
    sunucuDurum_ = SunucuDurum::oku(ayarlar_.sunucu.depo());
    acilisTeklif_ = ortam_.acilis.ilkAcilis();
    acilis_ = ortam_.acilis.acik();
    acilisIzinli_ = true;

    kuyruk_.setObjectName(QStringLiteral("ombrel.olcum"));
    // Created without a parent, since Qt refuses to move an object that has one to another thread;
    // the destructor deletes it instead.
    isci_ = new QObject;
    isci_->moveToThread(&kuyruk_);
    kuyruk_.start();

    yenile();
    if (ortam_.zamanlayici) tekrarla();
}

Model::~Model() {
    // Pool jobs use `ortam_` and post to this object, so they must end while it is still whole.
    // The worker object is deleted only once its thread has stopped.
    havuz_.waitForDone();
    kuyruk_.quit();
    kuyruk_.wait();
    delete isci_;
}

void Model::tekrarla() {
    // Armed again only after `yenile` returns, so a slow tick delays the next one and ticks do not
    // pile up.
    ortam_.saat->sonra(1.5, this, [this] {
        yenile();
        tekrarla();
    });
}

// --- Work off the main thread ---

void Model::yayinla(std::function<void()> sonuc) {
    QMetaObject::invokeMethod(
        this,
        [this, sonuc = std::move(sonuc)] {
            // Lowered on the main thread, like the raises, so the counter needs no lock. It drops
            // even when the job returned an empty closure.
            --bekleyen_;
            if (sonuc) sonuc();
        },
        Qt::QueuedConnection);
}

void Model::kuyrugaKoy(std::function<std::function<void()>()> is) {
    // Raised before the job is handed over, so an `isleriBekle` called right afterwards already
    // sees it.
    ++bekleyen_;
    QMetaObject::invokeMethod(
        isci_, [this, is = std::move(is)] { yayinla(is()); }, Qt::QueuedConnection);
}

void Model::havuzaKoy(std::function<std::function<void()>()> is) {
    ++bekleyen_;
    // Unlike those on the single worker thread, these jobs can overlap and finish in another order
    // than they were started.
    havuz_.start([this, is = std::move(is)] { yayinla(is()); });
}

void Model::isleriBekle() {
    while (bekleyen_ > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

// --- The user defaults ---

std::optional<QString> Model::varsayilanOku(const QString& anahtar) {
    auto v = ortam_.varsayilanlar();
    // A missing store and a missing key look the same to the caller; a key stored with empty text
    // still counts as present.
    if (!v || !v->contains(anahtar)) return std::nullopt;
    return v->value(anahtar).toString();
}

void Model::varsayilanYaz(const QString& anahtar, const QString& deger) {
    auto v = ortam_.varsayilanlar();
    if (!v) return;
    Varsayilanlar::yaz(*v, anahtar, deger);
}

// --- Setters of the properties the windows bind ---

void Model::ayarlarAta(const Ayarlar& deger) {
    if (degistir(ayarlar_, deger)) emit ayarlarDegisti();
}
void Model::mesajAta(const std::optional<QString>& deger) {
    if (degistir(mesaj_, deger)) emit mesajDegisti();
}
void Model::yeniliklerAcikAta(bool deger) {
    if (degistir(yeniliklerAcik_, deger)) emit yeniliklerAcikDegisti();
}
void Model::mesgulAta(bool deger) {
    if (degistir(mesgul_, deger)) emit mesgulDegisti();
}
void Model::seciliKopyaAta(const std::optional<QString>& deger) {
    if (degistir(seciliKopya_, deger)) emit seciliKopyaDegisti();
}
void Model::olcekAta(Olcek deger) {
    if (degistir(olcek_, deger)) emit olcekDegisti();
}
void Model::bolumAta(Bolum deger) {
    if (degistir(bolum_, deger)) emit bolumDegisti();
}
void Model::soruAcikAta(bool deger) {
    if (degistir(soruAcik_, deger)) emit soruAcikDegisti();
}
void Model::kayitlarAta(const QList<GeriYukleme>& deger) {
    if (degistir(kayitlar_, deger)) emit kayitlarDegisti();
}
void Model::acilisTeklifAta(bool deger) {
    if (degistir(acilisTeklif_, deger)) emit acilisTeklifDegisti();
}

// --- Derived values ---

double Model::oran(const std::optional<Anlik>& anlik) const {
    const Anlik& x = anlik ? *anlik : a_;
    if (x.toplamBayt <= 0) return 0;
    // The bytes are the store's growth against the summary's estimate: they can reach it while the
    // copy still writes folders, links and attributes. Full only once the copy is over.
    const double ust = x.asama == Yedekleme::Asama::esitleme ? 0.99 : 1.0;
    // During the copy, 995 of 1000 bytes gives 0.99, not 0.995; in any other stage, 1100 of 1000
    // gives 1.0.
    return std::min(ust, x.bitenBayt / x.toplamBayt);
}

bool Model::kurulu() const {
    // Looks at the settings alone, so the disk need not be connected.
    return ayarlar_.diskUUID.has_value() && !ayarlar_.kaynaklar.isEmpty();
}
