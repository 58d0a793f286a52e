#pragma once
// Whether the current network connection is metered (expensive or limited), so that scheduled
// uploads can wait for a cheaper one.

#include <memory>

class AgDurumu {
public:
    virtual ~AgDurumu() = default;
    // True when the connection in use is metered. Blocks for a bounded time (at most about 2 s); a
    // system that cannot tell counts as not metered.
    virtual bool olculu() = 0;
};

// The system's own answer (on Linux: NetworkManager's Metered property on the system bus).
std::unique_ptr<AgDurumu> sistemAgDurumu();
