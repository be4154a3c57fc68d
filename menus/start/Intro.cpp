/*
 * Looks up the three overlay images once at start, then drives them from one running time. Each
 * frame samples all three curves at the same t, paints the images and only then moves _time on.
 */
#include "menus/start/Intro.h"

#include <fmt/format.h>

#include "platform/engine/World.h"

namespace game {

ENGINE_COMPONENT(Intro) {
    t.field("_time", &Intro::_time);
    t.field("fadeText1", &Intro::fadeText1);
    t.field("fadeText2", &Intro::fadeText2);
    t.field("fadeBackground", &Intro::fadeBackground);
    t.field("duration", &Intro::duration);
}

namespace {
// A direct child of that name first, else the first one depth-first; a missing one is a scene
// set-up error.
engine::Entity& part(engine::Entity& overlay, const char* name, engine::Ref<engine::Image>& image) {
    engine::Entity* e = overlay.findDescendant(name);
    if (!e) throw engine::MissingReference(fmt::format("no \"{}\" below \"{}\"", name, overlay.path()));
    image = e->get<engine::Image>();
    return *e;
}
} // namespace

void Intro::onStart() {
    _fadeGO = &part(entity(), "FadeBlack", _fade);
    _text1GO = &part(entity(), "Intro1", _text1);
    _text2GO = &part(entity(), "Intro2", _text2);
    _time = 0;
}

void Intro::onUpdate() {
    // With duration 4, a _time of 1 gives t = 0.25; duration must not be 0.
    const float t = _time / duration;
    const float a = fadeBackground.evaluate(t);
    const float b = fadeText1.evaluate(t);
    const float c = fadeText2.evaluate(t);
    _fade->setColor({0, 0, 0, a});
    _text1->setColor({b, b, b, b});
    _text2->setColor({c, c, c, c});
    _time += world().clock().deltaTime();
    // Tests the t painted above, not the advanced _time, so the curves are sampled once past 1
    // before the overlay goes.
    if (t > 1) entity().setActive(false);
}

} // namespace game
