#pragma once
#include "ads/Singleton.h"

namespace app {

// A component that is made a Singleton, for the scripts that ask for it (no game component is).
class TestSingleton : public game::Singleton<TestSingleton> {};

} // namespace app
