/*
 * Shows a map of folder sizes as rows with proportional bars. ata() is the way in: it drops the
 * old rows, adds up the sizes, and builds one row per folder in the order sirali() gives. Each bar
 * keeps its folder's size and the common total and works out its width through cubukGenisligi()
 * when painted, so it follows a resize without new data.
 */
#include "ui/main/KaynakBoyutlari.h"

#include "core/Bayt.h"
#include "ui/main/Renk.h"
#include "ui/main/Simge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The bar of one folder: a light capsule across, its share in the accent colour over it.
class BoyutCubugu : public QWidget {
public:
    BoyutCubugu(double boyut, double toplam, QWidget* ust) : QWidget(ust), boyut_(boyut), toplam_(toplam) {
        setFixedHeight(8);
        setMinimumWidth(40);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter r(this);
        r.setRenderHint(QPainter::Antialiasing);
        r.setPen(Qt::NoPen);
        QColor zemin(128, 128, 128);
        zemin.setAlphaF(0.15f);
        r.setBrush(zemin);
        r.drawRoundedRect(QRectF(rect()), 4, 4);
        // The width is computed from the current widget width, and the min keeps the coloured part
        // from reaching past the grey one.
        const double w = std::min<double>(width(), KaynakBoyutlari::cubukGenisligi(boyut_, toplam_, width()));
        r.setBrush(Renk::renk(Renk::Rol::vurgu, palette()));
        r.drawRoundedRect(QRectF(0, 0, w, height()), 4, 4);
    }

private:
    double boyut_, toplam_;
};

} // namespace

// The map hands its entries over in key order and the stable sort keeps that order among equal
// sizes, so rows do not swap places between refreshes.
std::vector<std::pair<QString, double>> KaynakBoyutlari::sirali(const std::map<QString, double>& kaynaklar) {
    std::vector<std::pair<QString, double>> l(kaynaklar.begin(), kaynaklar.end());
    std::stable_sort(l.begin(), l.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return l;
}

// Example in 200 pixels: 25 of 100 gives 50, while 1 of 100 gives 2 and is raised to 4. If all
// sizes are 0, the divisor 1 avoids dividing by zero and the bar is 4 wide.
double KaynakBoyutlari::cubukGenisligi(double boyut, double toplam, double genislik) {
    return std::max(4.0, genislik * boyut / std::max(toplam, 1.0));
}

KaynakBoyutlari::KaynakBoyutlari(QWidget* ust) : QWidget(ust) {
    setObjectName(QStringLiteral("kaynakBoyutlari"));
    auto* d = new QVBoxLayout(this);
    d->setContentsMargins(0, 0, 0, 0);
    d->setSpacing(8);
}

void KaynakBoyutlari::ata(const std::map<QString, double>& kaynaklar) {
    // Equal data leaves the rows alone. The count test lets the first call through, when the
    // stored map is still empty.
    if (kaynaklar == kaynaklar_ && layout()->count() > 0) return;
    kaynaklar_ = kaynaklar;
    // takeAt() hands over the layout item but not its widget, so both are deleted here; it returns
    // null once the layout is empty.
    while (QLayoutItem* o = layout()->takeAt(0)) {
        delete o->widget();
        delete o;
    }
    double toplam = 0;
    for (const auto& [ad, boyut] : kaynaklar)
        toplam += boyut;
    for (const auto& [ad, boyut] : sirali(kaynaklar)) {
        auto* satir = new QWidget(this);
        satir->setObjectName(QStringLiteral("kaynak"));
        satir->setProperty("ad", ad);
        auto* s = new QHBoxLayout(satir);
        s->setContentsMargins(0, 0, 0, 0);
        s->setSpacing(10);
        auto* simge = new QLabel(satir);
        Simge::goster(simge, QStringLiteral("folder.fill"), Renk::renk(Renk::Rol::vurgu, palette()), 16);
        auto* adE = new QLabel(ad, satir);
        adE->setObjectName(QStringLiteral("kaynakAdi"));
        // A folder name that looks like markup is shown letter for letter.
        adE->setTextFormat(Qt::PlainText);
        adE->setMinimumWidth(90);
        auto* boyutE = new QLabel(Bayt::metin(boyut), satir);
        boyutE->setObjectName(QStringLiteral("kaynakBoyutu"));
        boyutE->setMinimumWidth(70);
        boyutE->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QPalette p = boyutE->palette();
        p.setColor(QPalette::WindowText, Renk::renk(Renk::Rol::ikincil, palette()));
        boyutE->setPalette(p);
        s->addWidget(simge);
        s->addWidget(adE);
        // The stretch gives the spare width to the bar, while the minimum widths of the labels
        // help the bars of different rows line up.
        s->addWidget(new BoyutCubugu(boyut, toplam, satir), 1);
        s->addWidget(boyutE);
        layout()->addWidget(satir);
    }
}
