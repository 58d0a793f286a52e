#include "app/agent/DiskBekcisi.h"

#include "app/Iz.h"
#include "platform/BaglamaBekcisi.h"

#include <QPointer>

DiskBekcisi::DiskBekcisi(Ayar ayar, QObject* ust) : QObject(ust), ayar_(std::move(ayar)) {
    connect(&zaman_, &QTimer::timeout, this, [this] { baslat(QStringLiteral("zaman")); });
    zaman_.start(std::max(1000, ayar_.aralikMs));
    // Everything that waits (opening and reading the table, finding the volume) runs on the
    // watcher's own thread; the main thread only compares what it reports.
    QPointer<DiskBekcisi> ben = this;
    auto bildir = [ben](std::function<void(DiskBekcisi&)> is) {
        QMetaObject::invokeMethod(
            ben,
            [ben, is = std::move(is)] {
                if (ben) is(*ben);
            },
            Qt::QueuedConnection);
    };
    auto olc = [kimlik = ayar_.diskKimligi] { return kimlik ? kimlik() : QString(); };
    // Measured before the table is opened and again after: a mount between the two is a new mount,
    // one before the first was there when the application started (the agent's own trigger had
    // it), and every change after the opening is reported. Touched on the watcher's thread only.
    auto once = std::make_shared<QString>();
    BaglamaBekcisi::Ayar b;
    b.tablo = ayar_.bagTablosu;
    b.acmadan = [once, olc] { *once = olc(); };
    b.acildi = [once, olc, bildir, acik = acik_](bool izleniyor) {
        *acik = izleniyor;
        const QString simdi = izleniyor ? olc() : QString();
        bildir([once = *once, simdi](DiskBekcisi& d) { d.ilk(once, simdi); });
    };
    b.degisti = [olc, bildir] {
        const QString k = olc();
        bildir([k](DiskBekcisi& d) { d.gordu(k); });
    };
    bekci_ = std::make_unique<BaglamaBekcisi>(std::move(b));
}

DiskBekcisi::~DiskBekcisi() {
    bekci_.reset(); // nothing is reported once the watcher has ended
    // A start holds what its owner gave it; it ends before the owner may let that go.
    baslatmalar_.waitForDone();
}

void DiskBekcisi::ilk(const QString& once, const QString& simdi) {
    onceki_ = simdi;
    hazir_ = true;
    qCDebug(izApp) << "agent trigger: first look: table watched" << izliyor() << "backup disk mount before"
                   << once << "after" << simdi;
    emit hazir();
    if (!simdi.isEmpty() && simdi != once) baslat(QStringLiteral("disk"));
}

void DiskBekcisi::gordu(const QString& kimlik) {
    const bool geldi = !kimlik.isEmpty() && kimlik != onceki_;
    onceki_ = kimlik;
    qCDebug(izApp) << "agent trigger: mount table changed; backup disk mount" << kimlik
                   << (geldi ? "is new" : "is unchanged or away");
    emit bakildi(kimlik);
    if (geldi) baslat(QStringLiteral("disk"));
}

QString DiskBekcisi::baglamaKimligi(const std::vector<Baglama>& tablo, const QString& noktasi) {
    for (const Baglama& b : tablo)
        if (b.hedef == noktasi) return QString::number(b.kimlik) + QLatin1Char(' ') + noktasi;
    return {};
}

void DiskBekcisi::baslat(const QString& neden) {
    qCDebug(izApp) << "agent trigger: starting an agent run, reason" << neden;
    if (ayar_.ajaniBaslat) baslatmalar_.start(ayar_.ajaniBaslat);
    emit baslatildi(neden);
}
