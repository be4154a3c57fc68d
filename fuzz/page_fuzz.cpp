// Feeds arbitrary bytes to the parser of what a live page sends: it must never crash, and
// whatever it accepts must be one of the forms the game applies, within its limits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/serve/PageMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    app::PageMessage m;
    std::string why;
    const bool ok = app::parsePageMessage(text, m, why);
    if (ok == !why.empty() && ok) std::abort(); // an accepted message carries no reason
    if (!ok) {
        if (why.empty()) std::abort();
        return 0;
    }
    if (size > app::kMaxPageMessage) std::abort();
    if (!std::isfinite(m.x) || !std::isfinite(m.y) || m.id < 0) std::abort();
    switch (m.kind) {
    case app::PageMessage::Kind::Key:
        if (!app::pageKey(m.name)) std::abort();
        break;
    case app::PageMessage::Kind::Axis:
        if (!app::pageAxis(m.name) || m.x < -1 || m.x > 1) std::abort();
        break;
    default: break;
    }
    return 0;
}
