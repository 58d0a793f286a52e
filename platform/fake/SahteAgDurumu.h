#pragma once
// A network state for tests: answers what the test set and counts the questions.

#include "platform/AgDurumu.h"

class SahteAgDurumu final : public AgDurumu {
public:
    explicit SahteAgDurumu(bool olculu = false) : olculu_(olculu) {}
    bool olculu() override;
    void ayarla(bool olculu) { olculu_ = olculu; }
    int soruSayisi() const { return soru_; }

private:
    bool olculu_;
    int soru_ = 0;
};
