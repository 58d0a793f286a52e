#pragma once
// The restore records of the Replaced Items page as a table: the kept copy, its age, the copy the
// version came from, its size and the record's state. Without "Show Finished" only records whose
// kept item still waits are listed; newest first, records of the same moment in their file order.
// Sizes are measured on a worker thread and kept by path ("—" until known).

#include "core/ArkaIs.h"
#include "core/GeriYukleme.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QThreadPool>
#include <functional>
#include <optional>

class KayitModeli final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int idRolu = Qt::UserRole + 1;
    enum class Yas { yeni, orta, eski }; // green up to 6 days, orange 7 to 29, red from 30

    // `simdi`: seconds since 1970; the system clock by default.
    explicit KayitModeli(std::function<double()> simdi = {}, QObject* ust = nullptr);
    ~KayitModeli() override;

    void ayarla(const QList<GeriYukleme>& kayitlar, bool hepsi);
    const QList<GeriYukleme>& satirlar() const { return satirlar_; }
    const QList<GeriYukleme>& kayitlar() const { return kayitlar_; }

    // The record's state as the table shows it.
    static QString durumMetni(const GeriYukleme& g);
    // Whole days from `zaman` to `simdi`, truncated toward zero, and its colour class.
    static Yas yas(double zaman, double simdi);
    // An item stands at the path (a symbolic link counts by itself); never for no path.
    static bool var(const std::optional<QString>& yol);
    // The size in bytes of the item and everything below it (never through a symbolic link), none
    // when it cannot be read. Reads the disk: off the main thread.
    static std::optional<double> boyut(const QString& yol);
    // The record can be undone or trashed: it stands, its kept item is there, and no newer standing
    // record replaced the same item since (undoing the older first would trash the original).
    bool etkin(const QString& id) const;
    std::optional<double> olculenBoyut(const QString& yol) const;

    int rowCount(const QModelIndex& ust = {}) const override;
    int columnCount(const QModelIndex& ust = {}) const override;
    QVariant data(const QModelIndex& i, int rol) const override;
    QVariant headerData(int bolum, Qt::Orientation yon, int rol) const override;

signals:
    void boyutOlculdu(const QString& yol);

private:
    std::function<double()> simdi_;
    QList<GeriYukleme> kayitlar_;
    QList<GeriYukleme> satirlar_;
    QHash<QString, std::optional<double>> boyutlar_;
    QSet<QString> olculuyor_;
    QThreadPool havuz_;
    ArkaIs olcumler_{&havuz_}; // the sizes measured, one at a time
};
