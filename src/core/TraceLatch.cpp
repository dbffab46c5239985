/*
 * Tracks which keys are held: Begins marks a key as seen this frame, Ends drops it, and EndFrame
 * drops keys not seen since its last call.
 */
#include "core/TraceLatch.h"

bool TraceLatch::Begins(const std::string& key)
{
    auto found = held.find(key);
    if (found != held.end()) {
        found->second = true;
        return false;
    }
    // At the cap all keys are forgotten, so a still-held condition begins again.
    if (held.size() >= MAX_HELD)
        held.clear();
    held.emplace(key, true);
    return true;
}

void TraceLatch::Ends(const std::string& key)
{
    held.erase(key);
}

void TraceLatch::EndFrame()
{
    for (auto it = held.begin(); it != held.end();) {
        if (!it->second) {
            it = held.erase(it);
        } else {
            // Clearing the mark ends this key at the next EndFrame unless Begins sees it first.
            it->second = false;
            ++it;
        }
    }
}
