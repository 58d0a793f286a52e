#pragma once
// A program runner for tests: records every call as one line and answers each program as told.

#include "platform/Calistirici.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <deque>

class KayitCalistirici final : public Calistirici {
public:
    QStringList cagrilar;                             // "program arg1 arg2 ..." of every call
    QList<std::optional<QString>> ciktilar, hatalar;  // the output and error files of every call
    QHash<QString, std::deque<Sonuc>> sirali;         // per program: answers in turn, before `cevaplar`
    QHash<QString, Sonuc> cevaplar;                   // per program: the answer of every call
    Sonuc varsayilan{127, QStringLiteral("not run")}; // the answer of any other program

    Sonuc calistir(const QString& program, const QStringList& argumanlar, const std::optional<QString>& girdi,
                   const std::optional<QString>& cikti, const std::optional<QString>& hata) override;
};
