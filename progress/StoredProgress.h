#pragma once
// The sound range of every progress key, and the check of a store against it before a game
// starts. A stored value out of its range, or not an integer, would be used as it is (a debt of
// cash, level 1000000 picked as level 10) or silently read as the key's default; instead it is
// replaced by the nearest sound value (a whole number for a float or a numeric text, the range's
// end for a number past it, the default for anything else), said once in the log, and written
// back so the next commit stores the corrected value.
#include <string>
#include <vector>

namespace engine {
class Log;
class Settings;
} // namespace engine

namespace game {

struct StoredRange {
    const char* key;
    int low, high, def;
};

// One entry per progress key of PlayerProgress, in its order, with its default.
const std::vector<StoredRange>& storedRanges();

struct StoredCorrection {
    std::string key;
    std::string stored; // as the store held it, e.g. "-500", "3.7", "\"abc\""
    int used;
};

std::vector<StoredCorrection> correctStoredProgress(engine::Settings& settings, engine::Log& log);

} // namespace game
