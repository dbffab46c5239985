#pragma once
// A condition that is traced when it begins. Some problems are met every frame while they last (a
// contact, a wedge, a missing bus, a widget's bad list); their line is written on the first frame and
// again only after the condition has ended in between. Each condition is named by a key, so one latch
// can watch many (one per name, per pair of colliders, ...).
//
// A condition ends either when the caller says so (`Ends`: the missing thing was found) or, for a
// condition checked every frame, when a frame passes without it (`EndFrame` once a frame).
#include <cstddef>
#include <iterator>
#include <map>
#include <string>

class TraceLatch {
public:
    // The condition holds now. True when it begins, so the caller writes its line; false while it lasts.
    bool Begins(const std::string& key = std::string());
    // The condition has ended: its line is written again when it next begins.
    void Ends(const std::string& key = std::string());
    // Ends every condition whose key the predicate accepts.
    template <class Predicate>
    void EndIf(Predicate accepts)
    {
        for (auto it = held.begin(); it != held.end();)
            it = accepts(it->first) ? held.erase(it) : std::next(it);
    }
    // Ends every condition that did not hold since the last call.
    void EndFrame();
    // Ends every condition.
    void Clear() { held.clear(); }
    bool Holds(const std::string& key = std::string()) const { return held.count(key) != 0; }
    bool Empty() const { return held.empty(); }

private:
    // Held conditions, each with whether it held since the last EndFrame. Bounded: a latch fed with
    // ever new keys forgets them all (and may then tell some line again) rather than grow.
    static constexpr std::size_t MAX_HELD = 1024;
    std::map<std::string, bool> held;
};
