#include "ui/main/SilinenModeli.h"

#include "core/Bayt.h"
#include "core/GeriYukle.h"
#include "core/Dugum.h"
#include "ui/main/Kucukresim.h"
#include "platform/Karsiliklar.h"

#include <QDateTime>
#include <QLocale>

SilinenModeli::SilinenModeli(Kucukresim& kucuk, Kucukresim& buyuk, QObject* ust)
    : QAbstractTableModel(ust), kucuk_(kucuk), buyuk_(buyuk) {
    connect(&kucuk_, &Kucukresim::hazir, this, &SilinenModeli::resimHazir);
    connect(&buyuk_, &Kucukresim::hazir, this, &SilinenModeli::resimHazir);
}

void SilinenModeli::ayarla(const std::vector<SilinenDosya>& dosyalar,
                           const std::optional<QString>& sonYedek) {
    if (dosyalar == dosyalar_ && sonYedek == sonYedek_) return;
    beginResetModel();
    dosyalar_ = dosyalar;
    sonYedek_ = sonYedek;
    endResetModel();
}

std::optional<QString> SilinenModeli::yedekYolu(qint64 i) const {
    if (!sonYedek_) return std::nullopt;
    for (const SilinenDosya& d : dosyalar_)
        if (d.i == i) return GeriYukle::kopyaYolu(*sonYedek_, d.yol);
    return std::nullopt;
}

void SilinenModeli::secAta(const QSet<qint64>& sec) {
    if (sec == sec_) return;
    sec_ = sec;
    if (!dosyalar_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 1));
    emit secDegisti();
}

void SilinenModeli::degistir(qint64 i) {
    QSet<qint64> s = sec_;
    if (!s.remove(i)) s.insert(i);
    secAta(s);
}

void SilinenModeli::resimHazir(const QString& yol) {
    for (int r = 0; r < rowCount(); ++r)
        if (yedekYolu(dosyalar_[size_t(r)].i) == yol) emit dataChanged(index(r, 1), index(r, 1));
}

int SilinenModeli::rowCount(const QModelIndex& ust) const {
    return ust.isValid() ? 0 : int(dosyalar_.size());
}

int SilinenModeli::columnCount(const QModelIndex& ust) const {
    return ust.isValid() ? 0 : 4;
}

QVariant SilinenModeli::data(const QModelIndex& i, int rol) const {
    if (!i.isValid() || i.row() >= rowCount()) return {};
    const SilinenDosya& d = dosyalar_[size_t(i.row())];
    const QString ad = d.yol.mid(d.yol.lastIndexOf(QLatin1Char('/')) + 1);
    const QString klasor = d.yol.left(std::max<qsizetype>(0, d.yol.lastIndexOf(QLatin1Char('/'))));
    switch (rol) {
    case yolRolu:
        return d.yol;
    case iRolu:
        return d.i;
    case boyRolu:
        return Bayt::metin(d.boy);
    case isaretRolu:
        return sec_.contains(d.i);
    case Qt::ToolTipRole:
        return i.column() == 0 ? Karsiliklar::metin(tr("Bring this file back to the Mac")) : d.yol;
    default:
        break;
    }
    switch (i.column()) {
    case 0:
        if (rol == Qt::CheckStateRole) return sec_.contains(d.i) ? Qt::Checked : Qt::Unchecked;
        return {};
    case 1:
        if (rol == Qt::DisplayRole)
            return Dugum::gorunenAd(ad) + QLatin1Char('\n') + Dugum::gorunenAd(klasor);
        if (rol == Qt::AccessibleTextRole) return Dugum::gorunenAd(ad);
        if (rol == Qt::DecorationRole) return kucuk_.simge(yedekYolu(d.i));
        if (rol == Qt::UserRole) return buyuk_.simge(yedekYolu(d.i));
        return {};
    case 2:
        if (rol == Qt::DisplayRole) return Bayt::metin(d.boy);
        if (rol == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case 3:
        if (rol == Qt::DisplayRole)
            return QLocale().toString(QDateTime::fromSecsSinceEpoch(qint64(d.zaman)), QLocale::ShortFormat);
        return {};
    }
    return {};
}

bool SilinenModeli::setData(const QModelIndex& i, const QVariant& deger, int rol) {
    if (!i.isValid() || i.column() != 0 || rol != Qt::CheckStateRole) return false;
    const qint64 n = dosyalar_[size_t(i.row())].i;
    QSet<qint64> s = sec_;
    if (deger.toInt() == Qt::Checked)
        s.insert(n);
    else
        s.remove(n);
    secAta(s);
    return true;
}

Qt::ItemFlags SilinenModeli::flags(const QModelIndex& i) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(i);
    if (i.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant SilinenModeli::headerData(int bolum, Qt::Orientation yon, int rol) const {
    if (yon != Qt::Horizontal || rol != Qt::DisplayRole) return {};
    switch (bolum) {
    case 0:
        return tr("Bring Back");
    case 1:
        return tr("File");
    case 2:
        return tr("Size");
    case 3:
        return tr("Modified");
    }
    return {};
}
