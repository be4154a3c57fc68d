/*
 * Registers the text widget's two fields and its setter by name.
 */
#include "platform/engine/ui/Text.h"

namespace engine {

ENGINE_COMPONENT(Text) {
    t.field("text", &Text::text);
    t.field("color", &Text::color);
    t.op("setText", &Text::setText);
}

} // namespace engine
