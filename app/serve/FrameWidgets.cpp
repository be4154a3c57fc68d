// FrameEncoder: the frame's message, the widgets and the HUD.
#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>

#include "app/serve/FrameEncoder.h"
#include "platform/engine/Entity.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/audio/Audio.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Slider.h"
#include "platform/engine/ui/Text.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/ViewCamera.h"
#include "platform/framework/soldier/AI.h"
#include "platform/sdk/Sdks.h"

namespace app {

namespace {

using Json = nlohmann::json;

// Caps how many copies of one clip a single frame message carries, whatever the count of plays.
constexpr int kMaxSoundsPerClip = 4; // in one frame; more is one noise

// Rounds to two decimals by way of a whole number, halves away from zero: 0.126 becomes 12.6, then
// 13, then 0.13. Values that differ by less than the page could show mostly end up as the same
// text.
double hundredth(float v) { return static_cast<double>(std::llround(static_cast<double>(v) * 100)) / 100; }
Json colour(const glm::vec4& c) { return {hundredth(c.r), hundredth(c.g), hundredth(c.b), hundredth(c.a)}; }

} // namespace

// Dereferences the entity without a check, so the caller must know it is alive; afterFrame tests
// that first. The JSON object keeps its keys sorted, so equal values give equal text.
std::string FrameEncoder::widgetJson(const Widget& w) const {
    const engine::Entity& e = *w.entity.get();
    Json j = {{"id", w.id}, {"n", e.name()}, {"o", w.order}};
    // Only the direct parent's name goes in; an entity without a parent gets an empty group.
    j["g"] = e.parent() ? e.parent()->name() : std::string();
    if (const auto* t = e.get<engine::Text>()) {
        j["x"] = t->text;
        j["tc"] = colour(t->color);
    }
    if (const auto* i = e.get<engine::Image>()) {
        j["sp"] = i->sprite;
        j["c"] = colour(i->color);
        // Left out when the image is full, so a missing "fl" means a fill of 1.
        if (i->fillAmount < 1) j["fl"] = hundredth(i->fillAmount);
    }
    if (const auto* b = e.get<engine::Button>()) {
        j["b"] = 1;
        // A text on the button itself wins. Otherwise the first direct child that is active and
        // has a text lends its own, since such labels are not sent as widgets.
        if (!j.contains("x"))
            for (const auto& ch : e.children())
                if (const auto* t = ch->get<engine::Text>(); t && ch->activeInHierarchy()) {
                    j["x"] = t->text;
                    break;
                }
        j["ia"] = b->pressable() ? 1 : 0;
    }
    if (const auto* s = e.get<engine::Slider>()) {
        j["sl"] = {s->minValue, s->maxValue, s->value, s->wholeNumbers ? 1 : 0};
        // Replaces the button's "ia" if one entity has both components.
        j["ia"] = s->interactable ? 1 : 0;
    }
    return j.dump();
}

// Builds the whole HUD each time; afterFrame sends it only when the text differs from the last.
// Without a player the "hp", "zm", "cc" and "ch" fields are absent rather than zero.
std::string FrameEncoder::hudJson() const {
    Json h = Json::object();
    if (const framework::FPSPlayer* p = framework::FPSPlayer::instance.get()) {
        h["hp"] = std::llround(p->hitPoints);
        h["zm"] = p->zoomed ? 1 : 0;
        h["cc"] = colour(p->crosshairColor);
        const engine::Entity* ch = p->crosshair.get();
        h["ch"] = ch && ch->activeInHierarchy() ? 1 : 0;
    }
    sdk::Sdks& sdks = sdk::of(world_);
    h["ad"] = sdks.cover().covered() ? 1 : 0;
    // Damage indicators: where the hit came from, in degrees clockwise from straight ahead.
    Json ind = Json::array();
    if (const framework::ViewCamera* cam = framework::ViewCamera::main(world_)) {
        const engine::Transform& t = cam->entity().transform();
        for (const auto& i : sdks.indicators().active()) {
            // The inverse rotation turns the world offset into the camera's own axes, x to the
            // right and z ahead. So (0,0,1) gives 0 degrees, (1,0,0) gives 90 and (-1,0,0) gives
            // -90. The angle follows the camera, so turning it can resend the HUD.
            const glm::vec3 d = glm::inverse(t.rotation()) * (i.sourcePosition - t.position());
            const double deg = std::atan2(static_cast<double>(d.x), static_cast<double>(d.z)) * 180 / std::numbers::pi;
            ind.push_back({i.key, std::lround(deg)});
        }
    }
    h["ind"] = std::move(ind);
    const engine::Audio& audio = engine::audioOf(world_);
    h["vol"] = audio.running() ? hundredth(audio.masterVolume()) : 0.0;
    return h.dump();
}

// Works in a fixed order: forget the old scene, rescan if the structure changed, then gather the
// changes. A new scene puts its scene message first, and the frame message is last in the list.
std::vector<std::string> FrameEncoder::afterFrame() {
    std::vector<std::string> out;
    const bool newScene = world_.sceneLoads() != sceneLoads_;
    if (newScene) {
        sceneLoads_ = world_.sceneLoads();
        objects_.clear();
        objectAt_.clear();
        widgets_.clear();
        widgetAt_.clear();
        // Forces the rescan below even if the new scene's serial equals the old one.
        structure_ = UINT64_MAX;
    }
    // Must be read before rescan() adds objects, so that it counts those tracked earlier; after a
    // new scene it is 0.
    const std::size_t known = objects_.size();
    if (world_.structureSerial() != structure_) {
        structure_ = world_.structureSerial();
        rescan();
    }
    const std::string objects = objectChanges(newScene, known);
    if (newScene) out.push_back(sceneMessage());

    // The message is put together by hand: this opens the object, every later part brings its own
    // leading comma, and the last push closes it. Time is rounded to milliseconds, so 12.34567 is
    // sent as 12.346.
    std::string f = R"({"t":"f","fr":)" + std::to_string(world_.clock().frameCount()) + R"(,"tm":)" +
        Json(std::round(world_.clock().time() * 1000) / 1000).dump();
    f += objects;

    std::string w, wg;
    std::vector<Widget> keptWidgets;
    keptWidgets.reserve(widgets_.size());
    for (auto& x : widgets_) {
        const engine::Entity* e = x.entity.get();
        // A button's label never counts as shown, because widgetJson already sends its text with
        // the button.
        const bool shown = e && e->activeInHierarchy() && !x.label;
        if (!shown) {
            if (!x.sent.empty()) wg += (wg.empty() ? "" : ",") + std::to_string(x.id);
            x.sent.clear();
        } else if (std::string s = widgetJson(x); s != x.sent) {
            w += (w.empty() ? "" : ",") + s;
            x.sent = std::move(s);
        }
        if (e) keptWidgets.push_back(std::move(x));
    }
    if (keptWidgets.size() != widgets_.size()) {
        widgets_ = std::move(keptWidgets);
        // Removing an entry shifts those behind it, so with index 1 gone the old index 2 becomes 1
        // and the whole map has to be built again.
        widgetAt_.clear();
        for (std::size_t i = 0; i < widgets_.size(); ++i) widgetAt_[widgets_[i].entity.get()] = i;
    }
    if (!w.empty()) f += R"(,"w":[)" + w + "]";
    if (!wg.empty()) f += R"(,"wg":[)" + wg + "]";

    if (std::string h = hudJson(); h != hud_) {
        f += R"(,"hud":)" + h;
        hud_ = std::move(h);
    }
    std::vector<long long> cam;
    if (const framework::ViewCamera* c = framework::ViewCamera::main(world_)) {
        const engine::Transform& t = c->entity().transform();
        const glm::vec3 p = t.position();
        const glm::quat q = t.rotation();
        // Held as scaled whole numbers so that the comparison below ignores changes too small to
        // send. A field of view of 60 is kept as 600000.
        cam = {std::llround(p.x * 1000.0),  std::llround(p.y * 1000.0),
               std::llround(p.z * 1000.0),  std::llround(q.x * 10000.0),
               std::llround(q.y * 10000.0), std::llround(q.z * 10000.0),
               std::llround(q.w * 10000.0), std::llround(c->fieldOfView * 10000.0)};
    }
    // A new scene sends the camera even if it stands where the last one did. An empty vector means
    // no main camera and goes out as null.
    if (cam != camera_ || newScene) {
        camera_ = std::move(cam);
        f += R"(,"cam":)";
        if (camera_.empty()) f += "null";
        else {
            Json a = Json::array();
            // Undoes the scaling: the first three entries are millimetres, the rest
            // ten-thousandths.
            for (std::size_t i = 0; i < camera_.size(); ++i)
                a.push_back(static_cast<double>(camera_[i]) / (i < 3 ? 1000.0 : 10000.0));
            f += a.dump();
        }
    }
    Json snd = Json::array();
    for (const auto& [clip, n] : engine::audioOf(world_).playCounts()) {
        int& seen = sounds_[clip];
        // The counts are running totals, so the difference is what started since the last call.
        // With 3 seen and 9 now, 6 are new and 4 are sent; the other 2 are dropped, not carried
        // over, as the total is stored in full.
        for (int k = 0; k < std::min(n - seen, kMaxSoundsPerClip); ++k) snd.push_back(clip);
        seen = n;
    }
    if (!snd.empty()) f += R"(,"snd":)" + snd.dump();
    out.push_back(f + "}");
    return out;
}

} // namespace app
