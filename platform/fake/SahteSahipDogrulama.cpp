/*
 * Records the reason, then calls `sonuc` before returning.
 */
#include "platform/fake/SahteSahipDogrulama.h"

void SahteSahipDogrulama::dogrula(const QString& neden, std::function<void(bool)> sonuc) {
    nedenler << neden;
    sonuc(cevap);
}
