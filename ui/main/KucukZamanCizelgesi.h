#pragma once
// The overview's compact timeline: the timeline of dated copies in its compact form, 70 high, at
// the month scale, in the overview's place for it.

#include "ui/main/ZamanYeri.h"

class ZamanCizelgesi;

class KucukZamanCizelgesi final : public ZamanYeri {
    Q_OBJECT
public:
    explicit KucukZamanCizelgesi(QWidget* ust = nullptr);
    void ata(const std::vector<KopyaBilgisi>& bilgiler, const QString& secili) override;
    ZamanCizelgesi* cizelge() const { return cizelge_; }

private:
    ZamanCizelgesi* cizelge_ = nullptr;
};
