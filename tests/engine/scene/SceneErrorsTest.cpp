// Bad scene files: every fault is an error naming the file, the JSON location and the reason;
// no definition comes out, and a world asked to load such a scene stays where it is.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/SceneEvent.h"
#include "platform/engine/World.h"
#include "platform/engine/animation/AnimationCurve.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFieldProbe.h"

namespace enginetest_sceneerrors {

namespace fs = std::filesystem;
using testsupport::TestFieldProbe;

// A type that cannot work without at least one point.
class TestNeedsPoints : public engine::Component {
public:
    // Starts empty, so leaving the field out is as much a fault as writing an empty list.
    std::vector<engine::Ref<engine::Entity>> points;
};
ENGINE_COMPONENT(TestNeedsPoints) {
    t.field("points", &TestNeedsPoints::points);
    // The second text becomes the end of the error: "TestNeedsPoints.points is empty: it places
    // things on them". The cases below expect it at the component when the field is missing, and
    // at the field when an empty list is written.
    t.needsEntries("points", "it places things on them");
}

// Built on the source folder given at compile time, so the tests do not depend on the directory
// they are run from.
fs::path fixtures() { return fs::path(FPS_SOURCE_DIR) / "tests/engine/data"; }

// One entity "A" holding a probe with these fields, and an entity "B" without one.
std::string withFields(const std::string& fields) {
    // The fields are pasted in as raw JSON without outer braces. Some cases count bytes, so this
    // wrapper's exact length matters: 81 bytes precede the fields. With "speed": 1e400 the number
    // ends 14 bytes later, at byte 95. Six levels are open at that point, so of 300 brackets after
    // "numbers": the 251st is level 257, at byte 81 + 11 + 251 = 343. Changing the spacing or the
    // names here moves both.
    return R"({"entities": [{"name": "A", "components": [{"type": "TestFieldProbe", "fields": {)" + fields +
        R"(}}]}, {"name": "B"}]})";
}

// Repeats open and close n times each around inner: "[", "]", 2 and an empty inner give "[[]]".
// With an empty close it also builds long JSON locations, such as "/children/0" repeated 65 times.
std::string nested(const std::string& open, const std::string& close, int n, const std::string& inner) {
    std::string s;
    for (int i = 0; i < n; ++i) s += open;
    s += inner;
    for (int i = 0; i < n; ++i) s += close;
    return s;
}

// Gives depth entities called "E" inside one another, with a leaf in the innermost. At 70 the JSON
// is 2 + 70 * 2 + 1 = 143 levels deep, below the parser limit of 256, so the entity limit of 64 is
// what gets reported. The error is expected 65 children below the root entity.
std::string deepEntities(int depth) {
    return R"({"entities": [)" + nested(R"({"name": "E", "children": [)", "]}", depth, R"({"name": "Leaf"})") + "]}";
}

// Makes n + 1 templates, T0 to Tn, where each but the last has a child using the next. With T0 to
// T15 open, sixteen are nested, so for n = 20 the reference to T16 inside T15 is the one refused.
std::string templateChain(int n) {
    std::string t = R"({"entities": [{"name": "Top", "template": "T0"}], "templates": {)";
    for (int i = 0; i < n; ++i)
        t += "\"T" + std::to_string(i) + R"(": {"name": "N", "children": [{"template": "T)" + std::to_string(i + 1) +
            "\"}]}, ";
    // The loop leaves a comma after each entry, so a last one has to follow. Its three closing
    // braces end the template, the template list and the scene.
    return t + "\"T" + std::to_string(n) + R"(": {"name": "End"}}})";
}

// An entity with `count` copies of a child with `each` copies, each child holding n components.
std::string manyComponents(int n, int count, int each) {
    // The separator goes in front of each component but the first, since JSON allows no trailing
    // comma.
    std::string comps;
    for (int i = 0; i < n; ++i) comps += std::string(i ? "," : "") + R"({"type": "TestFieldProbe"})";
    // The table's call with 200, 1000 and 99 makes 1000 * (1 + 99) = 100000 entities, exactly the
    // number allowed, but 1000 * 99 * 200 = 19.8 million components. The memory bound therefore
    // trips rather than the entity bound.
    return R"({"entities": [{"name": "A", "count": )" + std::to_string(count) +
        R"(, "children": [{"name": "B", "count": )" + std::to_string(each) + R"(, "components": [)" + comps + "]}]}]}";
}

// One row of the table. The file and location must match an error exactly, while the reason need
// only occur within it, so a row can leave out the wordy part of a message. The name becomes part
// of the test's name and so must be unique and made of letters, digits or underscores.
struct BadCase {
    const char* name;
    std::string text;
    std::string file;     // the file the error is in
    // A path into the JSON for text that parses, "byte N" for text that does not, and empty when
    // the fault is the whole document.
    std::string location; // its JSON location
    std::string reason;   // a part of the reason
};

// The rows run from wrong types and fields through references, templates and size bounds to text
// that is not JSON. A row aimed at one bound has to stay within the others, or a different error
// comes first. The row with a name of 3000 letters holds 1 + 1000 + 98000 = 99001 entities, just
// under the 100000 allowed, while their paths need about 297 million bytes, over the 256 MB bound.
std::vector<BadCase> badCases() {
    // Matches the layout withFields writes: the probe is component 0 of entity 0. Cases with other
    // layouts spell out their location.
    const std::string probeAt = "/entities/0/components/0/fields/";
    // Numbers are tried on both sides of a type's limits: 3000000000 fits 64 bits but not a 32-bit
    // int, and 18446744073709551615 does not even fit a signed 64-bit one. 1e39 is a valid double
    // but too big for a float, whereas 1e400 exceeds a double and is refused while the JSON is
    // parsed, hence its byte location. For the entity bound, 1000 copies with 200 children each
    // come to 201000.
    return {
        {"UnknownType", R"({"entities": [{"name": "A", "components": [{"type": "Nope"}]}]})", "bad.json",
         "/entities/0/components/0/type", "unknown component type \"Nope\""},
        {"UnknownField", withFields(R"("nope": 1)"), "bad.json", probeAt + "nope",
         "TestFieldProbe has no field \"nope\""},
        {"StoredPropertyAsField", withFields(R"("stored": 1)"), "bad.json", probeAt + "stored",
         "TestFieldProbe.stored is a stored property, not a scene field"},
        {"UnknownOperation", withFields(R"("fired": [{"target": "A", "type": "TestFieldProbe", "op": "Nope"}])"),
         "bad.json", probeAt + "fired/0/op", "TestFieldProbe has no operation \"Nope\""},
        {"BindingTypeNotOnTarget", withFields(R"("fired": [{"target": "B", "type": "TestFieldProbe", "op": "Hit"}])"),
         "bad.json", probeAt + "fired/0/target", "\"B\" has no TestFieldProbe"},
        {"BindingWithoutOp", withFields(R"("fired": [{"target": "A", "type": "TestFieldProbe"}])"), "bad.json",
         probeAt + "fired/0", "a binding needs \"target\", \"type\" and \"op\""},
        {"BindingArgumentOfWrongKind",
         withFields(R"("fired": [{"target": "A", "type": "TestFieldProbe", "op": "SetCount", "arg": "x"}])"),
         "bad.json", probeAt + "fired/0/arg", "expected a whole number"},
        {"ArgumentForAnOperationWithoutOne",
         withFields(R"("fired": [{"target": "A", "type": "TestFieldProbe", "op": "Hit", "arg": 1}])"), "bad.json",
         probeAt + "fired/0/arg", "this operation takes no argument"},
        {"UnknownEntityKey", R"({"entities": [{"name": "A", "colour": 1}]})", "bad.json", "/entities/0/colour",
         "unknown key \"colour\""},
        {"UnknownComponentKey",
         R"({"entities": [{"name": "A", "components": [{"type": "TestFieldProbe", "field": {}}]}]})", "bad.json",
         "/entities/0/components/0/field", "unknown key \"field\""},
        {"UnknownSceneKey", R"({"entities": [], "entity": []})", "bad.json", "/entity", "unknown key \"entity\""},
        {"IntGivenText", withFields(R"("count": "3")"), "bad.json", probeAt + "count",
         "expected a whole number, got \"3\""},
        {"IntGivenFraction", withFields(R"("count": 2.5)"), "bad.json", probeAt + "count", "expected a whole number"},
        {"IntTooLarge", withFields(R"("count": 3000000000)"), "bad.json", probeAt + "count", "out of range"},
        {"IntFarTooLarge", withFields(R"("count": 18446744073709551615)"), "bad.json", probeAt + "count",
         "out of range"},
        {"FloatGivenBool", withFields(R"("speed": true)"), "bad.json", probeAt + "speed",
         "expected a number, got true"},
        {"FloatBeyondFloat", withFields(R"("speed": 1e39)"), "bad.json", probeAt + "speed", "expected a number"},
        {"BoolGivenNumber", withFields(R"("flag": 1)"), "bad.json", probeAt + "flag", "expected true or false, got 1"},
        {"TextGivenNumber", withFields(R"("text": 5)"), "bad.json", probeAt + "text", "expected a text, got 5"},
        {"VectorTooShort", withFields(R"("offset": [1, 2])"), "bad.json", probeAt + "offset",
         "expected [x, y, z], got [1,2]"},
        {"PositionNotAVector", R"({"entities": [{"name": "A", "position": "here"}]})", "bad.json",
         "/entities/0/position", "expected [x, y, z]"},
        {"ListGivenObject", withFields(R"("numbers": {})"), "bad.json", probeAt + "numbers",
         "expected an array, got object"},
        {"ListEntryOfWrongType", withFields(R"("numbers": [1, "two"])"), "bad.json", probeAt + "numbers/1",
         "expected a whole number"},
        {"RecordWithUnknownField", withFields(R"("record": {"d": 1})"), "bad.json", probeAt + "record/d",
         "TestFieldRecord has no field \"d\""},
        {"CurveOutOfOrder", withFields(R"("curve": [[1, 0], [0, 1]])"), "bad.json", probeAt + "curve/1",
         "curve keys must be in time order"},
        {"TemplateFieldUnknown", withFields(R"("prefab": "Nope")"), "bad.json", probeAt + "prefab",
         "no template \"Nope\""},
        {"EntityReferenceNotAText", withFields(R"("other": 5)"), "bad.json", probeAt + "other",
         "expected an entity path, got 5"},
        {"DanglingPath", withFields(R"("other": "Nowhere/X")"), "bad.json", probeAt + "other",
         "no entity at \"Nowhere/X\""},
        {"PathOnlyThroughASecondChildOfTheSameName",
         R"({"entities": [{"name": "A", "components": [{"type": "TestFieldProbe", "fields": {"other": "A/B/C"}}],
             "children": [{"name": "B"}, {"name": "B", "children": [{"name": "C"}]}]}]})",
         "bad.json", probeAt + "other", "no entity at \"A/B/C\""},
        {"ComponentReferenceToEntityWithoutIt", withFields(R"("peer": "B")"), "bad.json", probeAt + "peer",
         "\"B\" has no component of the field's type"},
        {"RelativePathOutsideATemplate", withFields(R"("other": "./X")"), "bad.json", probeAt + "other",
         "\"./X\" is relative, but this entity is not in a template"},
        {"RelativePathDanglingInATemplate",
         R"({"entities": [], "templates": {"T": {"name": "T", "components": [{"type": "TestFieldProbe", "fields": {"other": "./Nope"}}]}}})",
         "bad.json", "/templates/T/components/0/fields/other", "no entity at \"./Nope\" in its template"},
        {"SharedTemplateReachingOut", R"({"entities": [{"name": "O", "template": "Outward"}]})",
         "templates/outward.json", "/components/0/fields/other",
         "a shared template can only refer to its own entities"},
        {"TemplateIncludesItself",
         R"({"entities": [], "templates": {"T": {"name": "T", "children": [{"template": "T"}]}}})", "bad.json",
         "/templates/T/children/0/template", "template \"T\" includes itself"},
        {"TemplateIncludesItselfThroughAnother",
         R"({"entities": [{"name": "X", "template": "T"}], "templates": {"T": {"name": "T", "children": [{"template": "U"}]}, "U": {"name": "U", "template": "T"}}})",
         "bad.json", "/templates/U/template", "template \"T\" includes itself"},
        {"SharedTemplateIncludesItself", R"({"entities": [{"name": "L", "template": "Looping"}]})",
         "templates/looping.json", "/children/0/template", "template \"Looping\" includes itself"},
        {"UnknownTemplate", R"({"entities": [{"name": "X", "template": "Nope"}]})", "bad.json", "/entities/0/template",
         "no template \"Nope\""},
        {"UnknownTemplateAfterAnotherError",
         R"({"entities": [{"name": "A", "layer": 99}, {"name": "X", "template": "Nope"}]})", "bad.json",
         "/entities/1/template", "no template \"Nope\""},
        {"EntitiesTooDeep", deepEntities(70), "bad.json", "/entities/0" + nested("/children/0", "", 65, ""),
         "entities nested deeper than 64"},
        {"TemplatesNestedTooDeep", templateChain(20), "bad.json", "/templates/T15/children/0/template",
         "templates nested deeper than 16"},
        {"CountTooLarge", R"({"entities": [{"name": "W", "count": 1001}]})", "bad.json", "/entities/0/count",
         "the count must be a whole number from 0 to 1000"},
        {"CountNegative", R"({"entities": [{"name": "W", "count": -1}]})", "bad.json", "/entities/0/count",
         "the count must be a whole number from 0 to 1000"},
        {"CountInATemplate", R"({"entities": [], "templates": {"T": {"name": "T", "count": 2}}})", "bad.json",
         "/templates/T/count", "unknown key \"count\""},
        {"CountsMultiplyingBeyondTheBound",
         R"({"entities": [{"name": "W", "count": 1000, "children": [{"name": "C", "count": 200}]}]})", "bad.json",
         "/entities/0", "the scene would hold more than 100000 entities"},
        {"CopiesOfALongComponentListBeyondTheBound", manyComponents(200, 1000, 99), "bad.json", "/entities/0",
         "the scene would take more than 256 MB to hold"},
        {"PathsOfLongNamesBeyondTheBound",
         R"({"entities": [{"name": ")" + std::string(3000, 'n') +
             R"(", "children": [{"name": "c", "count": 1000, "children": [{"name": "d", "count": 98}]}]}]})",
         "bad.json", "/entities/0", "the scene's entity paths would take more than 256 MB"},
        {"RequiredListMissing", R"({"entities": [{"name": "A", "components": [{"type": "TestNeedsPoints"}]}]})",
         "bad.json", "/entities/0/components/0", "TestNeedsPoints.points is empty: it places things on them"},
        {"RequiredListEmptyInATemplate",
         R"({"entities": [], "templates": {"T": {"name": "T", "components": [{"type": "TestNeedsPoints", "fields": {"points": []}}]}}})",
         "bad.json", "/templates/T/components/0/fields/points", "TestNeedsPoints.points is empty"},
        {"NameMissing", R"({"entities": [{"components": []}]})", "bad.json", "/entities/0",
         "an entity needs a \"name\""},
        {"NameEmpty", R"({"entities": [{"name": ""}]})", "bad.json", "/entities/0/name",
         "the name must be a non-empty text"},
        {"NameWithSlash", R"({"entities": [{"name": "a/b"}]})", "bad.json", "/entities/0/name",
         "a name cannot contain '/'"},
        {"LayerOutOfRange", R"({"entities": [{"name": "A", "layer": 32}]})", "bad.json", "/entities/0/layer",
         "expected a layer number from 0 to 31"},
        {"InvalidJson", R"({"entities": [{"name": "A",}]})", "bad.json", "byte 28", "not valid JSON"},
        {"NumberBeyondADouble", withFields(R"("speed": 1e400)"), "bad.json", "byte 95",
         "not valid JSON: [json.exception.out_of_range.406] number overflow parsing '1e400'"},
        {"TooDeepJson", withFields("\"numbers\": " + nested("[", "]", 300, "")), "bad.json", "byte 343",
         "nested deeper than 256 levels"},
        {"NotAnObject", "[]", "bad.json", "", "expected a scene object, got array"},
        {"NoEntities", "{}", "bad.json", "/entities", "a scene needs an \"entities\" array"},
        {"KeyWrittenTwice", R"({"entities": [{"name": "A"}, {"name": "B", "position": [0, 0, 0], "name": "C"}]})",
         "bad.json", "/entities/1/name", "written twice"},
        {"FieldWrittenTwice", withFields(R"("count": 1, "speed": 2, "count": 3)"), "bad.json", probeAt + "count",
         "written twice"},
        {"NegativeRadius",
         R"({"entities": [{"name": "A", "components": [{"type": "SphereCollider", "fields": {"radius": -1}}]}]})",
         "bad.json", "/entities/0/components/0/fields/radius", "cannot be negative"},
        {"NegativeBoxSize",
         R"({"entities": [{"name": "A", "components": [{"type": "BoxCollider", "fields": {"size": [1, -2, 1]}}]}]})",
         "bad.json", "/entities/0/components/0/fields/size", "cannot be negative"},
        {"PositionFarOut", R"({"entities": [{"name": "A", "position": [0, 1e38, 0]}]})", "bad.json",
         "/entities/0/position", "beyond"},
        {"ScaleFarOut", R"({"entities": [{"name": "A", "scale": [2000000, 1, 1]}]})", "bad.json", "/entities/0/scale",
         "beyond"},
    };
}

