#pragma once
// A field value written in a scene file converted to its field's type (SceneDef.h). What does
// not fit becomes an invalid value carrying the error, so that the check reports it where the
// walk over the scene reaches it, in the order written.
#include "platform/engine/scene/SceneDef.h"
#include "platform/engine/scene/SceneJson.h"

namespace engine {

struct TypeDesc;

SceneValue readSceneValue(const TypeDesc& d, const scenejson::json& j);

} // namespace engine
