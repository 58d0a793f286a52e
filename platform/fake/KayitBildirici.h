#pragma once
// A notification service for tests: records what it was given and answers as told.

#include "platform/Bildirici.h"

#include <QStringList>

class KayitBildirici final : public Bildirici {
public:
    bool kabul = true;         // the answer to give
    QStringList gonderilenler; // "title|body" of every call

    bool gonder(const QString& baslik, const QString& govde, int beklemeMs) override;
};
