#include "platform/engine/ui/Image.h"

#include <cmath>

namespace engine {

ENGINE_COMPONENT(Image) {
    t.field("sprite", &Image::sprite);
    t.field("color", &Image::color);
    t.field("fillAmount", &Image::fillAmount);
    t.op("setSprite", &Image::setSprite);
    t.op("setFillAmount", &Image::setFillAmount);
}

void Image::setFillAmount(float amount) {
    if (std::isnan(amount)) return;
    fillAmount = amount < 0 ? 0 : amount > 1 ? 1 : amount;
}

// The scene writes the field as it is; the widget keeps it in range from then on.
void Image::onCreate() {
    float scene = fillAmount;
    fillAmount = 1;
    setFillAmount(scene);
}

} // namespace engine
