/*
 * Shares one record among all holders through a weak pointer, so the record ends with its last
 * holder and the next hold makes a new one.
 */
#include "processor/EditorArtLifetime.h"

#include <algorithm>

namespace zorel
{
namespace
{
std::mutex currentLock;
std::weak_ptr<EditorArtLifetime> current;
} // namespace

std::shared_ptr<EditorArtLifetime> EditorArtLifetime::hold()
{
    const std::scoped_lock held (currentLock);
    auto record = current.lock();
    if (record == nullptr)
    {
        record = std::make_shared<EditorArtLifetime>();
        current = record;
    }
    return record;
}

void EditorArtLifetime::keep (std::shared_ptr<const void> art)
{
    // Declared before the guard below, so the record's mutex is unlocked before this reference,
    // perhaps the last, lets the record go.
    std::shared_ptr<EditorArtLifetime> record;
    {
        const std::scoped_lock held (currentLock);
        record = current.lock();
    }
    if (record == nullptr || art == nullptr)
        return;
    const std::scoped_lock held (record->lock);
    if (std::find (record->kept.begin(), record->kept.end(), art) == record->kept.end())
        record->kept.push_back (std::move (art));
}
} // namespace zorel
