#pragma once
// The campaigns the built-in player works through, in order: the Subway, then Urban City. It
// knows each campaign by the group of level buttons on the level selection screen and keeps
// the level being played, the campaign's last level (the number of its buttons) and the wins
// and losses, so that the autopilot plays the highest unlocked level of the campaign at hand,
// moves on to the next campaign when the last level is won, and is done after the last one.
#include <array>
#include <string>

namespace app {

class CampaignRoad {
public:
    struct Campaign {
        const char* name;    // as the timeline names it
        const char* buttons; // the group of level buttons on the level selection screen
        int won = 0, lost = 0;
    };

    Campaign& current() { return campaigns_[index_]; }
    const Campaign& current() const { return campaigns_[index_]; }
    const std::array<Campaign, 2>& campaigns() const { return campaigns_; }
    bool done() const { return done_; }

    // The level selection showed `last` level buttons of the current campaign and the player
    // chose level `level` (1-based).
    void chose(int level, int last) {
        level_ = level;
        last_ = last;
    }
    int level() const { return level_; }

    // Next was pressed after a win; true when that was the campaign's last level.
    bool won() {
        ++current().won;
        const bool last = last_ > 0 && level_ >= last_;
        ++level_;
        return last;
    }
    void lost() { ++current().lost; }
    // The scene after the last level's Next has come: on to the next campaign, or done.
    void campaignFinished() {
        if (index_ + 1 < campaigns_.size()) {
            ++index_;
            level_ = last_ = 0;
        } else {
            done_ = true;
        }
    }

    int totalWon() const { return campaigns_[0].won + campaigns_[1].won; }
    int totalLost() const { return campaigns_[0].lost + campaigns_[1].lost; }

private:
    std::array<Campaign, 2> campaigns_{{{"Subway", "Subway"}, {"Urban City", "City"}}};
    std::size_t index_ = 0;
    int level_ = 0; // 1-based, 0 before one is chosen
    int last_ = 0;
    bool done_ = false;
};

} // namespace app
