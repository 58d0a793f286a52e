#pragma once
// The sizes of the backed-up folders in the last copy: one row per folder, largest first, with a
// bar of its share of the whole and its size.

#include <QString>
#include <QWidget>
#include <map>
#include <utility>
#include <vector>

class KaynakBoyutlari : public QWidget {
    Q_OBJECT
public:
    // The folders by size, largest first; folders of equal size keep their order by name.
    static std::vector<std::pair<QString, double>> sirali(const std::map<QString, double>& kaynaklar);
    // The width of a folder's bar in `genislik` pixels: its share of `toplam` (the sum of all
    // sizes, taken as at least 1), never less than 4.
    static double cubukGenisligi(double boyut, double toplam, double genislik);

    explicit KaynakBoyutlari(QWidget* ust = nullptr);

    void ata(const std::map<QString, double>& kaynaklar);

private:
    std::map<QString, double> kaynaklar_;
};
