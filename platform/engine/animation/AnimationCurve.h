#pragma once
#include <vector>

namespace engine {

// A value over time from keys with tangents (cubic Hermite between keys); clamped to the first
// and last key outside them.
class AnimationCurve {
public:
    struct Key {
        float time = 0, value = 0, inTangent = 0, outTangent = 0;
    };
    std::vector<Key> keys;

    float evaluate(float t) const;
    static AnimationCurve linear(float t0, float v0, float t1, float v1);
};

} // namespace engine
