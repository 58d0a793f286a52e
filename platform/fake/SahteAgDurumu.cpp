/*
 * Counts each question, then gives the answer last set.
 */
#include "platform/fake/SahteAgDurumu.h"

bool SahteAgDurumu::olculu() {
    ++soru_;
    return olculu_;
}
