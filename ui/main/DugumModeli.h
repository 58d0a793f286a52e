#pragma once
// The folder tree of one dated copy for a tree view: the top level and each folder's children are
// listed on a worker thread when first needed (canFetchMore/fetchMore) and inserted when they come
// back; a listing that belongs to a copy no longer shown is dropped.

#include "core/ArkaIs.h"
#include "core/Dugum.h"

#include <QAbstractItemModel>
#include <QSet>

class DugumModeli final : public QAbstractItemModel {
    Q_OBJECT
public:
    // The item's path relative to the copy, under this role.
    static constexpr int idRolu = Qt::UserRole + 1;

    explicit DugumModeli(QObject* ust = nullptr);

    // Shows the copy `kopya` (none: nothing); its top level is listed in the background.
    void kopyaAta(const QString& kopya);
    const QString& kopya() const { return kopya_; }
    // The top level is listed; no listing is outstanding.
    bool kokHazir() const { return kokHazir_; }
    int bekleyen() const { return bekleyen_.size(); }
    const std::vector<Dugum::Ptr>& kokler() const { return kokler_; }
    Dugum* dugum(const QModelIndex& i) const;
    // The index of an item already listed, or an invalid index.
    QModelIndex bul(const QString& id) const;

    QModelIndex index(int satir, int sutun, const QModelIndex& ust = {}) const override;
    QModelIndex parent(const QModelIndex& i) const override;
    int rowCount(const QModelIndex& ust = {}) const override;
    int columnCount(const QModelIndex& ust = {}) const override;
    bool hasChildren(const QModelIndex& ust = {}) const override;
    bool canFetchMore(const QModelIndex& ust) const override;
    void fetchMore(const QModelIndex& ust) override;
    QVariant data(const QModelIndex& i, int rol) const override;

signals:
    // A listing came back and was inserted ("" for the top level).
    void listelendi(const QString& id);

private:
    void listele(const Dugum::Ptr& dugum);
    QModelIndex indeksi(Dugum* d) const;

    QString kopya_;
    ArkaIs listeler_; // the listings of the copy shown
    bool kokHazir_ = false;
    std::vector<Dugum::Ptr> kokler_;
    QSet<QString> bekleyen_; // ids being listed ("" the top level)
};
