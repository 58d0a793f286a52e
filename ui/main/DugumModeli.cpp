/*
 * Serves a tree of nodes to Qt's views and fills it folder by folder, with the raw node pointer
 * inside each index. listele() runs Dugum::oku() in the background, and its callback moves the
 * result into the top level or into the folder's node. The query methods test okundu() before they
 * call cocuklar(), because cocuklar() on an unread node would read the disk at once, on the
 * calling thread. parent() and fetchMore() find their way by the parent pointer and row number
 * that each node carries.
 */
#include "ui/main/DugumModeli.h"

#include <QApplication>
#include <QIcon>
#include <QPalette>

DugumModeli::DugumModeli(QObject* ust) : QAbstractItemModel(ust) {}

void DugumModeli::kopyaAta(const QString& kopya) {
    beginResetModel();
    kopya_ = kopya;
    listeler_.eskit();
    kokler_.clear();
    // A dropped listing does not come back to take its id out of the set, so the set is emptied
    // here.
    bekleyen_.clear();
    kokHazir_ = kopya.isEmpty();
    endResetModel();
    if (!kopya.isEmpty()) listele(nullptr);
}

void DugumModeli::listele(const Dugum::Ptr& dugum) {
    const QString id = dugum ? dugum->id : QString();
    // Marked before the work starts: canFetchMore() then answers false, and a folder asked for
    // twice is listed once.
    bekleyen_.insert(id);
    // The node stays alive with the listing; its result is used only while the same copy shows.
    listeler_.baslat([kopya = kopya_, id] { return Dugum::oku(kopya, id); },
                     [this, id, dugum](std::vector<Dugum::Ptr> cocuklar) {
                         bekleyen_.remove(id);
                         const int n = int(cocuklar.size());
                         if (!dugum) {
                             // Three entries announce rows 0 to 2; an empty listing would announce
                             // 0 to -1, a range Qt does not accept.
                             if (n > 0) beginInsertRows(QModelIndex(), 0, n - 1);
                             kokler_ = std::move(cocuklar);
                             if (n > 0) endInsertRows();
                             kokHazir_ = true;
                         } else {
                             const QModelIndex ust = indeksi(dugum.get());
                             if (n > 0) beginInsertRows(ust, 0, n - 1);
                             // Called for an empty list too, since this is what marks the node as
                             // read and makes hasChildren() answer false.
                             dugum->cocuklarAta(std::move(cocuklar));
                             if (n > 0) endInsertRows();
                             // The disclosure goes when the folder turned out empty.
                             if (n == 0) emit dataChanged(ust, ust);
                         }
                         emit listelendi(id);
                     });
}

Dugum* DugumModeli::dugum(const QModelIndex& i) const {
    return i.isValid() ? static_cast<Dugum*>(i.internalPointer()) : nullptr;
}

QModelIndex DugumModeli::indeksi(Dugum* d) const {
    // A top-level item has no parent node; the invalid index returned for null is what Qt takes as
    // the root.
    return d ? createIndex(d->sira(), 0, d) : QModelIndex();
}

// Goes down one path component at a time: for "a/b/c" it looks for "a", then "a/b", then "a/b/c",
// each among the children of the node found before. A folder not yet read ends the search with an
// invalid index.
QModelIndex DugumModeli::bul(const QString& id) const {
    const std::vector<Dugum::Ptr>* liste = &kokler_;
    QString yol;
    const QStringList parcalar = id.split(QLatin1Char('/'));
    for (int k = 0; k < parcalar.size(); ++k) {
        yol += (k ? QStringLiteral("/") : QString()) + parcalar[k];
        Dugum* bulunan = nullptr;
        for (const auto& d : *liste)
            if (d->id == yol) bulunan = d.get();
        if (!bulunan) return {};
        if (k == parcalar.size() - 1) return indeksi(bulunan);
        if (!bulunan->okundu() || !bulunan->cocuklar()) return {};
        liste = &*bulunan->cocuklar();
    }
    return {};
}

QModelIndex DugumModeli::index(int satir, int sutun, const QModelIndex& ust) const {
    if (sutun != 0 || satir < 0) return {};
    const std::vector<Dugum::Ptr>* liste = &kokler_;
    if (Dugum* u = dugum(ust)) {
        if (!u->okundu() || !u->cocuklar()) return {};
        liste = &*u->cocuklar();
    }
    if (satir >= int(liste->size())) return {};
    return createIndex(satir, 0, (*liste)[size_t(satir)].get());
}

QModelIndex DugumModeli::parent(const QModelIndex& i) const {
    Dugum* d = dugum(i);
    return d ? indeksi(d->ust()) : QModelIndex();
}

int DugumModeli::rowCount(const QModelIndex& ust) const {
    if (ust.column() > 0) return 0;
    Dugum* u = dugum(ust);
    if (!u) return int(kokler_.size());
    if (!u->okundu() || !u->cocuklar()) return 0;
    return int(u->cocuklar()->size());
}

int DugumModeli::columnCount(const QModelIndex&) const {
    return 1;
}

bool DugumModeli::hasChildren(const QModelIndex& ust) const {
    Dugum* u = dugum(ust);
    if (!u) return !kokler_.empty();
    if (!u->klasor) return false;
    // An unread folder claims to have children, so that the view offers to open it and then asks
    // for them.
    return !u->okundu() || (u->cocuklar() && !u->cocuklar()->empty());
}

bool DugumModeli::canFetchMore(const QModelIndex& ust) const {
    Dugum* u = dugum(ust);
    // The root answers false, as kopyaAta() starts the listing of the top level itself.
    return u && u->klasor && !u->okundu() && !bekleyen_.contains(u->id);
}

void DugumModeli::fetchMore(const QModelIndex& ust) {
    if (!canFetchMore(ust)) return;
    Dugum* u = dugum(ust);
    // The shared owner of the node: its parent's list, or the top level.
    const std::vector<Dugum::Ptr>& liste = u->ust() ? *u->ust()->cocuklar() : kokler_;
    listele(liste[size_t(u->sira())]);
}

QVariant DugumModeli::data(const QModelIndex& i, int rol) const {
    Dugum* d = dugum(i);
    if (!d) return {};
    switch (rol) {
    case Qt::DisplayRole:
        // Line breaks and control characters are shown as visible symbols; the accessible text
        // below keeps the raw name.
        return Dugum::gorunenAd(d->ad);
    case Qt::AccessibleTextRole:
        return d->ad;
    case Qt::ToolTipRole:
        return Dugum::gorunenAd(d->id);
    case Qt::DecorationRole:
        return QIcon::fromTheme(d->klasor ? QStringLiteral("folder") : QStringLiteral("text-x-generic"));
    case Qt::ForegroundRole:
        // Names with a leading dot, hidden by Unix custom, are dimmed; the others leave the colour
        // to the view.
        if (d->ad.startsWith(QLatin1Char('.')))
            return QApplication::palette().color(QPalette::PlaceholderText);
        return {};
    case idRolu:
        return d->id;
    default:
        return {};
    }
}
