#pragma once
// The built-in player of `play`. Before every frame it looks at the screen as the last frame
// left it (PlayScreen: visible buttons by label or name, texts, bars; AutopilotSight: soldiers in
// view) and acts as a person would, only through what a person has: pressing buttons on screen
// and the input device (the "Horizontal", "Vertical", "Mouse X" and "Mouse Y" axes and the fire
// button "mouse 0").
//
// The road it takes: waits out the splash, chooses the campaign, surveys the shop's guns (their
// price, whether they are owned, their damage and fire-rate bars), takes free cash when it has
// none, buys the gun with the most firepower that it can afford and plays with the best gun it
// owns, picks the highest unlocked level of the campaign at hand (the Subway, then Urban City),
// fights, presses Next after a win and Restart after a loss, and takes a weapon trial station's
// gun where it beats the one in hand. When the cash a won level shows buys a gun with more
// firepower than the one it plays with, it goes back to the shop as a player would (from the
// next level's pause panel, or from the level selection, Home to the main menu and Campaign),
// buys that gun, plays with it and goes on with the level it had reached. A cutscene that stops the clock gets its continue
// control. With the last level of both campaigns won it turns to the arena
// (AutopilotArena.cpp): back to the main menu, the team-deathmatch road (on a first run it
// leads through the tutorial, which TutorialRoad follows by its prompts, and back to the
// menu), a whole match fought alongside the allied team, waiting out respawns and using a
// health kit when low and owning one, then Home; it is done once the main menu is back. It reacts after a short pause when the
// buttons on screen change, like a person reading the screen.
//
// Fighting: it turns to the nearest enemy in sight and fires once the crosshair is on it, walks
// closer to enemies far away, and with nobody in sight turns round to look and then walks on,
// to where the level's first enemy was seen and then on the way it came from (so it walks into
// what lies further on). It walks along paths on the level's navigation mesh (AutopilotPath),
// turning toward the next corner, or stepping toward it while it aims elsewhere.
// It fights only while the fire controls are on screen (not in cutscenes or on panels).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/play/AutopilotPath.h"
#include "app/play/AutopilotSight.h"
#include "app/play/CampaignRoad.h"
#include "app/play/TutorialRoad.h"
#include "app/screen/PlayScreen.h"

namespace engine {
class World;
class Input;
} // namespace engine
namespace sdk {
class Sdks;
}

namespace app {

class Autopilot {
public:
    // Tells the timeline what the autopilot did: kind, readable line, data.
    using Notify = std::function<void(const std::string&, const std::string&, nlohmann::ordered_json)>;

    Autopilot(engine::World& world, const PlayScreen& screen, Notify notify);

    void act();
    // What a player who came through the shop knows: the gun taken into play and each gun's
    // firepower as the shop's bars show it (damage x fire rate), by label. For a level entered
    // without passing the shop in this run (a balance run).
    void knowShop(const std::string& gunInHand, const std::map<std::string, float>& firepower);
    // Won the last level of both campaigns and played an arena match to its end.
    bool finished() const { return finished_; }
    const CampaignRoad& road() const { return road_; }
    bool tutorialPlayed() const { return tutorial_.played(); }
    int levelsWon() const { return road_.totalWon(); }
    int levelsLost() const { return road_.totalLost(); }
    int matchesWon() const { return matchesWon_; }
    int matchesLost() const { return matchesLost_; }
    // "40 : 12", the player team's kills first; empty before a match ended.
    const std::string& matchScore() const { return matchScore_; }

private:
    struct Gun {
        std::string label;
        int price = 0;
        bool owned = false;
        float firepower = 0; // damage bar x fire-rate bar
    };
    enum class Shop { Survey, Read, FreeCash, Buy, Choose, Play, Done };

