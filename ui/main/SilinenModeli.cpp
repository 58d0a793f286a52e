/*
 * Table model of files that can be marked for bringing back, one row per file. ayarla replaces the
 * list and resets all that is derived from it; copy paths and date texts are then worked out per
 * row when first asked for. Marks are held per row but set by the file's index i, and each change
 * of them by the user or a caller ends in isaretAta, which stores them and tells the views.
 * Thumbnails come from two sources, whose hazir signal leads back to rows through yolSatiri_.
 */
#include "ui/main/SilinenModeli.h"

#include "core/Bayt.h"
#include "core/GeriYukle.h"
#include "core/Dugum.h"
#include "core/Yol.h"
#include "ui/main/Kucukresim.h"
#include "platform/Karsiliklar.h"

#include <QDateTime>
#include <algorithm>
#include <QLocale>

SilinenModeli::SilinenModeli(Kucukresim& kucuk, Kucukresim& buyuk, QObject* ust)
    : QAbstractTableModel(ust), kucuk_(kucuk), buyuk_(buyuk) {
    connect(&kucuk_, &Kucukresim::hazir, this, &SilinenModeli::resimlerHazir);
    connect(&buyuk_, &Kucukresim::hazir, this, &SilinenModeli::resimlerHazir);
}

void SilinenModeli::ayarla(const std::vector<SilinenDosya>& dosyalar, const std::optional<QString>& sonYedek,
                           const std::map<QString, QString>& tabanlar) {
    // Unchanged input must not reset the model, as a reset makes views drop their selection and
    // current item.
    if (dosyalar == dosyalar_ && sonYedek == sonYedek_ && tabanlar == tabanlar_) return;
    // Marks that still name a listed file stay; the others go.
    const QSet<qint64> onceki = isaretAdet_ > 0 ? sec() : QSet<qint64>();
    // Old marks and their count are taken before the list changes, since sec reads the indexes out
    // of dosyalar_.
    const qsizetype oncekiAdet = isaretAdet_;
    beginResetModel();
    dosyalar_ = dosyalar;
    sonYedek_ = sonYedek;
    tabanlar_ = tabanlar;
    kopyaKoku_ = sonYedek ? GeriYukle::kopyaYolu(*sonYedek, QString()) : std::nullopt;
    kokler_.clear();
    for (const auto& [ad, kopya] : tabanlar_)
        kokler_[ad] = GeriYukle::kopyaYolu(kopya, QString()).value_or(QString());
    // Kept for the whole list, so that tarihMetni need not look the zone up for each row.
    saatDilimi_ = QTimeZone::systemTimeZone();
    satirlar_.clear();
    // The summary numbers its files by their rows; a table of rows is kept only when it does not.
    sirali_ = true;
    // True when every index equals its row, as in 0, 1, 2; then an index is used directly as a
    // row. Indexes 0, 2, 3 fail at row 1 and need the table.
    for (size_t r = 0; r < dosyalar_.size() && sirali_; ++r)
        sirali_ = dosyalar_[r].i == qint64(r);
    if (!sirali_) {
        satirlar_.reserve(qsizetype(dosyalar_.size()));
        // The first row of an index wins, as a lookup from the start would.
        for (int r = int(dosyalar_.size()) - 1; r >= 0; --r)
            satirlar_.insert(dosyalar_[size_t(r)].i, r);
    }
    // Both caches are keyed by or point to rows of the old list.
    satirBilgisi_.clear();
    yolSatiri_.clear();
    isaret_ = isaretler(onceki);
    isaretAdet_ = std::count(isaret_.begin(), isaret_.end(), char(1));
    endResetModel();
    // With one row per index, the marks kept are a subset of the old ones, so an equal count means
    // the same set.
    if (isaretAdet_ != oncekiAdet) emit secDegisti();
}

// Gives -1 for an index that is not listed; callers must check it before using it as a row.
int SilinenModeli::satiri(qint64 i) const {
    if (sirali_) return i >= 0 && i < rowCount() ? int(i) : -1;
    return satirlar_.value(i, -1);
}

QSet<qint64> SilinenModeli::sec() const {
    QSet<qint64> r;
    r.reserve(isaretAdet_);
    for (size_t s = 0; s < isaret_.size(); ++s)
        if (isaret_[s]) r.insert(dosyalar_[s].i);
    return r;
}

