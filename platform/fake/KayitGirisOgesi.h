#pragma once
// A login item for tests: real files in a folder the test gives (one line, the executable), a
// scripted write failure and approval, and a record of every call that changes something.

#include "platform/GirisOgesi.h"

#include <QStringList>

class KayitGirisOgesi final : public GirisOgesi {
public:
    explicit KayitGirisOgesi(QString klasor) : klasor(std::move(klasor)) {}

    QString klasor;
    std::optional<QString> yazmaHatasi; // when set, yaz fails with it and writes nothing
    bool izin = true;                   // the answer of izinli
    QStringList cagrilar;               // "yaz <label>", "bosalt <label>"

    QString yol(const QString& etiket) override;
    QByteArray istenen(const QString& etiket, const QString& calistirilabilir) override;
    bool guncel(const QString& etiket, const QString& calistirilabilir) override;
    [[nodiscard]] std::optional<QString> yaz(const QString& etiket, const QString& calistirilabilir) override;
    void bosalt(const QString& etiket) override;
    bool izinli(const QString& etiket) override;
};
