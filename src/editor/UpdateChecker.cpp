#include "editor/UpdateChecker.h"

#include <mutex>

namespace zorel
{
std::shared_ptr<UpdateChecker> UpdateChecker::shared (Gate gate)
{
    static std::mutex mutex;
    // Held for the life of the process: processors only share it.
    static std::shared_ptr<UpdateChecker> instance;

    const std::lock_guard lock (mutex);
    if (instance == nullptr)
        instance.reset (new UpdateChecker (gate));
    return instance;
}

bool UpdateChecker::checkAllowed() const
{
    return gate != nullptr && gate();
}
} // namespace zorel
