/*
 * Numbers chart points from one atomic counter, starting at 1.
 */
#include "app/model/DiskDolulugu.h"

#include <atomic>

HizNoktasi HizNoktasi::yeni(double zaman, double hiz) {
    static std::atomic<quint64> sayac{0};
    return {++sayac, zaman, hiz};
}
