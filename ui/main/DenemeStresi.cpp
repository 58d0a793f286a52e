#include "ui/main/DenemeStresi.h"

#include "core/ArkaIs.h"
#include "core/Deneme.h"
#include "core/Dugum.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace DenemeStresi {

namespace {

QStringList idler(const std::vector<Dugum::Ptr>& d) {
    QStringList r;
    r.reserve(qsizetype(d.size()));
    for (const Dugum::Ptr& n : d)
        r << n->id;
    return r;
}

// The first window that is visible, has a title bar and holds at least one widget.
QWidget* pencere() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowType() != Qt::Window) continue;
        if (w->windowFlags() & Qt::FramelessWindowHint) continue;
        if (w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty()) continue;
        return w;
    }
    return nullptr;
}

class Kosucu final : public QObject {
public:
    Kosucu(QString kopya, Secici sec, int bekleme, QObject* ust)
        : QObject(ust), kopya_(std::move(kopya)), sec_(std::move(sec)), adim_(new QTimer(this)),
          bekci_(new QTimer(this)) {
        adim_->setSingleShot(true);
        adim_->setInterval(bekleme);
        connect(adim_, &QTimer::timeout, this, &Kosucu::adim);
        // The main thread's longest stall: the largest gap between two ticks of a 5 ms timer.
        bekci_->setTimerType(Qt::PreciseTimer);
        // Started here, not at the first tick: a step that comes before the timer's first tick still
        // measures its own work.
        sonTik_.start();
        connect(bekci_, &QTimer::timeout, this, [this] { enUzun_ = std::max(enUzun_, sonTik_.restart()); });
        bekci_->start(5);
        // Listing a large folder takes longer than a frame: it runs off the main thread, with the
        // readers that any thread may use.
        arka_.baslat(
            [kopya = kopya_] {
                return Deneme::stresSecimleri(
                    idler(Dugum::oku(kopya, QString())),
                    [&kopya](const QString& id) { return idler(Dugum::oku(kopya, id)); });
            },
            [this](std::vector<std::optional<QString>> liste) {
                liste_ = std::move(liste);
                adim();
            });
    }

private:
    void adim() {
        const Deneme::StresAdimi a = Deneme::stresAdimi(adimSayisi_, liste_.size());
        const std::optional<QString>& secim = liste_[a.secim];
        Deneme::yaz(QStringLiteral("sec ") + secim.value_or(QStringLiteral("-")));
        sec_(secim);
        if (a.genislik) {
            if (QWidget* w = pencere()) {
                w->resize(*a.genislik, w->height());
                w->repaint();
                const QSize enAz = w->minimumSizeHint().expandedTo(w->minimumSize());
                Deneme::yaz(QStringLiteral("genislik %1 → %2 (pencere en küçük %3x%4)")
                                .arg(Deneme::ondalik(*a.genislik), Deneme::ondalik(w->width()),
                                     Deneme::ondalik(enAz.width()), Deneme::ondalik(enAz.height())));
            }
        }
        // Each step reports its own largest gap (since the step before, its own work included),
        // so that a late stall does not hide behind an earlier one.
        enUzun_ = std::max(enUzun_, sonTik_.restart());
        Deneme::yaz(QStringLiteral("ana iş parçacığı en uzun ara %1 ms").arg(enUzun_));
        enUzun_ = 0;
        ++adimSayisi_;
        adim_->start();
    }

    QString kopya_;
    Secici sec_;
    QTimer* adim_;
    QTimer* bekci_;
    QElapsedTimer sonTik_;
    qint64 enUzun_ = 0;
    std::vector<std::optional<QString>> liste_;
    ArkaIs arka_;
    quint64 adimSayisi_ = 0; // the steps taken so far
};

} // namespace

QObject* stres(const QString& kopya, Secici sec, QObject* sahip) {
    const auto bekleme = Deneme::stresBeklemesi();
    if (!bekleme || kopya.isEmpty()) return nullptr;
    return new Kosucu(kopya, std::move(sec), *bekleme, sahip);
}

} // namespace DenemeStresi
