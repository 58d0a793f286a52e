#pragma once
// The deleted files of the backup question as one model for the table and the thumbnail grid, so
// that a mark set in one shows in the other: column 0 the mark (checkable), 1 the file (name, its
// folder, its thumbnail), 2 the size, 3 the modification time. Rows keep the summary's order.
// The copy's place and the time zone are worked out once per list; a row's path in the copy and
// its date text once, when the row is first drawn. Marks are kept by row, so marking or unmarking
// every file costs a fill, not a set of a hundred thousand indexes.

#include "engine/Ozet.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QTimeZone>
#include <map>
#include <optional>
#include <vector>

class Kucukresim;

class SilinenModeli final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int yolRolu = Qt::UserRole + 1;    // the file's path in the copy
    static constexpr int iRolu = Qt::UserRole + 2;      // its index in the summary
    static constexpr int boyRolu = Qt::UserRole + 3;    // its size text
    static constexpr int isaretRolu = Qt::UserRole + 4; // marked (bool)

    SilinenModeli(Kucukresim& kucuk, Kucukresim& buyuk, QObject* ust = nullptr);

    // The files, and the dated copy that still holds them (none: no thumbnails, no copies): by the
    // name of each file's source, the copy its source was compared with (Ozet::tabanlar), or, when
    // that is empty, `sonYedek`.
    void ayarla(const std::vector<SilinenDosya>& dosyalar, const std::optional<QString>& sonYedek,
                const std::map<QString, QString>& tabanlar = {});
    const std::vector<SilinenDosya>& dosyalar() const { return dosyalar_; }
    // The path of file `i` in the last copy, or none.
    std::optional<QString> yedekYolu(qint64 i) const;
    // The same for the file of row `satir`.
    std::optional<QString> satirYolu(int satir) const;
    // How many rows' paths have been worked out so far (the rows drawn or asked for).
    qsizetype bulunanYollar() const { return yolSatiri_.size(); }

    // The marked files' indexes, built on each call; their number without building it.
    QSet<qint64> sec() const;
    qsizetype isaretAdet() const { return isaretAdet_; }
    bool hepsiIsaretli() const { return isaretAdet_ == qsizetype(dosyalar_.size()); }
    // Marks exactly the files named in `sec`.
    void secAta(const QSet<qint64>& sec);
    // Marks (or unmarks) the files named in `dosyalar`, leaving the others as they are.
    void isaretle(const QSet<qint64>& dosyalar, bool isaretli);
    // Marks every file (or none).
    void hepsiniAta(bool isaretli);
    void degistir(qint64 i);

    int rowCount(const QModelIndex& ust = {}) const override;
    int columnCount(const QModelIndex& ust = {}) const override;
    QVariant data(const QModelIndex& i, int rol) const override;
    bool setData(const QModelIndex& i, const QVariant& deger, int rol) override;
    Qt::ItemFlags flags(const QModelIndex& i) const override;
    QVariant headerData(int bolum, Qt::Orientation yon, int rol) const override;

signals:
    // The marks changed. A change of more than one row is told to the views on column 0 only: a
    // view of column 1 repaints on this signal.
    void secDegisti();

private:
    void resimlerHazir(const QStringList& yollar);
    // The row of file `i`, or -1.
    int satiri(qint64 i) const;
    // Takes `isaret` as the marks, telling the views when they changed.
    void isaretAta(std::vector<char> isaret);
    // The marks of the rows whose files `sec` names.
    std::vector<char> isaretler(const QSet<qint64>& sec) const;
    const QString& tarihMetni(int satir) const;

    Kucukresim& kucuk_;
    Kucukresim& buyuk_;
    std::vector<SilinenDosya> dosyalar_;
    std::optional<QString> sonYedek_;
    std::map<QString, QString> tabanlar_;
    std::optional<QString> kopyaKoku_; // the last copy's folder, or none
    // With `tabanlar_`: each source name's copy folder (an empty text for none).
    std::map<QString, QString> kokler_;
    QTimeZone saatDilimi_;
    bool sirali_ = true;          // every file's index is its row
    QHash<qint64, int> satirlar_; // else: a file's index in the summary -> its row
    // Filled as rows are drawn: a row's path (an empty text for none) and date text, and the row of
    // each path asked for.
    struct Satir {
        bool yolVar = false;
        QString yol;
        QString tarih;
    };
    mutable QHash<int, Satir> satirBilgisi_; // by row, only the rows drawn or asked for
    mutable QHash<QString, int> yolSatiri_;
    std::vector<char> isaret_; // by row: marked
    qsizetype isaretAdet_ = 0;
};
