#pragma once
// The live page's own files (app/serve/page/), built into the program so that a page always
// matches the server that sends it its stream.
#include <optional>
#include <string_view>

namespace app {

struct PageFile {
    std::string_view body;
    std::string_view type; // the Content-Type
};

// "index.html", "page.js", ...; none for a name that is not one of them.
std::optional<PageFile> pageFile(std::string_view name);

} // namespace app
