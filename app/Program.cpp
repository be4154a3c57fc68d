#include "app/Program.h"

namespace app {
int runProgram(int, char**) { return 0; }
}