    bool press(const PlayScreen::ButtonView& b);
    // The press just made leads to another scene.
    void leave();
    bool pressLabel(const std::string& labelOrName);
    bool pressLabel(const PlayScreen::Name& labelOrName);
    bool ready() const;
    void wait(double seconds);
    void releaseControls();
    // The steps of act(), in its order; those that say so end the frame's turn.
    bool adCovers();
    void readScreen();
    bool awaitingScene();
    void goOnFromStop();
    bool levelEnded();
    bool menus();
    bool levelSelection();
    void trialOffer();
    bool shop();
    // The shop visit's steps, one a turn.
    void newShopVisit();
    bool pressGun(const std::vector<PlayScreen::ButtonView>& guns, const std::string& label);
    void surveyGun(const std::vector<PlayScreen::ButtonView>& guns);
    void readGun(const std::vector<PlayScreen::ButtonView>& guns);
    void takeFreeCash();
    void chooseGuns(const std::vector<PlayScreen::ButtonView>& guns);
    void buyGun();
    void playWithGun(const std::vector<PlayScreen::ButtonView>& guns);
    // A gun it does not own, with more firepower than the one it plays with, costs no more than cash.
    bool affordsBetterGun(int cash) const;
    // On the way back to the shop: leave the level or the level selection for the main menu.
    bool toShop();
    void fight();
    bool aimAt(const SeenSoldier& s, float dt);
    void scan(float dt);
    // Walks one step's worth along `dir` (flat, unit): turning to it, or, while aiming
    // elsewhere, with the forward and side axes.
    float walkToward(const View& v, const glm::vec3& dir, bool turn, float dt);
    std::optional<int> shownNumber(const char* textName) const;
    std::optional<int> shownNumber(const PlayScreen::Name& textName) const;
    // The arena road, once the campaigns are done; true when it took this frame.
    bool arena();
    void fightInArena();

    engine::World& world_;
    const PlayScreen& screen_;
    AutopilotSight sight_;
    Notify notify_;
    engine::Input& input_;
    sdk::Sdks& sdks_;

    // What it looks for on screen every frame.
    struct Names {
        using N = PlayScreen::Name;
        N next{"Next"}, restart{"Restart"}, pause{"Pause"}, campaign{"Campaign"}, ok{"OK"}, cont{"Continue"};
        N fire{"Fire"}, tryGun{"Try"}, offer{"Offer"}, totalCoins{"TotalCoins"}, kits{"Kits"}, home{"Home"};
        N teamDeathmatch{"Team Deathmatch"}, levelComplete{"LevelComplete"}, levelFailed{"LevelFailed"};
        N tdmCounter{"TDMcounter"}, respawnPanel{"RespawnPanel"};
    };
    const Names names_;

    // Reading the screen
    std::uint64_t buttonsSeen_ = 0;          // the screen's buttons version last read
    std::optional<std::uint64_t> continued_; // the buttons version a Continue control was pressed on
    bool levelScreen_ = false, shopScreen_ = false;
    double readyAt_ = 0; // unscaled time before which it only looks
    double adOpenSince_ = -1;
    std::optional<std::uint64_t> awaitingScene_; // scene loads when a press that leaves was made
    double awaitingSince_ = 0;

    // The campaigns
    CampaignRoad road_;
    bool finishing_ = false; // pressed Next on the last level of the campaign at hand
    TutorialRoad tutorial_;

    // The arena
    enum class Arena { Off, ToMenu, ToMatch, Match, Home };
    Arena arena_ = Arena::Off;
    bool menuRoadBlocked_ = false; // the main menu's road led nowhere: take the level selection's
    int matchesWon_ = 0, matchesLost_ = 0;
    std::string matchScore_;
    bool respawning_ = false;
    bool finished_ = false;

    // The shop visit
    Shop shop_ = Shop::Survey;
    std::uint64_t shopScene_ = 0;
    std::size_t surveyed_ = 0;
    std::vector<Gun> guns_;
    int cash_ = 0;
    bool freeCashTaken_ = false;
    std::optional<std::size_t> buying_, playing_;
    bool choseShown_ = false;
    bool buyPressed_ = false;
    std::string shopGun_;   // the gun taken into play from the shop; empty when unknown
    bool shopTrip_ = false; // a won level's cash buys a better gun: back to the shop
    std::string trialGun_;  // a gun taken at a trial station, for the rest of its scene
    std::uint64_t trialScene_ = 0;

    // Fighting
    std::optional<SeenSoldier> target_;
    double nextLook_ = 0;
    float scanned_ = 0; // degrees turned while looking for someone
    double walkUntil_ = 0;
    std::optional<float> roadHeading_; // where the level's first enemy was seen
    std::optional<glm::vec3> roadPoint_;
    bool roadReached_ = false;
    AutopilotPath path_;
    float side_ = 0; // the side axis the path asks for this frame
    glm::vec3 lastPos_{0.0f};
    double stuckCheck_ = 0;
    double strafeUntil_ = 0;
    float strafe_ = 1;
    bool firing_ = false;
    float sensitivity_ = 1; // degrees the view turns per unit of the mouse axes
    std::uint64_t fightScene_ = 0;
};

} // namespace app
