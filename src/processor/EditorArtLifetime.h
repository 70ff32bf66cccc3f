#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace zorel
{
// What the editors make once per process and share (their decoded images), kept
// while any processor lives, so that reopening a window or opening a second
// instance's makes nothing again. Each processor holds the one record for its
// life; the editor side hands it what it made. What it keeps goes with the last
// processor (or with the last editor still using it, when that is later), so
// always with the message thread's say-so: a processor torn down off that
// thread holds it still meanwhile. The processor knows nothing of what it keeps.
class EditorArtLifetime
{
public:
    // A processor's hold: the record, made when no processor holds one. Any thread.
    static std::shared_ptr<EditorArtLifetime> hold();

    // Keeps `art` while the record lives; nothing when no processor holds one.
    static void keep (std::shared_ptr<const void> art);

private:
    std::mutex lock;
    std::vector<std::shared_ptr<const void>> kept;
};
} // namespace zorel
