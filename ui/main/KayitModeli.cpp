/*
 * Presents restore records as table rows and measures the sizes of their kept items in the
 * background. ayarla() stores the records and derives from them the sorted rows that data() shows,
 * while etkin() judges by the full list, hidden records included. The first display of a size cell
 * asks for a measurement and returns a dash; the result is stored under its path, and dataChanged
 * makes the views ask again. Whether an item exists is checked on the disk directly, also from
 * within data().
 */
#include "ui/main/KayitModeli.h"

#include "core/Bayt.h"
#include "core/Kopyalar.h"
#include "platform/Klasor.h"
#include "platform/YolKodu.h"
#include "ui/main/Bicim.h"

#include <QDateTime>
#include <QDir>
#include <QIcon>
#include <QLocale>
#include <QPainter>
#include <QPalette>
#include <QApplication>
#include <algorithm>
#include <sys/stat.h>

namespace {

// The slash in the test keeps a neighbour out: with the home /home/u, /home/u/Docs becomes ~/Docs,
// but /home/u2/Docs stays as it is.
QString evKisalt(const QString& yol) {
    const QString ev = QDir::homePath();
    if (yol.startsWith(ev + QLatin1Char('/'))) return QLatin1Char('~') + yol.mid(ev.size());
    return yol;
}

// Adds up the entries below an open folder, depth first, counting a subfolder's own size as well
// as its contents. What cannot be listed, read or opened adds nothing and is not reported, so the
// sum covers what was readable. The depth limit bounds the recursion.
double toplam(const Klasor& klasor, int derinlik) {
    double r = 0;
    const auto adlar = klasor.adlar();
    if (!adlar) return r;
    for (const QString& ad : *adlar) {
        const auto d = klasor.durum(ad);
        if (!d) continue;
        r += d->boy;
        if (d->klasor && derinlik < 4096) {
            const Klasor alt = klasor.alt(ad, Klasor::Bag::yasak);
            if (alt.acik()) r += toplam(alt, derinlik + 1);
        }
    }
    return r;
}

QIcon nokta(const QColor& renk) {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter r(&p);
    r.setRenderHint(QPainter::Antialiasing);
    r.setPen(Qt::NoPen);
    r.setBrush(renk);
    r.drawEllipse(QRectF(4, 4, 8, 8));
    return QIcon(p);
}

} // namespace

