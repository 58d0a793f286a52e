#pragma once
// The base of the agent doubles that stand for an agent installed and ready, which this process may
// touch: installing again succeeds at once and uninstalling does nothing. What a start does is each
// double's own. Header only: the tests that use it link the application's library.

#include "app/model/AjanDenetimi.h"

class HazirAjan : public AjanDenetimi {
public:
    bool dokunulur() override { return true; }
    bool hazir() override { return true; }
    bool kurulu() override { return true; }
    std::optional<QString> kur() override { return std::nullopt; }
    void kaldir() override {}
};