// Turns file indexes into one flag per row; indexes that are not in the list are dropped.
std::vector<char> SilinenModeli::isaretler(const QSet<qint64>& sec) const {
    std::vector<char> r(dosyalar_.size(), 0);
    if (sirali_) {
        for (const qint64 i : sec)
            if (i >= 0 && i < qint64(r.size())) r[size_t(i)] = 1;
    } else if (!sec.isEmpty()) {
        for (size_t s = 0; s < dosyalar_.size(); ++s)
            r[s] = sec.contains(dosyalar_[s].i);
    }
    return r;
}

// Needs one flag per row, as the comparisons below walk both vectors together. The early return
// also guarantees that a first difference exists, so ilk + 1 is a valid position.
void SilinenModeli::isaretAta(std::vector<char> isaret) {
    if (isaret == isaret_) return;
    // One row changed: told on both columns; more: on the marks' column only, as a change over
    // every row of the file column makes an icon view measure each of its cells again.
    const auto ilk = std::mismatch(isaret.begin(), isaret.end(), isaret_.begin()).first;
    const int satir = int(ilk - isaret.begin());
    // Only one row changed if everything after the first difference is equal: from 0,1,0 to 0,1,1
    // it is, from 0,1,0 to 1,1,1 it is not.
    const bool tek = std::equal(ilk + 1, isaret.end(), isaret_.begin() + satir + 1);
    // Stored before the signals, because views read the new marks back through data while handling
    // them.
    isaret_ = std::move(isaret);
    isaretAdet_ = std::count(isaret_.begin(), isaret_.end(), char(1));
    if (tek)
        emit dataChanged(index(satir, 0), index(satir, 1), {Qt::CheckStateRole, isaretRolu});
    else
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole, isaretRolu});
    emit secDegisti();
}

std::optional<QString> SilinenModeli::yedekYolu(qint64 i) const {
    if (sirali_) return i >= 0 && i < rowCount() ? satirYolu(int(i)) : std::nullopt;
    const auto it = satirlar_.constFind(i);
    return it == satirlar_.constEnd() ? std::nullopt : satirYolu(*it);
}

// Resolves a row's path inside the copy once and remembers the result, also when there is none,
// which yolVar tells apart from a row not tried yet. Resolving also enters the path in yolSatiri_,
// so resimlerHazir can only find rows that have been through here.
std::optional<QString> SilinenModeli::satirYolu(int satir) const {
    if ((!kopyaKoku_ && kokler_.empty()) || satir < 0 || satir >= rowCount()) return std::nullopt;
    Satir& s = satirBilgisi_[satir];
    if (!s.yolVar) {
        s.yolVar = true;
        const QString& yol = dosyalar_[size_t(satir)].yol;
        // Each source's files are kept in the copy its source was compared with.
        QString kok = kopyaKoku_.value_or(QString());
        if (!tabanlar_.empty()) {
            // The first part of the path names the source: "Belgeler/a.txt" looks up "Belgeler".
            // Once tabanlar_ has entries, a source missing from it gets no path and does not fall
            // back to kopyaKoku_.
            const auto k = kokler_.find(yol.left(yol.indexOf(QLatin1Char('/'))));
            kok = k == kokler_.end() ? QString() : k->second;
        }
        // The same join as GeriYukle::kopyaYolu, its copy's part done once for the list.
        if (!kok.isEmpty()) s.yol = Yol::guvenliYol(kok, yol).value_or(QString());
        if (!s.yol.isEmpty()) yolSatiri_.insert(s.yol, satir);
    }
    return s.yol.isEmpty() ? std::nullopt : std::optional<QString>(s.yol);
}

const QString& SilinenModeli::tarihMetni(int satir) const {
    Satir& s = satirBilgisi_[satir];
    if (s.tarih.isEmpty())
        s.tarih = QLocale().toString(
            QDateTime::fromSecsSinceEpoch(qint64(dosyalar_[size_t(satir)].zaman), saatDilimi_),
            QLocale::ShortFormat);
    return s.tarih;
}

void SilinenModeli::secAta(const QSet<qint64>& sec) {
    isaretAta(isaretler(sec));
}

