#pragma once
// What `fpsgame --version` says: the project's version and the commit it was configured from
// ("unknown" when it was not built from a git checkout).
namespace app {
const char* versionNumber();
const char* versionCommit();
} // namespace app