// GoogleTest finds this through the namespace of BadCase, so it must stay beside the struct.
// Without it a failing test would print the parameter as raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// Both tests on this fixture run for each row of the table: one hands the text straight to a
// library, the other has a world load it from disk.
class BadSceneFiles : public ::testing::TestWithParam<BadCase> {};

// The text is parsed under the name "bad.json" without such a file existing. One bad scene may
// give several errors, so the wanted one may stand anywhere in the list, as with the unknown
// template that follows a bad layer.
TEST_P(BadSceneFiles, GiveAnErrorNamingFileLocationAndReasonAndNoScene) {
    const BadCase& c = GetParam();
    engine::Log log;
    engine::SceneLibrary lib(log);
    // Needed before parsing: some rows use the shared templates "Outward" and "Looping", which are
    // looked up through the manifest.
    ASSERT_TRUE(lib.loadManifest(fixtures()));
    engine::SceneRead r = lib.parse(c.text, "bad.json", "Bad");
    EXPECT_EQ(r.def, nullptr);
    ASSERT_FALSE(r.errors.empty());
    bool found = false;
    for (auto& e : r.errors)
        if (e.file == c.file && e.location == c.location && e.reason.find(c.reason) != std::string::npos) {
            found = true;
            // An error on the whole document has no location, and its text must then go straight
            // from the file to the reason, without an empty part between two colons.
            std::string want = c.location.empty() ? c.file + ": " : c.file + ": " + c.location + ": ";
            // rfind with position 0 can match at the very start alone, so this tests for a prefix.
            EXPECT_EQ(e.text().rfind(want, 0), 0u) << e.text();
        }
    // Lists what was reported, so a failure shows the nearest miss beside the wanted error.
    std::string all;
    for (auto& e : r.errors) all += "\n  " + e.text();
    EXPECT_TRUE(found) << "wanted " << c.file << ": " << c.location << ": " << c.reason << "\ngot:" << all;
}