KayitModeli::KayitModeli(std::function<double()> simdi, QObject* ust)
    : QAbstractTableModel(ust), simdi_(std::move(simdi)) {
    // Calling an empty std::function throws, so data() relies on a clock being set here.
    if (!simdi_) simdi_ = [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
    havuz_.setMaxThreadCount(1);
}

KayitModeli::~KayitModeli() {
    // Measurements that have not started are dropped first, so the wait lasts only for the one at
    // work and not for the whole queue.
    havuz_.clear();
    havuz_.waitForDone();
}

void KayitModeli::ayarla(const QList<GeriYukleme>& kayitlar, bool hepsi) {
    beginResetModel();
    kayitlar_ = kayitlar;
    satirlar_.clear();
    // The filter reads the record and not the disk: a standing record whose kept copy has vanished
    // stays listed, with the status "No longer there".
    for (const GeriYukleme& g : kayitlar)
        if (hepsi || (g.durum == GeriYukleme::duruyor && g.damgali)) satirlar_ << g;
    std::stable_sort(satirlar_.begin(), satirlar_.end(),
                     [](const GeriYukleme& a, const GeriYukleme& b) { return a.zaman > b.zaman; });
    // Sizes are measured again after a change: an undone or trashed item changed on disk.
    boyutlar_.clear();
    endResetModel();
}

// The record's own state is tested before the disk, so a missing file does not hide that the item
// was undone or trashed.
QString KayitModeli::durumMetni(const GeriYukleme& g) {
    if (g.durum == GeriYukleme::geriAlindi) return tr("Undone");
    if (g.durum == GeriYukleme::copeAtildi) return tr("In the Trash");
    if (!g.damgali) return tr("Restored (no copy)");
    return var(g.damgali) ? tr("Kept") : tr("No longer there");
}

// Example: an age of 604799 seconds is 6 whole days and still yeni; one second more makes 7 and
// orta. A time in the future gives zero or a negative count, which is yeni too.
KayitModeli::Yas KayitModeli::yas(double zaman, double simdi) {
    const qint64 gun = qint64(simdi - zaman) / 86400;
    if (gun <= 6) return Yas::yeni;
    if (gun <= 29) return Yas::orta;
    return Yas::eski;
}

// lstat does not follow a link, so a link whose target is gone still counts. A path that cannot be
// examined counts as absent.
bool KayitModeli::var(const std::optional<QString>& yol) {
    struct stat st {};
    return yol && ::lstat(YolKodu::bayt(*yol).constData(), &st) == 0;
}

// The parent is opened first and the item looked up in it by name: /a/b splits into /a and b. For
// /a the slash is at 0, and the parent is the root.
std::optional<double> KayitModeli::boyut(const QString& yol) {
    const qsizetype kesme = yol.lastIndexOf(QLatin1Char('/'));
    const Klasor ust = Klasor::ac(kesme <= 0 ? QStringLiteral("/") : yol.left(kesme));
    const QString ad = yol.mid(kesme + 1);
    const auto d = ust.durum(ad);
    if (!d) return std::nullopt;
    double r = d->boy;
    if (d->klasor) {
        const Klasor k = ust.alt(ad, Klasor::Bag::yasak);
        if (k.acik()) r += toplam(k, 0);
    }
    return r;
}

// Searches all records, not just the rows, so a newer record blocks an older one for the same
// target even if it is not listed. Two records of the same moment do not block each other.
bool KayitModeli::etkin(const QString& id) const {
    const GeriYukleme* g = nullptr;
    for (const GeriYukleme& k : kayitlar_)
        if (k.id == id) {
            g = &k;
            break;
        }
    if (!g || g->durum != GeriYukleme::duruyor || !g->damgali || !var(g->damgali)) return false;
    for (const GeriYukleme& k : kayitlar_)
        if (k.id != g->id && k.hedef == g->hedef && k.durum == GeriYukleme::duruyor && k.zaman > g->zaman)
            return false;
    return true;
}

// Gives none both for a path not measured yet and for one that could not be read.
std::optional<double> KayitModeli::olculenBoyut(const QString& yol) const {
    return boyutlar_.value(yol);
}

int KayitModeli::rowCount(const QModelIndex& ust) const {
    return ust.isValid() ? 0 : int(satirlar_.size());
}

int KayitModeli::columnCount(const QModelIndex& ust) const {
    return ust.isValid() ? 0 : 5;
}

QVariant KayitModeli::data(const QModelIndex& i, int rol) const {
    if (!i.isValid() || i.row() >= satirlar_.size()) return {};
    const GeriYukleme& g = satirlar_[i.row()];
    if (rol == idRolu) return g.id;
    // Without a kept copy the row stands for the restored item itself.
    const QString oge = g.damgali.value_or(g.hedef);
    switch (i.column()) {
    case 0: {
        const qsizetype kesme = oge.lastIndexOf(QLatin1Char('/'));
        // Name and folder go on two lines: /home/u/Docs/a.txt shows a.txt above ~/Docs when the
        // home is /home/u.
        if (rol == Qt::DisplayRole) return oge.mid(kesme + 1) + QLatin1Char('\n') + evKisalt(oge.left(kesme));
        if (rol == Qt::ToolTipRole) return oge;
        if (rol == Qt::DecorationRole) {
            struct stat st {};
            const bool klasor = ::lstat(YolKodu::bayt(oge).constData(), &st) == 0 && S_ISDIR(st.st_mode);
            return QIcon::fromTheme(klasor ? QStringLiteral("folder") : QStringLiteral("text-x-generic"));
        }
        if (rol == Qt::ForegroundRole && !(g.damgali && var(g.damgali)))
            return QApplication::palette().color(QPalette::PlaceholderText);
        return {};
    }
    case 1: {
        const double simdi = simdi_();
        if (rol == Qt::DisplayRole) return Bicim::goreli(g.zaman, simdi);
        if (rol == Qt::ToolTipRole)
            return QLocale().toString(QDateTime::fromMSecsSinceEpoch(qint64(g.zaman * 1000)),
                                      QLocale::LongFormat);
        if (rol == Qt::DecorationRole) {
            switch (yas(g.zaman, simdi)) {
            case Yas::yeni:
                return nokta(QColor(52, 199, 89));
            case Yas::orta:
                return nokta(QColor(255, 149, 0));
            case Yas::eski:
                return nokta(QColor(255, 59, 48));
            }
        }
        if (rol == Qt::UserRole) return int(yas(g.zaman, simdi));
        return {};
    }
    case 2:
        if (rol == Qt::DisplayRole) return Kopyalar::goster(g.kopya);
        return {};
    case 3:
        if (rol == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
        if (rol == Qt::DisplayRole) {
            if (!g.damgali) return QStringLiteral("—");
            // A stored none is a result too: the item could not be read, and the cell keeps its
            // dash without another measurement until ayarla() clears the sizes.
            if (const auto it = boyutlar_.constFind(*g.damgali); it != boyutlar_.constEnd())
                return *it ? Bayt::metin(**it) : QStringLiteral("—");
            auto* ben = const_cast<KayitModeli*>(this);
            const QString yol = *g.damgali;
            // Views ask for a cell at every repaint; the set keeps a second measurement of the
            // same path from being queued meanwhile.
            if (!ben->olculuyor_.contains(yol)) {
                ben->olculuyor_.insert(yol);
                // The measuring part holds only its copy of the path and calls a static function,
                // so the model's containers are touched only by the function that takes the
                // result.
                ben->olcumler_.baslat([yol] { return boyut(yol); },
                                      [ben, yol](const std::optional<double>& b) {
                                          ben->olculuyor_.remove(yol);
                                          ben->boyutlar_.insert(yol, b);
                                          // The rows are searched again by path, because ayarla()
                                          // may have reordered them since the request.
                                          for (int r = 0; r < ben->satirlar_.size(); ++r)
                                              if (ben->satirlar_[r].damgali == yol)
                                                  emit ben->dataChanged(ben->index(r, 3), ben->index(r, 3));
                                          emit ben->boyutOlculdu(yol);
                                      });
            }
            return QStringLiteral("—");
        }
        return {};
    case 4:
        if (rol == Qt::DisplayRole) return durumMetni(g);
        if (rol == Qt::ForegroundRole) return QApplication::palette().color(QPalette::PlaceholderText);
        return {};
    }
    return {};
}

QVariant KayitModeli::headerData(int bolum, Qt::Orientation yon, int rol) const {
    if (yon != Qt::Horizontal || rol != Qt::DisplayRole) return {};
    switch (bolum) {
    case 0:
        return tr("Kept copy");
    case 1:
        return tr("Age");
    case 2:
        return tr("Version from");
    case 3:
        return tr("Size");
    case 4:
        return tr("Status");
    }
    return {};
}
