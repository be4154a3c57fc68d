#pragma once
// A component with a field of every kind the scene format knows, and an operation for every
// argument kind: the scene reading tests and the scene fuzzer write their files against it.
// Its hooks note themselves in `journal` ("Path.create", "Path.start", "Path.destroy").
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/SceneEvent.h"
#include "platform/engine/animation/AnimationCurve.h"
#include "platform/engine/scene/SceneDef.h"

namespace testsupport {

struct TestFieldRecord {
    int a = 0;
    std::string b;
    std::vector<float> c;
};

class TestFieldProbe : public engine::Component {
public:
    static std::vector<std::string> journal;

    int count = 0;
    float speed = 0;
    bool flag = false;
    std::string text;
    glm::vec3 offset{0.0f};
    glm::vec4 colour{0.0f};
    engine::Ref<engine::Entity> other;
    engine::Ref<TestFieldProbe> peer;
    engine::Template prefab;
    engine::SceneEvent fired;
    std::vector<int> numbers;
    std::vector<engine::Ref<engine::Entity>> points;
    std::vector<std::vector<int>> grid;
    TestFieldRecord record;
    std::vector<TestFieldRecord> records;
    engine::AnimationCurve curve;

    int hits = 0;
    engine::Entity* aimedAt = nullptr;
    std::string otherAtCreate; // what `other` pointed at when onCreate ran

    void Hit() { ++hits; }
    void SetCount(int n) { count = n; }
    void SetSpeed(float s) { speed = s; }
    void SetFlag(bool f) { flag = f; }
    void SetText(const std::string& t) { text = t; }
    void Aim(engine::Entity* e) { aimedAt = e; }
    void Later();
    int stored() const { return count; }
    void stored(int n) { count = n; }

    void onCreate() override;
    void onStart() override;
    void onDestroy() override;
};

// For references to a base class: a field of type TestFieldProbe takes this one too.
class TestFieldProbeChild : public TestFieldProbe {};

} // namespace testsupport
