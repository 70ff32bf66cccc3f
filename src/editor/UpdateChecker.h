#pragma once

#include <memory>

namespace zorel
{
// The process-wide holder of the background update check. Only the first
// processor's gate is kept; the gate is asked each time before anything would be
// fetched. This build never goes to the network.
class UpdateChecker
{
public:
    using Gate = bool (*)();

    static std::shared_ptr<UpdateChecker> shared (Gate gate);

    // What the gate answers now; false without a gate.
    bool checkAllowed() const;

private:
    explicit UpdateChecker (Gate g) : gate (g) {}
    Gate gate = nullptr;
};
} // namespace zorel
