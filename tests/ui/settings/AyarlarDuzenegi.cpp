/*
 * Wires a real model and the settings tabs' callbacks to doubles held in one object. Callbacks
 * that capture the world read its members when called, so a test changes an answer by assigning a
 * member, even after construction. Panels and alerts take their answers from queues, front first,
 * and record each request. The file helpers look at the disk, not at the model, to show what was
 * really saved.
 */
#include "tests/ui/settings/AyarlarDuzenegi.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QThreadPool>

AyarlarDunyasi::AyarlarDunyasi() {
    ModelOrtami mo;
    mo.zamanlayici = false;
    mo.ajan = &ajan;
    mo.anlik.birimler = &sistemBirimleri;
    mo.tamDisk = [this] { return tamDisk; };
    mo.bildirimIzni = &bildirimIzni;
    mo.acilis.acik = [this] { return acilisAcik; };
    mo.acilis.izinli = [this] { return acilisIzinli; };
    mo.acilis.ac = [this]() -> std::optional<QString> {
        acilisAcik = true;
        return std::nullopt;
    };
    mo.acilis.kapat = [this] { acilisAcik = false; };
    mo.acilis.ilkAcilis = [] { return false; };
    m = std::make_unique<Model>(std::move(mo));
    m->isleriBekle();

    o.birimler = [this] { return birimler; };
    // Keeps only the latest handler; a test plays a mount change by calling baglamaDegisti itself.
    o.baglamaIzle = [this](QObject*, std::function<void()> f) { baglamaDegisti = std::move(f); };
    o.ajanKurulu = [this] { return ajan.kuruluMu; };
    o.ajanDurumu = [this] { return ajanDurumu; };
    o.ajanDogrudan = [this] { return ajanDogrudan; };
    // Counts the call and returns kurHatasi but leaves kuruluMu alone, so ajanKurulu answers as
    // before until the test sets it.
    o.ajaniKur = [this] { return ajan.kur(); };
    o.tamDiskAyari = [this] { acilanlar << QStringLiteral("tamDisk"); };
    o.arkaPlanAyari = [this] { acilanlar << QStringLiteral("arkaPlan"); };
    o.bildirimAyari = [this] { acilanlar << QStringLiteral("bildirim"); };
    o.bildirimIste = [](std::function<void(bool)> sonuc) { sonuc(false); };
    o.klasorAc = [this](const QString& yol) { acilanlar << yol; };
    o.kaldir = [this] {
        ++kaldirmalar;
        return kaldirmaHatasi;
    };
    o.cik = [this] { ++cikislar; };
    // With paneller {["/a"], []} the first call gives "/a", the second cancels, and later ones
    // cancel because the queue is empty. The return type is spelled out because the returns differ
    // in type.
    o.panel = [this](const PanelIstegi& p) -> std::optional<QStringList> {
        panelIstekleri.push_back(p);
        if (paneller.empty()) return std::nullopt;
        const QStringList c = paneller.front();
        paneller.pop_front();
        if (c.isEmpty()) return std::nullopt;
        return c;
    };
    o.uyari = [this](const UyariIstegi& u) {
        uyarilar.push_back(u);
        // An alert without a prepared answer gets -1, so a test never blocks on it.
        if (cevaplar.empty()) return -1;
        const int c = cevaplar.front();
        cevaplar.pop_front();
        return c;
    };
    o.gunluk = [this](const QString& s) { gunlukSatirlari << s; };
    o.programBul = [] { return std::vector<Program>{}; };
    o.imajKur = [](const Birim&, const Ayarlar&, const QString&) -> std::optional<QString> {
        return QStringLiteral("no image tool in this test");
    };
    // The image keeps the settings' name and the volume needs no administrator, unless a test says.
    o.imajAdi = [](const Birim&, const Ayarlar& a) { return a.imajAdi; };
    o.yoneticiKomutlari = [](const Birim&, const Ayarlar&) { return QStringList(); };
    o.birimSorunu = [](const Birim&) -> std::optional<QString> { return std::nullopt; };
    // Comes last so that it receives all the callbacks set above.
    o = sistemAyarlarOrtami(o);
}

AyarlarDunyasi::~AyarlarDunyasi() {
    // The tabs are gone, but work they started on Qt's pool may still call this world's doubles
    // (the agent, the volumes, the uninstall): it ends before they do, and so does work that the
    // model's answers start meanwhile.
    QThreadPool::globalInstance()->waitForDone();
    m->isleriBekle();
    QThreadPool::globalInstance()->waitForDone();
}

// A missing file, broken JSON and a top level that is no object all give an empty object;
// dosyaVar() tells the first case apart.
QJsonObject AyarlarDunyasi::dosya() const {
    QFile f(ortam.durum() + QStringLiteral("/ayarlar.json"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

bool AyarlarDunyasi::dosyaVar() const {
    return QFile::exists(ortam.durum() + QStringLiteral("/ayarlar.json"));
}

void AyarlarDunyasi::dosyayiSil() const {
    QFile::remove(ortam.durum() + QStringLiteral("/ayarlar.json"));
}

void AyarlarDunyasi::ayarlaVeKaydet(const Ayarlar& a) {
    m->ayarlarAta(a);
    m->kaydet();
    // Waits for the model's work, so that the test goes on from a settled state.
    m->isleriBekle();
}

// The volume is only returned; a test adds it to `birimler` to have it listed. Two volumes of the
// same name share one folder.
Birim AyarlarDunyasi::birim(const QString& id, const QString& ad, double kapasite, double bos) const {
    const QString yol = ortam.yol(QStringLiteral("medya/") + ad);
    QDir().mkpath(yol);
    return Birim{id, ad, yol, kapasite, bos};
}
