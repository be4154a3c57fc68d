/*
 * Plays the game against the wall clock while a web page shows it and steers it. `serve` gives
 * `play` a driver. Before a frame, the driver serves the socket until the frame is due and then
 * applies what the page sent to the input device and the widgets. After the frame, it passes the
 * encoder's messages to the pages. `open` has to succeed before the frame hooks run, since it
 * fills the encoder, the server and the game pointer that they use without a check. Actions go
 * into the session record as they are applied.
 */
#include "app/serve/Serve.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <ostream>

#include <fmt/format.h>

#include "app/screen/PlayScreen.h"
#include "app/serve/FrameEncoder.h"
#include "app/serve/PageServer.h"
#include "app/serve/SessionRecord.h"
#include "app/timeline/Timeline.h"
#include "platform/engine/Entity.h"
#include "platform/engine/input/Input.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Slider.h"
#include "platform/sdk/Sdks.h"

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

class ServeDriver : public PlayDriver {
public:
    // Keeps references to both arguments, so the options and the stream must outlive the driver.
    ServeDriver(const ServeOptions& o, std::ostream& out) : o_(o), out_(out) {}

    bool open(Game& game, Timeline& timeline, PlayScreen&, std::string& why) override {
        game_ = &game;
        engine::World& world = game.world();
        if (!std::filesystem::exists(o_.threeDir / "three.module.js")) {
            why = fmt::format("three.js is not installed: no \"{}\" (Debian's package libjs-three)",
                              (o_.threeDir / "three.module.js").string());
            return false;
        }
        // Opening the file now makes an unwritable path fail before the session, not at its end.
        // It also empties a recording already there.
        if (!o_.record.empty() && !std::ofstream(o_.record, std::ios::binary | std::ios::trunc)) {
            why = fmt::format("cannot write the recording \"{}\": {}", o_.record.string(), std::strerror(errno));
            return false;
        }
        encoder_.emplace(world);
        PageServerOptions so;
        so.address = o_.listen;
        so.port = o_.port;
        so.token = newToken();
        so.threeDir = o_.threeDir;
        so.watchOnly = o_.autopilot;
        // The callbacks hold the world by reference and this driver by pointer, so both must stay
        // in place as long as the server does.
        server_.emplace(
            std::move(so), [&world](const std::string& line) { world.log().warning(line); },
            [this] { return encoder_->welcome(); });
        if (!server_->listen(why)) return false;
        // A person closes a full-screen ad on the page themselves.
        if (!o_.autopilot) sdk::of(world).behaviour().autoclose = false;
        // This comes after autoclose is set, because the record copies the SDK settings as they
        // stand at this moment.
        record_.begin(world, game.options().seed, o_.play.scene);
        // The built-in player's presses, as the timeline hears of them.
        timeline.addSink([this](const PlayEvent& e) {
            if (e.kind == "press" && e.data.contains("path")) record_.click(e.data["path"].get<std::string>());
        });
        // std::endl flushes, so a reader on a pipe gets the address before the first frame.
        out_ << server_->url() << std::endl;
        // With a frame step of 1/60 s and speed 2, a frame is due about every 8.3 ms. The floor of
        // 0.001 keeps a speed of zero or less from dividing by zero or turning the period
        // negative.
        period_ = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(game.frameStep() / std::max(o_.speed, 1e-3)));
        next_ = Clock::now();
        return true;
    }

    bool autopilot() const override { return o_.autopilot; }
    void input(std::string_view name, bool key, float value) override {
        if (key) record_.key(name, value != 0);
        else record_.axis(name, value);
    }
    bool person() const override { return !o_.autopilot; }

    std::string beforeFrame() override {
        server_->runUntil(next_);
        const Clock::time_point now = Clock::now();
        // Adding one period to the due time, not to now, lets late frames catch up. With a period
        // of 16.7 ms the limit is about 83 ms: 50 ms late, the next frames run back to back; 100
        // ms late, the next is due one period from now.
        next_ = now - next_ > kMaxCatchUp * period_ ? now + period_ : next_ + period_;
        if (server_->interrupted()) return "interrupted";
        // The countdown starts once a page has been seen, so the wait for the first page has no
        // limit.
        if (server_->pages() > 0) {
            pageSeen_ = true;
            lastPage_ = now;
        } else if (pageSeen_ && now - lastPage_ > std::chrono::duration<double>(kNoPageLimit))
            return fmt::format("no page for {} s", kNoPageLimit);
        // Taken after the wait, so that what arrived during it still reaches the coming frame.
        apply(server_->take());
        return {};
    }

    void afterFrame() override {
        record_.frameRan();
        for (const auto& m : encoder_->afterFrame()) {
            bytes_ += m.size();
            server_->broadcast(m);
        }
    }

    bool close(std::string& why) override { return o_.record.empty() || record_.write(game_->world(), o_.record, why); }

private:
    void apply(std::vector<PageMessage> messages) {
        engine::World& world = game_->world();
        engine::Input& input = engine::inputOf(world);
        float lookX = 0, lookY = 0;
        for (const auto& m : messages) {
            switch (m.kind) {
            case PageMessage::Kind::Key: input.setKey(m.name, m.down); break;
            case PageMessage::Kind::Axis: input.setAxis(m.name, m.x); break;
            case PageMessage::Kind::Look:
                // Several movements may arrive between two frames. They are summed, so 3 and then
                // -1 reach the game as 2.
                lookX += m.x;
                lookY += m.y;
                break;
            case PageMessage::Kind::Click:
                if (engine::Entity* e = encoder_->widget(m.id))
                    if (auto* b = e->get<engine::Button>(); b && b->pressable()) {
                        // The path goes into the record before the press has any effect on the
                        // widget or its scene.
                        record_.click(e->path());
                        b->press();
                    }
                break;
            case PageMessage::Kind::Slide:
                // A slide goes into the record if the slider accepts it, with the value the page
                // asked for.
                if (engine::Entity* e = encoder_->widget(m.id))
                    if (auto* s = e->get<engine::Slider>(); s && s->setValueAsPerson(m.x))
                        record_.slide(e->path(), m.x);
                break;
            case PageMessage::Kind::Close:
                if (sdk::of(world).closeFullScreenAd()) record_.sdk("close");
                break;
            }
        }
        // Mouse movement is what moved since the last frame: it stops when the mouse does.
        if (!o_.autopilot) {
            input.setAxis("Mouse X", lookX);
            input.setAxis("Mouse Y", lookY);
        }
    }

    const ServeOptions& o_;
    std::ostream& out_;
    Game* game_ = nullptr;
    // Declared before the server and so destroyed after it, as the server's welcome callback reads
    // the encoder.
    std::optional<FrameEncoder> encoder_;
    std::optional<PageServer> server_;
    SessionRecord record_;
    Clock::duration period_{};
    Clock::time_point next_{}, lastPage_{};
    bool pageSeen_ = false;
    std::uint64_t bytes_ = 0;
};

} // namespace

int serve(const ServeOptions& o, std::ostream& out, std::ostream& err) {
    ServeDriver driver(o, out);
    return play(o.play, out, err, &driver);
}

} // namespace app
