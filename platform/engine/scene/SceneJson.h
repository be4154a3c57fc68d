#pragma once
// Scene and manifest files as JSON, for the scene reader alone: the rest of the engine sees the
// definitions made from them (SceneDef.h), never JSON.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/scene/SceneSource.h"

namespace engine::scenejson {

using nlohmann::json;

std::string jsonType(const json& j);
// A JSON number that fits a float; anything larger would be undefined to convert.
bool floatOf(const json& j, float& out);
// The value as written, cut short for a message.
std::string shortValue(const json& j);
// A whole file, within kMaxSceneFileBytes; false with the reason. `stamp`, when given,
// is what tells later whether the file is still the one read (see SceneSource).
bool readFile(const std::filesystem::path& p, std::string& out, std::string& why, SceneSource* stamp = nullptr);
// The file is still the one `stamp` was made from (refreshing whether it was written recently).
bool unchanged(SceneSource& stamp);
// Parses text no deeper than kMaxSceneJsonDepth; false with an error naming the byte.
bool parseJson(std::string_view text, const std::string& file, json& out, std::vector<SceneError>& errors);

} // namespace engine::scenejson