// The generator takes the test's suffix from the row's name, so a single case can be picked with a
// test filter.
INSTANTIATE_TEST_SUITE_P(Engine, BadSceneFiles, ::testing::ValuesIn(badCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The same files reached through a world: the bad scene is not entered, the current one stays.
class ScenesFolder {
public:
    // The templates are copied because the manifest names them relative to its own folder. It also
    // lists bad.json, which the test has to write before the world is made.
    ScenesFolder() {
        fs::copy(fixtures() / "templates", dir_ / "templates");
        write("manifest.json", R"({"scenes": {"Start": "start.json", "Bad": "bad.json"},
            "templates": {"Outward": "templates/outward.json", "Looping": "templates/looping.json"}})");
        write("start.json", R"({"entities": [{"name": "Here", "components": [{"type": "TestFieldProbe"}]}]})");
    }
    // Replaces an existing file. The unnamed stream closes at the end of the statement, so the
    // content can be read right after the call.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
    const fs::path& dir() const { return dir_; }

private:
    testsupport::TempDir tmp_{"scene-errors"};
    // Initialised from tmp_, so it must stay declared after it.
    fs::path dir_ = tmp_.path();
};

// Enters a good scene first, so there is something to stay in, and then asks for the bad one. Each
// request is followed by a frame before its outcome is checked.
TEST_P(BadSceneFiles, AreNotEnteredByAWorldThatStaysInItsScene) {
    const BadCase& c = GetParam();
    // Declared before the world, so it is destroyed after it and the folder object outlives its
    // user.
    ScenesFolder folder;
    folder.write("bad.json", c.text);
    engine::WorldOptions options;
    options.scenesDir = folder.dir();
    engine::World world(options);
    world.loadScene("Start");
    world.frame(0.1);
    // Taken before the bad load. If the world had torn down "Start" and built it again, the scene
    // name and root count would look the same, but this reference would no longer hold.
    engine::Ref<engine::Entity> here(world.findPath("Here"));
    ASSERT_TRUE(here);
    world.loadScene("Bad");
    world.frame(0.1);
    EXPECT_EQ(world.sceneName(), "Start");
    EXPECT_TRUE(here);
    // "Start" has a single root, so nothing of the bad scene was added beside it.
    EXPECT_EQ(world.roots().size(), 1u);
    EXPECT_TRUE(world.log().contains("Scene \"Bad\" has errors and was not entered; staying in \"Start\""));
    // Looser than the parse test: the reason is looked for just when there is no location,
    // otherwise file and location are enough.
    EXPECT_TRUE(
        world.log().contains(c.location.empty() ? c.file + ": " + c.reason : c.file + ": " + c.location + ": "));
}

// Guards against bounds set too tight. Root, Y and X are 3 entities, A adds 1000 and B adds 1000 *
// 30, which makes 31003 on five levels.
TEST(SceneBounds, ASceneOfThirtyOneThousandEntitiesFiveDeepIsWithinThem) {
    engine::Log log;
    engine::SceneLibrary lib(log);
    const std::string text = R"({"entities": [{"name": "Root", "children": [{"name": "Y", "children": [{"name": "X",
        "children": [{"name": "A", "count": 1000, "children": [{"name": "B", "count": 30}]}]}]}]}]})";
    engine::SceneRead r = lib.parse(text, "big.json", "Big");
    ASSERT_TRUE(r.def) << (r.errors.empty() ? "" : r.errors.front().text());
    // A count is expanded while reading: the definition holds 1000 separate children under X, not
    // one child with a number.
    EXPECT_EQ(r.def->roots.front().children.front().children.front().children.size(), 1000u);
}

} // namespace enginetest_sceneerrors

