#pragma once
// Device-owner authentication for tests: answers as told, at once, and records every reason asked.

#include "platform/SahipDogrulama.h"

#include <QStringList>

class SahteSahipDogrulama final : public SahipDogrulama {
public:
    bool cevap = true;    // the answer to give
    QStringList nedenler; // the reason of every call

    void dogrula(const QString& neden, std::function<void(bool)> sonuc) override;
};
