#include "platform/engine/scene/SceneJson.h"

#include <set>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include <sys/stat.h>

#include <fmt/format.h>

namespace engine::scenejson {

std::string jsonType(const json& j) { return j.type_name(); }

bool floatOf(const json& j, float& out) {
    if (!j.is_number()) return false;
    double d = j.get<double>();
    if (!std::isfinite(d) || std::abs(d) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(d);
    return true;
}

std::string shortValue(const json& j) {
    std::string s = j.dump();
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    return s;
}

namespace {

// Where bracket nesting outside strings first goes beyond `limit` (a byte count from 1, as the
// parser counts), or 0; the parser is never handed anything deeper.
std::size_t tooDeepAt(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (inString) {
            if (escaped) escaped = false;
            else if (ch == '\\') escaped = true;
            else if (ch == '"') inString = false;
            continue;
        }
        if (ch == '"') inString = true;
        else if ((ch == '[' || ch == '{') && ++depth > limit) return i + 1;
        else if (ch == ']' || ch == '}') --depth;
    }
    return 0;
}

} // namespace

namespace {

std::int64_t nanoseconds(const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + static_cast<std::int64_t>(t.tv_nsec);
}

// File times come from a coarse clock and some file systems keep only seconds: a file changed
// within this long of a read may show the time it had when read.
bool writtenRecently(std::int64_t modified) {
    const auto now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return now - modified < 3'000'000'000;
}

// Size, time and file number; the path and the bytes are the caller's.
bool stampOf(const std::filesystem::path& p, SceneSource& out) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return false;
    out.size = static_cast<std::uintmax_t>(st.st_size);
    out.modified = nanoseconds(st.st_mtim);
    out.inode = static_cast<std::uintmax_t>(st.st_ino);
    return true;
}

} // namespace

bool unchanged(SceneSource& stamp) {
    SceneSource now;
    if (!stampOf(stamp.path, now) || now.size != stamp.size || now.modified != stamp.modified ||
        now.inode != stamp.inode)
        return false;
    if (!stamp.recent) return true;
    std::string text, why;
    if (!readFile(stamp.path, text, why, &now) || now.hash != stamp.hash) return false;
    stamp.recent = now.recent;
    return true;
}

bool readFile(const std::filesystem::path& p, std::string& out, std::string& why, SceneSource* stamp) {
    // The stamp is taken before the bytes: a change while they are read shows as a changed file.
    if (stamp) {
        *stamp = SceneSource();
        stamp->path = p;
        stampOf(p, *stamp);
    }
    std::error_code ec;
    auto size = std::filesystem::file_size(p, ec);
    if (ec) {
        why = "cannot be read: " + ec.message();
        return false;
    }
    if (size > kMaxSceneFileBytes) {
        why = fmt::format("is {} bytes, more than the {} a scene file may have", size, kMaxSceneFileBytes);
        return false;
    }
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        why = "cannot be opened";
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    if (stamp) {
        stamp->hash = std::hash<std::string_view>{}(out);
        stamp->recent = writtenRecently(stamp->modified);
    }
    return true;
}

namespace {

// The library's DOM builder, keeping where the text went wrong instead of throwing: a number
// beyond a double comes as out_of_range, which no parse_error handler caught, and ended the game.
// A key written twice in one object is refused too: the library would keep the last silently,
// and a designer editing the first would see no effect.
struct JsonDom : nlohmann::detail::json_sax_dom_parser<json> {
    using Base = nlohmann::detail::json_sax_dom_parser<json>;
    explicit JsonDom(json& out) : Base(out, false) {}
    template <class Exception> bool parse_error(std::size_t at, const std::string&, const Exception& e) {
        failedAt = at;
        why = e.what();
        return false;
    }

    bool null() { return element() && Base::null(); }
    bool boolean(bool v) { return element() && Base::boolean(v); }
    bool number_integer(json::number_integer_t v) { return element() && Base::number_integer(v); }
    bool number_unsigned(json::number_unsigned_t v) { return element() && Base::number_unsigned(v); }
    bool number_float(json::number_float_t v, const json::string_t& s) { return element() && Base::number_float(v, s); }
    bool string(json::string_t& v) { return element() && Base::string(v); }
    bool binary(json::binary_t& v) { return element() && Base::binary(v); }
    bool start_object(std::size_t n) {
        if (!element()) return false;
        levels.push_back({false, 0, {}, {}});
        return Base::start_object(n);
    }
    bool end_object() {
        levels.pop_back();
        return Base::end_object();
    }
    bool start_array(std::size_t n) {
        if (!element()) return false;
        levels.push_back({true, 0, {}, {}});
        return Base::start_array(n);
    }
    bool end_array() {
        levels.pop_back();
        return Base::end_array();
    }
    bool key(json::string_t& k) {
        Level& l = levels.back();
        if (!l.keys.insert(k).second) {
            duplicate = pointer() + "/" + k;
            return false;
        }
        l.key = k;
        return Base::key(k);
    }

    std::size_t failedAt = 0;
    std::string why;
    std::string duplicate; // the JSON location of a key written twice

private:
    struct Level {
        bool array;
        std::size_t next; // an array's next index
        std::string key;  // an object's key at hand
        std::set<std::string, std::less<>> keys;
    };
    // Counts an array's entries, so the location of a duplicate can be named.
    bool element() {
        if (!levels.empty() && levels.back().array) ++levels.back().next;
        return true;
    }
    std::string pointer() const {
        std::string p;
        for (const Level& l : levels) p += "/" + (l.array ? std::to_string(l.next - 1) : l.key);
        if (!levels.empty()) p.erase(p.rfind('/'));
        return p;
    }
    std::vector<Level> levels;
};

} // namespace

bool parseJson(std::string_view text, const std::string& file, json& out, std::vector<SceneError>& errors) {
    if (std::size_t at = tooDeepAt(text, kMaxSceneJsonDepth)) {
        errors.push_back(
            {file, fmt::format("byte {}", at), fmt::format("nested deeper than {} levels", kMaxSceneJsonDepth)});
        return false;
    }
    JsonDom dom(out);
    if (json::sax_parse(text.begin(), text.end(), &dom)) return true;
    if (!dom.duplicate.empty())
        errors.push_back({file, dom.duplicate.empty() ? "/" : dom.duplicate, "the key is written twice in its object"});
    else errors.push_back({file, fmt::format("byte {}", dom.failedAt), std::string("not valid JSON: ") + dom.why});
    return false;
}

} // namespace engine::scenejson

namespace engine {

std::string SceneError::text() const {
    if (location.empty()) return fmt::format("{}: {}", file, reason);
    return fmt::format("{}: {}: {}", file, location, reason);
}

} // namespace engine
