#include "app/play/Autopilot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "app/play/TrialOffer.h"
#include "platform/engine/World.h"
#include "platform/engine/input/Input.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/MouseLook.h"
#include "platform/framework/soldier/AI.h"
#include "platform/sdk/Sdks.h"

namespace app {

namespace {

using Json = nlohmann::ordered_json;

constexpr double kReact = 0.5;       // s to take in a screen whose buttons changed
constexpr double kAfterPress = 0.3;  // s between two presses
constexpr double kSceneTimeout = 20; // s to wait for the scene a press leads to
constexpr double kAdClose = 5;       // s before closing a full-screen ad that stays open
constexpr double kLookEvery = 0.1;   // s between looks round for a new target
constexpr float kTurnRate = 360;     // degrees per second at most
constexpr float kScanRate = 120;     // degrees per second while looking round
constexpr float kCloseIn = 12;       // m: walk closer to an enemy farther than this
constexpr double kWalkOn = 2;        // s of walking after a look round found nobody
constexpr double kStuckEvery = 1;    // s between checks that walking gets anywhere
constexpr double kStrafe = 0.8;      // s of side steps to get round something

// Accepts a text only when all of it is one integer: "12" gives 12, while "12 $", an empty text or
// a number too large for int gives nothing. Level buttons and shop figures rely on this to tell
// numbers from words.
std::optional<int> number(std::string_view s) {
    int n = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return n;
}

// Degrees around the vertical axis, 0 along +z and 90 along +x.
float heading(const glm::vec3& d) { return glm::degrees(std::atan2(d.x, d.z)); }
// Expects a unit vector. The clamp keeps a y that rounding pushed just past 1 from making asin
// return NaN.
float elevation(const glm::vec3& d) { return glm::degrees(std::asin(std::clamp(d.y, -1.0f, 1.0f))); }
// Brings a difference of angles into -180 to 180 so that turns go the short way round: 350 - 10 =
// 340 becomes -20.
float wrap(float deg) { return std::remainder(deg, 360.0f); }

} // namespace

Autopilot::Autopilot(engine::World& world, const PlayScreen& screen, Notify notify)
    : world_(world), screen_(screen), sight_(world), notify_(std::move(notify)), input_(engine::inputOf(world)),
      sdks_(sdk::of(world)), tutorial_(world, screen, sight_, notify_), path_(world) {}

// Uses unscaled time, so a pause still runs out while the game clock is stopped.
bool Autopilot::ready() const { return world_.clock().unscaledTime() >= readyAt_; }

// Only ever moves the moment later: the 0.3 s after a press cannot shorten a 0.5 s reaction that
// is still running.
void Autopilot::wait(double seconds) { readyAt_ = std::max(readyAt_, world_.clock().unscaledTime() + seconds); }

// Reports before it presses, so the timeline line comes ahead of whatever the press sets off.
// False means that nothing was pressed, and callers use that to keep their state and try again.
bool Autopilot::press(const PlayScreen::ButtonView& b) {
    if (!b.button || !b.button->pressable()) return false;
    notify_("press", fmt::format("pressed [{}]", b.label), Json{{"label", b.label}, {"path", b.entity->path()}});
    b.button->press();
    wait(kAfterPress);
    return true;
}

bool Autopilot::pressLabel(const std::string& labelOrName) {
    const auto b = screen_.button(labelOrName);
    return b && press(*b);
}

bool Autopilot::pressLabel(const PlayScreen::Name& labelOrName) {
    const PlayScreen::ButtonView* b = screen_.button(labelOrName);
    return b && press(*b);
}

// Remembers the count of scene loads, not the scene's name, so that a restart into the same scene
// is still noticed as an arrival.
void Autopilot::leave() {
    awaitingScene_ = world_.sceneLoads();
    awaitingSince_ = world_.clock().unscaledTime();
}

void Autopilot::releaseControls() {
    input_.setAxis("Horizontal", 0);
    input_.setAxis("Vertical", 0);
    input_.setAxis("Mouse X", 0);
    input_.setAxis("Mouse Y", 0);
    // firing_ mirrors the state last given to the fire key, so the release is sent once and not on
    // every idle frame.
    if (firing_) input_.setKey("mouse 0", false);
    firing_ = false;
}

std::optional<int> Autopilot::shownNumber(const char* textName) const {
    const engine::Text* t = screen_.text(textName);
    return t ? number(t->text) : std::nullopt;
}

std::optional<int> Autopilot::shownNumber(const PlayScreen::Name& textName) const {
    const engine::Text* t = screen_.text(textName);
    return t ? number(t->text) : std::nullopt;
}

void Autopilot::act() {
    if (screen_.sceneChanged()) {
        sight_.forget();
        target_.reset();
    }
    if (finished_) return releaseControls();
    if (adCovers()) return;
    readScreen();
    if (awaitingScene()) return;
    // A stopped game with a way on (a paused screen, a cutscene waiting for the player).
    if (world_.clock().timeScale() == 0) return goOnFromStop();
    if (arena_ != Arena::Off && arena()) return;
    if (levelEnded() || menus() || tutorial_.act()) return;
    trialOffer();
    if (screen_.visible(names_.fire)) return fight();
    // A cutscene that waits for the player to go on: its control, once while it is on screen.
    if (screen_.button(names_.cont) && continued_ != buttonsSeen_) {
        releaseControls();
        if (ready() && pressLabel(names_.cont)) continued_ = buttonsSeen_;
        return;
    }
    releaseControls();
}

// A full-screen ad covers the game until it closes; one that stays gets its close button.
bool Autopilot::adCovers() {
    const double now = world_.clock().unscaledTime();
    if (!sdks_.ads().openAd() && !sdks_.network().openAd()) {
        adOpenSince_ = -1;
        return false;
    }
    releaseControls();
    if (adOpenSince_ < 0) adOpenSince_ = now;
    if (now - adOpenSince_ > kAdClose && sdks_.closeFullScreenAd()) {
        notify_("press", "pressed the ad's close button", Json{{"label", "close ad"}});
        adOpenSince_ = now;
    }
    return true;
}

void Autopilot::readScreen() {
    if (screen_.buttonsVersion() == buttonsSeen_ && !screen_.sceneChanged()) return;
    if (screen_.buttonsVersion() != buttonsSeen_) wait(kReact);
    buttonsSeen_ = screen_.buttonsVersion();
    // What kind of screen this is changes only with its buttons.
    levelScreen_ = !screen_.buttonsIn(road_.current().buttons).empty();
    shopScreen_ = !screen_.buttonsIn("GunButtons").empty();
}

// A press that leads to another scene: nothing more to do here until it comes (or the wait is
// given up). True when this frame has nothing more to do.
bool Autopilot::awaitingScene() {
    if (!awaitingScene_) return false;
    const double now = world_.clock().unscaledTime();
    if (world_.sceneLoads() == *awaitingScene_ && now - awaitingSince_ < kSceneTimeout) {
        releaseControls();
        return true;
    }
    const bool arrived = world_.sceneLoads() != *awaitingScene_;
    awaitingScene_.reset();
    if (finishing_) {
        finishing_ = false;
        road_.campaignFinished();
        // The level selection it came back to now offers the next campaign's buttons.
        levelScreen_ = !screen_.buttonsIn(road_.current().buttons).empty();
        if (road_.done()) arena_ = Arena::ToMenu; // both campaigns won: on to the arena
    }
    if (!arrived && arena_ == Arena::ToMatch) menuRoadBlocked_ = true;
    if (arrived && arena_ == Arena::Home) {
        finished_ = true;
        releaseControls();
        return true;
    }
    return false;
}

void Autopilot::goOnFromStop() {
    releaseControls();
    if (ready() && !toShop())
        for (const char* label : {"Resume", "Continue", "Skip"})
            if (pressLabel(label)) break;
}

// A level's end on screen: Next after a win, Restart after a loss.
bool Autopilot::levelEnded() {
    if (auto next = screen_.button(names_.next)) {
        releaseControls();
        if (!ready()) return true;
        const CampaignRoad::Campaign& c = road_.current();
        notify_("won", fmt::format("won {} level {}", c.name, road_.level()),
                Json{{"campaign", c.name}, {"level", road_.level()}});
        // Next first: it keeps the level unlocked that Home would not.
        if (const auto cash = shownNumber(names_.totalCoins); cash && affordsBetterGun(*cash)) shopTrip_ = true;
        press(*next);
        leave();
        finishing_ = road_.won();
        return true;
    }
    if (auto restart = screen_.button(names_.restart)) {
        releaseControls();
        if (!ready()) return true;
        road_.lost();
        notify_("lost", fmt::format("lost {} level {}", road_.current().name, road_.level()),
                Json{{"campaign", road_.current().name}, {"level", road_.level()}});
        press(*restart);
        leave();
        return true;
    }
    return false;
}

// The menus on the campaign road: the level selection, the shop, the pause panel on a trip
// back to the shop, the main menu's Campaign and notices' OK.
bool Autopilot::menus() {
    if ((levelScreen_ && levelSelection()) || (shopScreen_ && shop())) {
        releaseControls();
        return true;
    }
    if (shopTrip_ && arena_ == Arena::Off && screen_.button(names_.pause)) {
        releaseControls();
        if (ready()) pressLabel(names_.pause);
        return true;
    }
    if (screen_.button(names_.campaign)) {
        releaseControls();
        if (ready() && pressLabel(names_.campaign)) leave();
        return true;
    }
    if (screen_.button(names_.ok)) {
        releaseControls();
        if (ready()) pressLabel(names_.ok);
        return true;
    }
    return false;
}

void Autopilot::knowShop(const std::string& gunInHand, const std::map<std::string, float>& firepower) {
    shopGun_ = gunInHand;
    guns_.clear();
    for (const auto& [label, power] : firepower) {
        Gun g;
        g.label = label;
        g.owned = label == gunInHand;
        g.firepower = power;
        // Prices were not read: nothing looks affordable, so no trip back to the shop is made.
        g.price = std::numeric_limits<int>::max();
        guns_.push_back(g);
    }
}

// A trial station's panel on screen: its gun is taken when it beats the one in hand.
void Autopilot::trialOffer() {
    if (trialScene_ != world_.sceneLoads()) {
        trialScene_ = world_.sceneLoads();
        trialGun_.clear();
    }
    const auto tryButton = screen_.button(names_.tryGun);
    if (!tryButton || !ready()) return;
    const engine::Text* offer = screen_.text(names_.offer);
    const auto gun = offer ? offeredGun(offer->text) : std::nullopt;
    if (!gun) return;
    std::map<std::string, float> firepower;
    for (const Gun& g : guns_) firepower[g.label] = g.firepower;
    const std::string& inHand = trialGun_.empty() ? shopGun_ : trialGun_;
    if (!betterGun(*gun, inHand, firepower)) return;
    notify_("trial", fmt::format("tried the {} at a trial station", *gun), Json{{"gun", *gun}, {"instead of", inHand}});
    if (press(*tryButton)) trialGun_ = *gun;
}

bool Autopilot::affordsBetterGun(int cash) const {
    float inHand = 0;
    for (const Gun& g : guns_)
        if (g.label == shopGun_) inHand = g.firepower;
    return std::any_of(guns_.begin(), guns_.end(),
                       [&](const Gun& g) { return !g.owned && g.price <= cash && g.firepower > inHand; });
}

bool Autopilot::toShop() {
    if (!shopTrip_ || arena_ != Arena::Off) return false;
    for (const char* label : {"Home", "Back"}) {
        const auto b = screen_.button(label);
        if (!b || !b->button || !b->button->pressable()) continue;
        notify_("shop trip", "back to the shop for a better gun", Json{{"from", label}});
        press(*b);
        leave();
        return true;
    }
    return false;
}

bool Autopilot::levelSelection() {
    if (ready() && toShop()) return true;
    int last = 0, best = 0;
    std::optional<PlayScreen::ButtonView> pick;
    const CampaignRoad::Campaign& c = road_.current();
    for (const auto& b : screen_.buttonsIn(c.buttons)) {
        const auto n = number(b.label);
        if (!n) continue;
        last = std::max(last, *n);
        if (b.pressable && *n > best) {
            best = *n;
            pick = b;
        }
    }
    if (last == 0) return false;
    if (!ready() || !pick) return true;
    notify_("choose", fmt::format("chose {} level {} of {}", c.name, best, last),
            Json{{"campaign", c.name}, {"level", best}, {"levels", last}});
    if (press(*pick)) {
        road_.chose(best, last);
        leave();
    }
    return true;
}

bool Autopilot::shop() {
    const auto guns = screen_.buttonsIn("GunButtons");
    if (guns.empty() || (!screen_.button("Play") && !screen_.button("Buy"))) return false;
    if (shopScene_ != world_.sceneLoads()) newShopVisit();
    if (!ready()) return true;
    switch (shop_) {
    case Shop::Survey: surveyGun(guns); break;
    case Shop::Read: readGun(guns); break;
    case Shop::FreeCash: takeFreeCash(); break;
    case Shop::Choose: chooseGuns(guns); break;
    case Shop::Buy: buyGun(); break;
    case Shop::Play: playWithGun(guns); break;
    case Shop::Done: break;
    }
    return true;
}

void Autopilot::newShopVisit() {
    shopScene_ = world_.sceneLoads();
    shopTrip_ = false;
    shop_ = Shop::Survey;
    guns_.clear();
    freeCashTaken_ = false;
    buying_.reset();
    playing_.reset();
    choseShown_ = false;
    buyPressed_ = false;
}

bool Autopilot::pressGun(const std::vector<PlayScreen::ButtonView>& guns, const std::string& label) {
    for (const auto& g : guns)
        if (g.label == label) return press(g);
    return false;
}

// Each gun in turn is put on show, and read.
void Autopilot::surveyGun(const std::vector<PlayScreen::ButtonView>& guns) {
    if (guns_.size() < guns.size() && pressGun(guns, guns[guns_.size()].label)) shop_ = Shop::Read;
    else if (guns_.size() >= guns.size()) shop_ = Shop::FreeCash;
}

void Autopilot::readGun(const std::vector<PlayScreen::ButtonView>& guns) {
    Gun g;
    g.label = guns[guns_.size()].label;
    g.price = shownNumber("Price").value_or(0);
    g.owned = screen_.button("Play").has_value();
    const engine::Scrollbar* damage = screen_.bar("Damage");
    const engine::Scrollbar* rate = screen_.bar("Firerate");
    g.firepower = damage && rate ? damage->size * rate->size : 0.0f;
    guns_.push_back(g);
    shop_ = guns_.size() < guns.size() ? Shop::Survey : Shop::FreeCash;
}

void Autopilot::takeFreeCash() {
    cash_ = shownNumber("Cash").value_or(0);
    if (cash_ == 0 && !freeCashTaken_ && pressLabel("Free Cash")) {
        freeCashTaken_ = true;
        return;
    }
    shop_ = Shop::Choose;
}

// The best gun owned to play with, and the best one the cash buys if it beats that.
void Autopilot::chooseGuns(const std::vector<PlayScreen::ButtonView>& guns) {
    auto better = [&](std::size_t a, const std::optional<std::size_t>& b) {
        if (!b) return true;
        const Gun &x = guns_[a], &y = guns_[*b];
        return x.firepower != y.firepower ? x.firepower > y.firepower : x.price > y.price;
    };
    for (std::size_t i = 0; i < guns_.size(); ++i)
        if (guns_[i].owned && better(i, playing_)) playing_ = i;
    for (std::size_t i = 0; i < guns_.size(); ++i)
        if (!guns_[i].owned && guns_[i].price <= cash_ && better(i, buying_)) buying_ = i;
    if (buying_ && playing_ && !better(*buying_, playing_)) buying_.reset();
    const std::string plan = buying_
        ? fmt::format("buy {} for {}", guns_[*buying_].label, guns_[*buying_].price)
        : fmt::format("play with {}", playing_ ? guns_[*playing_].label : std::string("the first gun"));
    notify_("shop", fmt::format("cash {}: {}", cash_, plan), Json{{"cash", cash_}, {"plan", plan}});
    if (buying_ && pressGun(guns, guns_[*buying_].label)) shop_ = Shop::Buy;
    else shop_ = Shop::Play;
}

void Autopilot::buyGun() {
    if (!buyPressed_) {
        buyPressed_ = pressLabel("Buy");
        if (!buyPressed_) shop_ = Shop::Play;
        return;
    }
    // Bought: the gun on show has its play button now. Refused (the cash was short after all):
    // close the notice and play with what is owned.
    if (screen_.button("Play")) {
        playing_ = buying_;
        guns_[*buying_].owned = true;
    } else if (pressLabel("OK")) return;
    buying_.reset();
    shop_ = Shop::Play;
}

void Autopilot::playWithGun(const std::vector<PlayScreen::ButtonView>& guns) {
    // The gun on show is the one taken into play: show the chosen one first.
    if (playing_ && !choseShown_) {
        choseShown_ = true;
        if (pressGun(guns, guns_[*playing_].label)) return;
    }
    if (pressLabel("Play")) {
        shopGun_ = playing_ ? guns_[*playing_].label : std::string();
        shop_ = Shop::Done;
        leave();
    }
}

void Autopilot::fight() {
    const float dt = world_.clock().deltaTime();
    const double now = world_.clock().time();
    if (fightScene_ != world_.sceneLoads()) {
        fightScene_ = world_.sceneLoads();
        target_.reset();
        nextLook_ = now;
        scanned_ = 0;
        walkUntil_ = 0;
        roadHeading_.reset();
        roadPoint_.reset();
        roadReached_ = false;
        path_.forget();
        stuckCheck_ = now + kStuckEvery;
        strafeUntil_ = 0;
        sensitivity_ = 1;
        if (framework::FPSPlayer* p = framework::FPSPlayer::instance.get())
            if (auto* look = p->entity().get<framework::MouseLook>(); look && look->sensitivity > 0)
                sensitivity_ = look->sensitivity;
    }
    if (target_ && !sight_.stillSeen(*target_)) target_.reset();
    if (!target_ && now >= nextLook_) {
        nextLook_ = now + kLookEvery;
        auto seen = sight_.look();
        if (!seen.empty()) {
            target_ = seen.front();
            scanned_ = 0;
            walkUntil_ = 0;
            if (View v; !roadHeading_ && sight_.view(v)) {
                roadHeading_ = heading(target_->aimPoint - v.eye);
                roadPoint_ = target_->aimPoint;
            }
            notify_("target", {},
                    Json{{"name", target_->soldier->entity().name()},
                         {"distance", std::round(target_->distance * 10) / 10}});
        }
    }

    bool onTarget = false;
    float forward = 0;
    side_ = 0;
    View here;
    const bool viewing = sight_.view(here);
    if (target_) {
        onTarget = aimAt(*target_, dt);
        if (target_->distance > kCloseIn) {
            // Closer along the path: round the cover between, aiming all the while.
            const auto dir = viewing ? path_.toward(here.eye, target_->aimPoint, kCloseIn) : std::nullopt;
            forward = dir ? walkToward(here, *dir, false, dt) : 1.0f;
        }
    } else if (now < walkUntil_) {
        // First to where the level's first enemy stood, then on the way it came from.
        std::optional<glm::vec3> dir;
        if (roadPoint_ && !roadReached_ && viewing) {
            dir = path_.toward(here.eye, *roadPoint_, 2.0f);
            if (!dir) roadReached_ = true;
        }
        if (dir) {
            forward = walkToward(here, *dir, true, dt);
        } else {
            const float yawErr = roadHeading_ && viewing ? wrap(*roadHeading_ - heading(here.forward)) : 0.0f;
            const float step = kTurnRate * dt;
            input_.setAxis("Mouse X", std::clamp(yawErr, -step, step) / sensitivity_);
            input_.setAxis("Mouse Y", 0);
            forward = 1;
        }
    } else {
        scan(dt);
    }

    View v;
    if (sight_.view(v) && now >= stuckCheck_) {
        stuckCheck_ = now + kStuckEvery;
        if (forward > 0 && glm::length(v.eye - lastPos_) < 0.3f) {
            strafeUntil_ = now + kStrafe;
            strafe_ = -strafe_;
        }
        lastPos_ = v.eye;
    }
    input_.setAxis("Vertical", forward);
    input_.setAxis("Horizontal", now < strafeUntil_ ? strafe_ : side_);
    if (onTarget != firing_) input_.setKey("mouse 0", onTarget);
    firing_ = onTarget;
}

// Turns towards the target and returns whether the view, before this frame's turn, was already
// close enough to fire. Without a view it returns false, which also lets go of the fire key.
bool Autopilot::aimAt(const SeenSoldier& s, float dt) {
    View v;
    if (!sight_.view(v)) return false;
    const glm::vec3 d = glm::normalize(s.aimPoint - v.eye);
    const float yawErr = wrap(heading(d) - heading(v.forward));
    const float upErr = elevation(d) - elevation(v.forward);
    const float step = kTurnRate * dt;
    input_.setAxis("Mouse X", std::clamp(yawErr, -step, step) / sensitivity_);
    input_.setAxis("Mouse Y", std::clamp(upErr, -step, step) / sensitivity_);
    // On target when the crosshair is within a hand's width of the chest.
    const float tolerance = std::max(0.6f, glm::degrees(std::atan(0.2f / std::max(s.distance, 0.1f))));
    return std::hypot(yawErr, upErr) <= tolerance;
}

float Autopilot::walkToward(const View& v, const glm::vec3& dir, bool turn, float dt) {
    const float rel = wrap(heading(dir) - heading(v.forward));
    if (turn) {
        const float step = kTurnRate * dt;
        input_.setAxis("Mouse X", std::clamp(rel, -step, step) / sensitivity_);
        input_.setAxis("Mouse Y", std::clamp(-elevation(v.forward), -step, step) / sensitivity_);
        // Walks once it faces the corner well enough not to brush the wall beside it.
        return std::abs(rel) <= 30.0f ? 1.0f : 0.0f;
    }
    side_ = std::sin(glm::radians(rel));
    return std::cos(glm::radians(rel));
}

void Autopilot::scan(float dt) {
    View v;
    // The opposite of the current tilt, so a view 20 degrees up is brought back down to level
    // while it turns.
    const float level = sight_.view(v) ? -elevation(v.forward) : 0.0f;
    const float turn = kScanRate * dt;
    input_.setAxis("Mouse X", turn / sensitivity_);
    input_.setAxis("Mouse Y", std::clamp(level, -turn, turn) / sensitivity_);
    scanned_ += turn;
    // At 120 degrees per second a full round takes 3 s, then fight() walks for kWalkOn seconds
    // before the next round. The sum counts the turn asked for, not the one measured.
    if (scanned_ >= 360) {
        scanned_ = 0;
        walkUntil_ = world_.clock().time() + kWalkOn;
    }
}

} // namespace app
