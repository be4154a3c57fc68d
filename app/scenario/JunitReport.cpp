/*
 * Turns script results into a JUnit XML document on a stream. writeJunit passes over the results
 * twice: first for the totals, which belong in the opening tags, then to write one test case each.
 * Text from scripts goes through xmlEscape once before it reaches the markup.
 */
#include "app/scenario/JunitReport.h"

#include <ostream>

#include <fmt/format.h>

namespace app {

std::string xmlEscape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, so the bytes of multi-byte UTF-8 characters compare as 0x80 and above and pass
        // through unchanged; as negative chars they would fall below 0x20 and become '?'.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        // Written as a reference because XML parsers turn a raw line break inside an attribute
        // into a space.
        case '\n': out += "&#10;"; break;
        case '\t': out += "&#9;"; break;
        case '\r': out += "&#13;"; break;
        default:
            // Control characters have no place in XML 1.0, not even escaped.
            out += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
        }
    }
    return out;
}

namespace {

// A failure without a positive line number concerns the script as a whole and is placed by file
// name alone.
std::string where(const ScriptResult& r, const ScriptResult::Failure& f) {
    return f.line > 0 ? fmt::format("{}:{}", r.file, f.line) : r.file;
}

} // namespace

void writeJunit(std::ostream& out, const std::string& suite, const std::vector<ScriptResult>& results) {
    std::size_t failures = 0, errors = 0;
    double seconds = 0;
    for (const auto& r : results) {
        // A script counts once: one with both errors and failed expectations is an error only.
        if (r.errored) ++errors;
        else if (!r.ok()) ++failures;
        seconds += r.seconds;
    }
    const std::string name = xmlEscape(suite);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out << fmt::format("<testsuites name=\"{}\" tests=\"{}\" failures=\"{}\" errors=\"{}\" time=\"{:.3f}\">\n", name,
                       results.size(), failures, errors, seconds);
    out << fmt::format(
        "  <testsuite name=\"{}\" tests=\"{}\" failures=\"{}\" errors=\"{}\" skipped=\"0\" time=\"{:.3f}\">\n", name,
        results.size(), failures, errors, seconds);
    for (const auto& r : results) {
        const std::string file = xmlEscape(r.file);
        std::size_t checked = r.passed; // expectations that gave a verdict
        for (const auto& f : r.failures) checked += f.error || (r.empty && f.line == 0) ? 0 : 1;
        out << fmt::format("    <testcase name=\"{}\" classname=\"{}\" file=\"{}\" assertions=\"{}\" time=\"{:.3f}\"",
                           file, name, file, checked, r.seconds);
        if (r.ok()) {
            out << "/>\n";
            continue;
        }
        // The first error, else the first failure, is the message; the text lists them all.
        const ScriptResult::Failure* first = &r.failures.front();
        // Stops changing once it points at an error: for failure, error, error it ends on the
        // second entry. The list must not be empty when ok() is false, since front() is taken
        // above.
        for (const auto& f : r.failures)
            if (f.error && !first->error) first = &f;
        // Escaped piece by piece here, so it is inserted below as it stands; escaping it again
        // would show the references as text.
        std::string body;
        for (const auto& f : r.failures)
            body += xmlEscape(fmt::format("{}: {}{}", where(r, f), f.error ? "error: " : "", f.message)) + "&#10;";
        const char* element = r.errored ? "error" : "failure";
        const char* type = r.errored ? "script error" : r.empty ? "no expectation" : "expectation";
        out << fmt::format(">\n      <{} message=\"{}\" type=\"{}\">{}</{}>\n    </testcase>\n", element,
                           xmlEscape(fmt::format("{}: {}", where(r, *first), first->message)), type, body, element);
    }
    out << "  </testsuite>\n</testsuites>\n";
}

} // namespace app
