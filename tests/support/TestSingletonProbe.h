#pragma once
#include <string>

#include "platform/engine/Component.h"

namespace app {

// Asks for the TestSingleton instance as any component would, and keeps the name of the object
// it got ("none" for none).
class TestSingletonProbe : public engine::Component {
public:
    std::string found;

    void Ask();
};

} // namespace app