// Changes the marks of the given files and leaves the others as they are, whereas secAta replaces
// the whole set.
void SilinenModeli::isaretle(const QSet<qint64>& dosyalar, bool isaretli) {
    std::vector<char> s = isaret_;
    if (sirali_) {
        for (const qint64 i : dosyalar)
            if (i >= 0 && i < qint64(s.size())) s[size_t(i)] = isaretli;
    } else {
        for (size_t r = 0; r < s.size(); ++r)
            if (dosyalar.contains(dosyalar_[r].i)) s[r] = isaretli;
    }
    isaretAta(std::move(s));
}

void SilinenModeli::hepsiniAta(bool isaretli) {
    isaretAta(std::vector<char>(dosyalar_.size(), char(isaretli)));
}

void SilinenModeli::degistir(qint64 i) {
    const int satir = satiri(i);
    if (satir < 0) return;
    // Every row of the file changes with it, as its mark is the file's.
    isaretle({i}, !isaret_[size_t(satir)]);
}

// Paths that no row has resolved are skipped; for the rest only the file column's two picture
// roles are announced.
void SilinenModeli::resimlerHazir(const QStringList& yollar) {
    for (const QString& yol : yollar)
        if (const auto it = yolSatiri_.constFind(yol); it != yolSatiri_.constEnd())
            emit dataChanged(index(*it, 1), index(*it, 1), {Qt::DecorationRole, Qt::UserRole});
}

int SilinenModeli::rowCount(const QModelIndex& ust) const {
    return ust.isValid() ? 0 : int(dosyalar_.size());
}

// Mark, file, size and date; data, flags and headerData rely on this order.
int SilinenModeli::columnCount(const QModelIndex& ust) const {
    return ust.isValid() ? 0 : 4;
}

// The first switch answers roles that do not depend on the column, apart from the tool tip's
// choice of text; the second answers by column.
QVariant SilinenModeli::data(const QModelIndex& i, int rol) const {
    if (!i.isValid() || i.row() >= rowCount()) return {};
    const SilinenDosya& d = dosyalar_[size_t(i.row())];
    const QString ad = d.yol.mid(d.yol.lastIndexOf(QLatin1Char('/')) + 1);
    // For "a/b/c.txt" this is "a/b". Without a slash the position is -1, and left(-1) would return
    // the whole name, so it is raised to 0 for an empty folder.
    const QString klasor = d.yol.left(std::max<qsizetype>(0, d.yol.lastIndexOf(QLatin1Char('/'))));
    switch (rol) {
    case yolRolu:
        return d.yol;
    case iRolu:
        return d.i;
    case boyRolu:
        return Bayt::metin(d.boy);
    case isaretRolu:
        return bool(isaret_[size_t(i.row())]);
    case Qt::ToolTipRole:
        return i.column() == 0 ? Karsiliklar::metin(tr("Bring this file back to the Mac")) : d.yol;
    default:
        break;
    }
    switch (i.column()) {
    case 0:
        if (rol == Qt::CheckStateRole) return isaret_[size_t(i.row())] ? Qt::Checked : Qt::Unchecked;
        return {};
    case 1:
        if (rol == Qt::DisplayRole)
            return Dugum::gorunenAd(ad) + QLatin1Char('\n') + Dugum::gorunenAd(klasor);
        if (rol == Qt::AccessibleTextRole) return Dugum::gorunenAd(ad);
        // Asking for a picture resolves the path first, which is what lets a thumbnail that is
        // ready later find its row.
        if (rol == Qt::DecorationRole) return kucuk_.simge(satirYolu(i.row()));
        if (rol == Qt::UserRole) return buyuk_.simge(satirYolu(i.row()));
        return {};
    case 2:
        if (rol == Qt::DisplayRole) return Bayt::metin(d.boy);
        if (rol == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case 3:
        if (rol == Qt::DisplayRole) return tarihMetni(i.row());
        return {};
    }
    return {};
}

// Marks by file index, not by row, so rows sharing an index change together; isaretAta emits the
// signals. Anything but Qt::Checked clears the mark.
bool SilinenModeli::setData(const QModelIndex& i, const QVariant& deger, int rol) {
    if (!i.isValid() || i.column() != 0 || rol != Qt::CheckStateRole) return false;
    isaretle({dosyalar_[size_t(i.row())].i}, deger.toInt() == Qt::Checked);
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