namespace enginetest_sceneerrors {

// In the good scene "C" has just the derived component, yet it serves both a field and a binding
// that name the base. In the bad one "A" has the base, and a binding that names the derived type
// must be refused.
TEST(SceneTypes, AReferenceOrBindingToABaseClassTakesADerivedComponentButNotTheOtherWayRound) {
    engine::Log log;
    engine::SceneLibrary lib(log);
    const std::string good = R"({"entities": [{"name": "A", "components": [{"type": "TestFieldProbe", "fields": {
        "peer": "C", "fired": [{"target": "C", "type": "TestFieldProbe", "op": "Hit"}]}}]},
        {"name": "C", "components": [{"type": "TestFieldProbeChild"}]}]})";
    EXPECT_TRUE(lib.parse(good, "good.json", "Good").def);
    const std::string bad = R"({"entities": [{"name": "A", "components": [{"type": "TestFieldProbe", "fields": {
        "fired": [{"target": "A", "type": "TestFieldProbeChild", "op": "Hit"}]}}]}]})";
    engine::SceneRead r = lib.parse(bad, "bad.json", "Bad");
    EXPECT_FALSE(r.def);
    // Exactly one error, so the mismatch is not followed by a second complaint about the
    // operation.
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].text(),
              "bad.json: /entities/0/components/0/fields/fired/0/target: \"A\" has no TestFieldProbeChild");
}

} // namespace enginetest_sceneerrors
