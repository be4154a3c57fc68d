#pragma once
// The balance report's markup, styles and script; the table's data goes where @DATA@ stands.
namespace app {
extern const char* const kBalancePage;
}
