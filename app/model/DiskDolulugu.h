#pragma once
// What the overview draws of the backup disk: how full it is, and the copy speed over the last
// two minutes.

#include <QtGlobal>

// The fill of the backup volume, in bytes.
struct DiskDolulugu {
    double toplam = 0; // the volume's size
    double bos = 0;    // free for the user
    double yedek = 0;  // the encrypted image's size

    bool operator==(const DiskDolulugu&) const = default;
};

// One point of the speed chart.
struct HizNoktasi {
    quint64 id = 0;   // unique within the process
    double zaman = 0; // seconds since 1970
    double hiz = 0;   // bytes per second

    bool operator==(const HizNoktasi&) const = default;

    // A point with a fresh id.
    static HizNoktasi yeni(double zaman, double hiz);
};
