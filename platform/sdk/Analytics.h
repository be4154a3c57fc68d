#pragma once
// The analytics service as the game sees it.
//
// Contract:
// - logEvent() sends one event: a name and an ordered list of parameters, each a text or a
//   number. Events are sent whether or not the dependency check has completed or succeeded.
// - checkAndFixDependencies() answers later, in step 3 of a frame (on a phone on the SDK's own
//   thread, so the handler hands its work to the main thread), with "available" or the reason.
// - defaultApp() is the service's application object; it lives as long as the service.
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace sdk {

struct Parameter {
    using Value = std::variant<std::string, std::int64_t, double>;
    std::string name;
    Value value;

    Parameter(std::string n, std::string text) : name(std::move(n)), value(std::move(text)) {}
    Parameter(std::string n, const char* text) : name(std::move(n)), value(std::string(text)) {}
    Parameter(std::string n, std::string_view text) : name(std::move(n)), value(std::string(text)) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) Parameter(std::string n, T number)
        : name(std::move(n)), value(static_cast<std::int64_t>(number)) {}
    template <std::floating_point T> Parameter(std::string n, T number)
        : name(std::move(n)), value(static_cast<double>(number)) {}

    // nullptr for a number.
    const std::string* text() const { return std::get_if<std::string>(&value); }
    // nullopt for a text.
    std::optional<double> number() const;
    friend bool operator==(const Parameter&, const Parameter&) = default;
};

struct AnalyticsEvent {
    std::string name;
    std::vector<Parameter> parameters;
    // The parameter of that name, or nullptr.
    const Parameter* parameter(std::string_view name) const;
};

struct DependencyStatus {
    bool available = true;
    std::string reason; // why not, when not available
    // "Available", or the reason.
    std::string text() const { return available ? "Available" : reason; }
};

struct AnalyticsApp {
    std::string name;
};

class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void logEvent(std::string_view name, std::vector<Parameter> parameters) = 0;
    virtual void checkAndFixDependencies(std::function<void(const DependencyStatus&)> done) = 0;
    virtual AnalyticsApp* defaultApp() = 0;
};

} // namespace sdk
