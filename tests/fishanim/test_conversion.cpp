// Conversion of a parsed document into the runtime model.
#include <gmock/gmock.h>
#include <google/protobuf/stubs/logging.h>

#include <memory>
#include <string>
#include <vector>

#include "FishAnimTestUtil.h"
#include "engine/core/Log.h"
#include "engine/proto/ProtobufLog.h"

namespace fishanim_test {
namespace {

using namespace Fishing::FishAnim;
using ::testing::HasSubstr;

// A document made of the given top-level members (JSON), with the setting every document has.
std::string Document(const std::string& members) {
    // The comma is added only when there are members, so an empty argument still gives valid JSON.
    // The setting is needed because a document without one fails to convert.
    return Doc("{" + members + (members.empty() ? "" : ",") + R"("setting":{"projectName":"Demo"}})");
}

// For documents that should convert. An AnimDataError is not caught here, so it ends the calling
// test as a failure.
std::unique_ptr<AnimData> Convert(const std::string& members) {
    auto data = std::make_unique<AnimData>();
    data->LoadFromBytes(Document(members), "QK_test.bytes");
    return data;
}

// The error text of a conversion that must fail.
std::string Failure(const std::string& bytes, std::string_view name = "QK_test.bytes") {
    AnimData data;
    try {
        data.LoadFromBytes(bytes, name);
    } catch (const AnimDataError& e) {
        // The text is copied into the returned string, so it outlives the exception.
        return e.what();
    }
    // Reached only when nothing was thrown. The failure is recorded here, and the empty text
    // returned then also fails the caller's search for a message.
    ADD_FAILURE() << "conversion succeeded";
    return {};
}

// One clip of the given kind inside stage "swim", track "body".
std::string ClipDocument(const std::string& clip) {
    // The text goes straight between the brackets of the clip list, so a caller can also pass
    // several clips separated by commas.
    return R"("stages":[{"name":"swim","tracks":[{"name":"body","clips":[)" + clip + "]}]}]";
}

// A vector parameter with head and value, as tween clips carry them.
constexpr const char* kVec = R"({"dataParam":{},"value":{}})";

// Fills in every part without which a tween clip fails to convert. The extra text lands inside
// tweenClip after the path, so it must be empty or begin with a comma.
std::string Tween(const std::string& extra) {
    return std::string(R"({"name":"t","type":5,"tweenClip":{"asset":"fish","from":)") + kVec + R"(,"to":)" +
           kVec + R"(,"lookPosition":)" + kVec + R"(,"path":{"dataParam":{}})" + extra + "}}";
}

// ---- assets ----

TEST(ConvertAssets, PathBecomesTheTemplateName) {
    // Everything up to the last slash goes, then the last extension. So "name.tar.gz" keeps
    // "name.tar", the dot in "folder.v2/name" does no harm because it belongs to the folder, and
    // "dir/" leaves nothing.
    const struct {
        const char* path;  // nullptr: absent
        const char* name;
    } cases[] = {
        {"a/b/name.prefab", "name"},
        {"Fish/Prefabs/Boss_9001.prefab", "Boss_9001"},
        {"plain", "plain"},
        {"", ""},
        {nullptr, ""},
        {"folder.v2/name", "name"},
        {"name.tar.gz", "name.tar"},
        {"dir/", ""},
    };
    for (const auto& c : cases) {
        // A null path leaves the member out of the JSON, while "" writes an empty one. Both must
        // give an empty name.
        const std::string path = c.path ? std::string(R"(,"path":")") + c.path + "\"" : "";
        const auto data = Convert(R"("assets":[{"name":"a")" + path + "}]");
        ASSERT_EQ(data->assets.size(), 1u);
        EXPECT_EQ(data->assets[0]->path, c.name) << (c.path ? c.path : "(absent)");
    }
}

// The layers 5 and 23 in the document are ignored. An asset gets another layer only later, for
// example through SetAssetGameLayer.
TEST(ConvertAssets, EveryRecordStartsOnTheDeadLayer) {
    const auto data = Convert(R"("assets":[{"name":"a","layer":5},{"name":"b","layer":23},{"name":"c"}])");
    for (const auto& asset : data->assets) EXPECT_EQ(asset->layer, AnimLayerType::DEAD) << asset->name;
}

// A vector is kept only when its own flag is set: the rotation has numbers but no flag and becomes
// null. The three similar flags init, initAct and initActive do not all have the same value, which
// shows that initActive is read separately.
TEST(ConvertAssets, FieldsAndInitialVectorsAreCarried) {
    const auto data = Convert(R"("assets":[
        {"name":"tail","nodeAsset":true,"nodePath":"Root/Tail","parentName":"fish","parentPath":"p",
         "init":false,"initAct":false,"initActive":true,
         "initPos":true,"initPosition":{"x":1,"y":2,"z":3},
         "initRotation":{"x":9},
         "initSca":true,"initScale":{"x":2,"y":2,"z":2}}])");
    const auto tail = data->GetAssetInfo("tail");
    ASSERT_NE(tail, nullptr);
    EXPECT_TRUE(tail->nodeAsset);
    EXPECT_EQ(tail->nodePath, "Root/Tail");
    EXPECT_EQ(tail->parentName, "fish");
    EXPECT_EQ(tail->parentPath, "p");
    EXPECT_FALSE(tail->init);
    EXPECT_FALSE(tail->initAct);
    EXPECT_TRUE(tail->initActive);
    ASSERT_NE(tail->initPosition, nullptr);
    EXPECT_EQ(tail->initPosition->z, 3.0f);
    EXPECT_EQ(tail->initRotation, nullptr);  // its flag is clear
    ASSERT_NE(tail->initScale, nullptr);
    EXPECT_EQ(tail->initScale->y, 2.0f);
}

// Both records stay in the list and only the lookup prefers the second. Data entries and events
// are stricter and fail on a repeated name.
TEST(ConvertAssets, LaterRecordOfTheSameNameWinsTheLookup) {
    const auto data = Convert(R"("assets":[{"name":"a","path":"one"},{"name":"a","path":"two"}])");
    EXPECT_EQ(data->assets.size(), 2u);
    EXPECT_EQ(data->GetAssetInfo("a")->path, "two");
}

// ---- data ----

TEST(ConvertData, BuildsEntriesOfThePlayableTypesOnly) {
    // Of the six entries, types 1, 3, 4 and 7 are built, while 2 and 9 are dropped without an
    // error, so four remain.
    const auto data = Convert(R"("datas":[
        {"name":"i","type":1,"valueInt":{"value":4,"model":1,"min":2,"max":9}},
        {"name":"f","type":2},
        {"name":"b","type":3,"valueBool":{"value":true}},
        {"name":"s","type":4,"valueString":{"value":"Hit"}},
        {"name":"v","type":7,"valueVec3":{"value":{"x":1,"y":2,"z":3},"hasSource":true,
                                           "source":{"type":1,"asset":"fish","transformType":2}}},
        {"name":"l","type":9}])");
    ASSERT_EQ(data->datas.size(), 4u);
    EXPECT_EQ(data->GetData("f"), nullptr);  // float entries are dropped
    EXPECT_EQ(data->GetData("l"), nullptr);

    // The raw pointer stays valid because the data keeps the entry in its own list for as long as
    // it lives.
    const auto* i = dynamic_cast<const DataInt*>(data->GetData("i").get());
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->type, DataType::Int);
    EXPECT_EQ(i->value, 4);
    EXPECT_EQ(i->model, 1);
    EXPECT_EQ(i->max, 9);
    EXPECT_TRUE(dynamic_cast<const DataBoolean*>(data->GetData("b").get())->value);
    EXPECT_EQ(dynamic_cast<const DataString*>(data->GetData("s").get())->value, "Hit");
    const auto* v = dynamic_cast<const DataVector3*>(data->GetData("v").get());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->value->y, 2.0f);
    EXPECT_TRUE(v->hasSource);
    ASSERT_NE(v->source, nullptr);
    EXPECT_EQ(v->source->asset, "fish");
    EXPECT_EQ(v->source->transformType, 2);
}

// For a list entry the parameter that is present decides, and random wins when both are there.
// selecterType has no say: with a value of 1 and only a sequence parameter the result is still a
// sequence, and with no parameter there is no selector. Stage nodes follow a different rule,
// tested further down.
TEST(ConvertData, IntegerListSelectorFollowsTheParameterThatIsPresent) {
    const struct {
        const char* params;
        const char* selector;  // "random", "sequence", "reversed" or "none"
    } cases[] = {
        {R"("randomSelecterParam":{"model":2,"max":3},"sequenceSelecterParam":{"reverse":true})", "random"},
        {R"("randomSelecterParam":{})", "random"},
        {R"("sequenceSelecterParam":{})", "sequence"},
        {R"("sequenceSelecterParam":{"reverse":true},"selecterType":1)", "reversed"},
        {R"("selecterType":1)", "none"},
    };
    for (const auto& c : cases) {
        const auto data =
            Convert(std::string(R"("datas":[{"name":"l","type":8,"valueIntList":{)") + c.params +
                    R"(,"list":[{"value":2,"model":7,"min":1,"max":5},{"value":0}]}}])");
        const auto* list = dynamic_cast<const DataIntList*>(data->GetData("l").get());
        ASSERT_NE(list, nullptr) << c.params;
        ASSERT_EQ(list->list->size(), 2u);
        EXPECT_EQ((*list->list)[0].value, 2);
        EXPECT_EQ((*list->list)[0].min, 1);
        EXPECT_EQ((*list->list)[0].max, 5);
        EXPECT_EQ((*list->list)[0].model, 0);  // an item's model is not carried

        // Made into a std::string so that the comparisons below look at the text and not at the
        // addresses of two literals.
        const std::string expected = c.selector;
        if (expected == "none") {
            EXPECT_EQ(list->selector, nullptr) << c.params;
            // The remaining checks read through the selector, which does not exist in this case.
            continue;
        }
        ASSERT_NE(list->selector, nullptr) << c.params;
        EXPECT_EQ(list->selector->datalist, list->list) << "the selector holds the entry's own list";
        const auto* sequence = dynamic_cast<const SelectorSequence<DataInt>*>(list->selector.get());
        if (expected == "random") {
            EXPECT_NE(dynamic_cast<const SelectorRandom<DataInt>*>(list->selector.get()), nullptr)
                << c.params;
        } else {
            ASSERT_NE(sequence, nullptr) << c.params;
            EXPECT_EQ(sequence->isReverse, expected == "reversed");
        }
    }
}

// Names must be unique across kinds: an integer and a string entry may not share one. Events are
// checked in the same way among themselves.
TEST(ConvertData, DuplicateNamesFail) {
    EXPECT_THAT(Failure(Document(R"("datas":[{"name":"d","type":1,"valueInt":{}},
                                             {"name":"d","type":4,"valueString":{}}])")),
                HasSubstr("two data entries are named \"d\""));
    EXPECT_THAT(Failure(Document(R"("events":[{"name":"e"},{"name":"e"}])")),
                HasSubstr("two events are named \"e\""));
    // A dropped entry does not count.
    EXPECT_NO_THROW(Convert(R"("datas":[{"name":"d","type":2},{"name":"d","type":3,"valueBool":{}}])"));
}

// The empty second parameter is kept, so later parameters would not move up. An unknown name gives
// null and not an error.
TEST(ConvertData, EventsAreKeyedByName) {
    const auto data =
        Convert(R"("events":[{"name":"hit","eventName":"Fish.PLAY_AUDIO","params":["snd",""]}])");
    const auto hit = data->GetEvent("hit");
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->eventName, "Fish.PLAY_AUDIO");
    EXPECT_EQ(hit->paramLists, (std::vector<std::string>{"snd", ""}));
    EXPECT_EQ(data->GetEvent("miss"), nullptr);
}

// ---- stages, tracks, clips ----

TEST(ConvertClips, TracksHoldTheirClipsByStart) {
    // The clips are written in the order 2.0, 0.5, 1.0 and must come out by rising start time.
    const auto data = Convert(ClipDocument(R"(
        {"name":"late","start":2.0,"type":8,"eventClip":{"eventKey":"a"}},
        {"name":"early","start":0.5,"type":8,"eventClip":{"eventKey":"b"}},
        {"name":"mid","start":1.0,"type":8,"eventClip":{"eventKey":"c"}})"));
    ASSERT_EQ(data->stages.size(), 1u);
    const auto& clips = data->stages[0]->tracks.at(0)->clips;
    std::vector<std::string> names;
    for (const auto& c : clips) names.push_back(c->name);
    EXPECT_EQ(names, (std::vector<std::string>{"early", "mid", "late"}));
    // The dictionary and the list point to the same Stage object, so a change made through one is
    // seen through the other.
    EXPECT_EQ(data->stagesDic.at("swim"), data->stages[0]);
}

// The types that convert are 1, 2, 3, 5 and 8. Any other number, even one below zero, fails the
// whole document and is not skipped, unlike data entries and nodes of other types.
TEST(ConvertClips, KindsOutsideThePlayedOnesFailNamingClipStageAndDocument) {
    for (int type : {0, 4, 6, 7, 9, -1}) {
        const auto doc = Document(ClipDocument(R"({"name":"ping","type":)" + std::to_string(type) + "}"));
        const std::string error = Failure(doc, "QK_1234.bytes");
        EXPECT_THAT(error, HasSubstr("QK_1234.bytes")) << type;
        EXPECT_THAT(error, HasSubstr("stage #0 \"swim\"")) << type;
        EXPECT_THAT(error, HasSubstr("clip #0 \"ping\"")) << type;
        // The space after the number ends it, so that type 4, for example, cannot match the start
        // of a longer number.
        EXPECT_THAT(error, HasSubstr("clip type " + std::to_string(type) + " ")) << type;
    }
}

// Three situations side by side. Position is switched on but empty, which gives a parameter
// without a vector. Rotation has a value but is not switched on, so it is dropped. Scale is on and
// keeps its reference flag, its name and its own value together.
TEST(ConvertClips, TransformClipCopiesOnlyWhatItsSwitchesSelect) {
    const auto data = Convert(ClipDocument(R"({"name":"t","start":1,"duration":0.5,"index":3,"type":1,
        "transformClip":{"asset":"fish",
          "changePos":true,"position":{},
          "rotation":{"dataParam":{"dataName":"r"},"value":{"x":1}},
          "changeScale":true,"scale":{"dataParam":{"reference":true,"dataName":"s"},"value":{"x":2}},
          "changeActive":true,"active":{"dataParam":{},"value":true}}})"));
    const auto* t = dynamic_cast<const TransformClip*>(data->stages[0]->tracks[0]->clips.at(0).get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->type, ClipType::Transform);
    EXPECT_EQ(t->index, 3);
    EXPECT_EQ(t->start, 1.0f);
    EXPECT_EQ(t->duration, 0.5f);
    EXPECT_EQ(t->asset, "fish");
    ASSERT_NE(t->position, nullptr);  // switched on but empty: no vector, no name
    EXPECT_EQ(t->position->value, nullptr);
    EXPECT_FALSE(t->position->reference);
    EXPECT_EQ(t->rotation, nullptr);  // switched off
    ASSERT_NE(t->scale, nullptr);
    EXPECT_TRUE(t->scale->reference);
    EXPECT_EQ(t->scale->dataName, "s");
    EXPECT_EQ(t->scale->value->x, 2.0f);
    ASSERT_NE(t->active, nullptr);
    EXPECT_TRUE(t->active->value);
}

// The same three keys are converted twice. Without the switch the curve is null although its keys
// are in the document. The ease number is carried even when the curve is not used.
TEST(ConvertClips, TweenCurveOnlyWhenSwitchedOn) {
    const std::string keys =
        R"(,"animationCurve":[{"time":0},{"time":0.5,"value":1,"inTangent":2,"outTangent":3,
                                 "inWeight":0.25,"outWeight":0.75,"weightedMode":3},{"time":1}],"ease":6)";
    const auto off = Convert(ClipDocument(Tween(keys)));
    const auto* t = dynamic_cast<const TweenTransformClip*>(off->stages[0]->tracks[0]->clips.at(0).get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->animationCurve, nullptr);
    EXPECT_EQ(t->ease, 6);

    const auto on = Convert(ClipDocument(Tween(keys + R"(,"useAnimationCurve":true)")));
    // From here the pointer refers to a clip of the second data object.
    t = dynamic_cast<const TweenTransformClip*>(on->stages[0]->tracks[0]->clips.at(0).get());
    ASSERT_NE(t->animationCurve, nullptr);
    ASSERT_EQ(t->animationCurve->keys.size(), 3u);
    // The middle key has different values for in and out, 2 against 3 for the tangents and 0.25
    // against 0.75 for the weights, so a swapped pair would show.
    const KeyFrame& k = t->animationCurve->keys[1];
    EXPECT_EQ(k.time, 0.5f);
    EXPECT_EQ(k.value, 1.0f);
    EXPECT_EQ(k.inTangent, 2.0f);
    EXPECT_EQ(k.outTangent, 3.0f);
    EXPECT_EQ(k.inWeight, 0.25f);
    EXPECT_EQ(k.outWeight, 0.75f);
    EXPECT_EQ(k.weightedMode, 3);
}

// A parameter can have both a reference to named data and a value of its own, and the conversion
// keeps both. The path keeps its three points in the order written.
TEST(ConvertClips, TweenParametersAndPathAreCarried) {
    const auto data = Convert(ClipDocument(std::string(
        R"({"name":"t","type":5,"tweenClip":{"asset":"fish","tweenTransformType":1,
            "from":{"dataParam":{"reference":true,"dataName":"start"},"value":{"x":1}},
            "to":{"dataParam":{},"value":{"y":2}},"lookPosition":{"dataParam":{},"value":{"z":3}},
            "path":{"dataParam":{"dataName":"p"},"value":[{"x":1},{"x":2},{"x":3}]},
            "rotateMode":7,"lookAssetId":"eye","closePath":true,"resolution":10}})")));
    const auto* t = dynamic_cast<const TweenTransformClip*>(data->stages[0]->tracks[0]->clips.at(0).get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->tweenTransformType, TWEEN_TRANSFORM_TYPE::ROTATION);
    // The record's member for the document's "from" is spelled "form".
    EXPECT_EQ(t->form->dataName, "start");
    EXPECT_TRUE(t->form->reference);
    EXPECT_EQ(t->form->value->x, 1.0f);
    EXPECT_EQ(t->to->value->y, 2.0f);
    EXPECT_EQ(t->lookPosition->value->z, 3.0f);
    ASSERT_EQ(t->path->value.size(), 3u);
    EXPECT_EQ(t->path->value[2]->x, 3.0f);
    EXPECT_EQ(t->path->dataName, "p");
    EXPECT_EQ(t->rotateMode, 7);  // carried as written; playback decides what it means
    EXPECT_EQ(t->lookAssetId, "eye");
    EXPECT_TRUE(t->closePath);
    EXPECT_EQ(t->resolution, 10);
}

// None of the three clips gives a start, so finding them by index also relies on clips with equal
// starts staying in document order.
TEST(ConvertClips, NameParametersOfAnimationAndAnimatorClips) {
    const auto data = Convert(ClipDocument(R"(
        {"name":"a","type":2,"animationClip":{"asset":"fish","clipName":{"dataParam":{},"value":"Swim"},
                                                "blendInDuration":-0.5,"blendOutDuration":0.3}},
        {"name":"b","type":3,"animatorClip":{"asset":"fish","stateName":{"dataParam":{},"value":"Idle"}}},
        {"name":"c","type":2,"animationClip":{"asset":"fish"}})"));
    const auto& clips = data->stages[0]->tracks[0]->clips;
    const auto* a = dynamic_cast<const AnimationClip*>(clips.at(0).get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->clipName->value, "Swim");
    EXPECT_EQ(a->blendInDuration, -0.5f);  // carried as written; playback clamps
    EXPECT_EQ(a->blendOutDuration, 0.3f);
    const auto* b = dynamic_cast<const AnimatorClip*>(clips.at(1).get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->stateName->value, "Idle");
    const auto* c = dynamic_cast<const AnimationClip*>(clips.at(2).get());
    ASSERT_NE(c, nullptr);
    // A clip name that is absent altogether becomes null. One that is present but has no dataParam
    // makes the conversion fail, as the next test shows.
    EXPECT_EQ(c->clipName, nullptr);
}

// Each clip has just enough to reach one particular error. A body meant for another kind does not
// count as the missing one. The tween cases get further step by step: an empty clip stops at
// "from", then at its value, and the last has all three vectors and stops at the path.
TEST(ConvertClips, MissingPartsFailWithTheirPlace) {
    const struct {
        const char* clip;
        const char* error;
    } cases[] = {
        {R"({"name":"x","type":1})", "has no transform_clip"},
        {R"({"name":"x","type":1,"eventClip":{}})", "has no transform_clip"},
        {R"({"name":"x","type":1,"transformClip":{"changePos":true}})",
         "changes position but has no position"},
        {R"({"name":"x","type":1,"transformClip":{"changeActive":true,"active":{}}})", "active data_param"},
        {R"({"name":"x","type":2,"animationClip":{"clipName":{"value":"Swim"}}})",
         "clip_name has no data_param"},
        {R"({"name":"x","type":3,"animatorClip":{"stateName":{}}})", "state_name has no data_param"},
        {R"({"name":"x","type":5,"tweenClip":{}})", "tween clip has no from"},
        {R"({"name":"x","type":5,"tweenClip":{"from":{"dataParam":{}}}})", "tween clip's from has no value"},
        {R"({"name":"x","type":5,"tweenClip":{"from":{"dataParam":{},"value":{}},"to":{"dataParam":{},"value":{}},
             "lookPosition":{"dataParam":{},"value":{}}}})",
         "no path data_param"},
        {R"({"name":"x","type":8})", "has no event_clip"},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(Failure(Document(ClipDocument(c.clip))), HasSubstr(c.error)) << c.clip;
    }
}

// ---- node graph ----

// A stage node child with a sequence selector.
std::string StageNode(const std::string& stages, const std::string& extra = "") {
    // The repeatTimes parameter is there because a stage node without it fails to convert. The
    // extra text goes after stageNode but still inside the node, which is how a caller adds
    // children, and it must begin with a comma.
    return R"({"nodeType":1,"repeatTimes":{"dataParam":{},"value":1},"stageNode":{"stages":[)" + stages +
           R"(],"sequenceSelecterParam":{}})" + extra + "}";
}

// The root has four children and keeps two, the stage node and the select node. The boolean
// selecter, type 3, goes together with its own child "lost", which is not moved up to the root.
TEST(ConvertNodes, RootKeepsOnlyPlayableChildren) {
    const auto data = Convert(R"("nodes":[{"nodeType":2,"nodes":[)" + StageNode(R"("a")") + R"(,
        {"nodeType":3,"boolleanSelecter":{},"nodes":[)" +
                              StageNode(R"("lost")") + R"(]},
        {"nodeType":0,"root":{}},
        {"nodeType":4,"repeatTimes":{"dataParam":{}},"selectNode":{"value":{"dataParam":{"dataName":"pick"},"value":1}}}
    ]}])");
    ASSERT_EQ(data->roots.size(), 1u);
    const auto& children = data->roots[0]->nodes;
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->nodeType, NGNodeType::StageNode);
    const auto* select = dynamic_cast<const NGSelectNode*>(children[1].get());
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->nodeType, NGNodeType::NodeSelecter);
    EXPECT_EQ(select->value->dataName, "pick");
    EXPECT_EQ(select->value->value, 1);
}

// Here selecterType decides, and not which parameters are present. The first node has none and
// becomes a sequence although a random parameter is there too, type 1 becomes random, and type 2
// gets no selector.
TEST(ConvertNodes, StageNodeSelectorByItsSelecterType) {
    const auto data = Convert(R"("nodes":[{"nodes":[
        {"nodeType":1,"repeatTimes":{"dataParam":{"dataName":"times","reference":true},"value":2},
         "stageNode":{"stages":["a","b"],"sequenceSelecterParam":{"reverse":true},"randomSelecterParam":{}}},
        {"nodeType":1,"repeatTimes":{"dataParam":{}},
         "stageNode":{"selecterType":1,"stages":["c"],"randomSelecterParam":{"model":1,"min":2,"max":3,"repeat":true}}},
        {"nodeType":1,"repeatTimes":{"dataParam":{}},"stageNode":{"selecterType":2,"stages":["d"]}}]}])");
    const auto& children = data->roots.at(0)->nodes;
    ASSERT_EQ(children.size(), 3u);

    const auto* seq = dynamic_cast<const NGStageNode*>(children[0].get());
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(seq->repeatTimes->value, 2);
    EXPECT_EQ(seq->repeatTimes->dataName, "times");
    EXPECT_TRUE(seq->repeatTimes->reference);
    EXPECT_EQ(*seq->stages, (std::vector<std::string>{"a", "b"}));
    ASSERT_NE(seq->sequenceSelecterParam, nullptr);
    EXPECT_TRUE(seq->sequenceSelecterParam->isReverse);
    EXPECT_EQ(seq->randomSelecterParam, nullptr);
    const auto* sequence = dynamic_cast<const SelectorSequence<std::string>*>(seq->selector.get());
    ASSERT_NE(sequence, nullptr);
    EXPECT_TRUE(sequence->isReverse);
    // The selector works on the node's own list of stage names and not on a copy.
    EXPECT_EQ(sequence->datalist, seq->stages);

    const auto* rnd = dynamic_cast<const NGStageNode*>(children[1].get());
    ASSERT_NE(rnd, nullptr);
    ASSERT_NE(rnd->randomSelecterParam, nullptr);
    EXPECT_EQ(rnd->randomSelecterParam->model, 1);
    EXPECT_EQ(rnd->randomSelecterParam->max, 3);
    EXPECT_TRUE(rnd->randomSelecterParam->isRepeat);
    EXPECT_NE(dynamic_cast<const SelectorRandom<std::string>*>(rnd->selector.get()), nullptr);

    const auto* other = dynamic_cast<const NGStageNode*>(children[2].get());
    ASSERT_NE(other, nullptr);
    // A selecter type outside the two known ones is no error. The node is kept, without a selector
    // or either parameter.
    EXPECT_EQ(other->selector, nullptr);
    EXPECT_EQ(other->randomSelecterParam, nullptr);
    EXPECT_EQ(other->sequenceSelecterParam, nullptr);
}

// A chain of three levels, random selecter, then "a", then "b", shows that stage nodes can have
// children as well as selecters, and that each level hangs under the right parent.
TEST(ConvertNodes, ChildrenAreBuiltDepthFirst) {
    const auto data = Convert(R"("nodes":[{"nodes":[
        {"nodeType":2,"repeatTimes":{"dataParam":{}},"randomSelecter":{"randomSelecterParam":{"max":4}},
         "nodes":[)" + StageNode(R"("a")", R"(,"nodes":[)" + StageNode(R"("b")") + "]") +
                              R"(]}]}])");
    const auto* random = dynamic_cast<const NGRandomSelecter*>(data->roots.at(0)->nodes.at(0).get());
    ASSERT_NE(random, nullptr);
    EXPECT_EQ(random->nodeType, NGNodeType::RandomSelecter);
    EXPECT_EQ(random->randomSelecterParam->max, 4);
    const auto* a = dynamic_cast<const NGStageNode*>(random->nodes.at(0).get());
    ASSERT_NE(a, nullptr);
    const auto* b = dynamic_cast<const NGStageNode*>(a->nodes.at(0).get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(*b->stages, std::vector<std::string>{"b"});
}

// A repeatTimes that is absent and one without dataParam give the same error. As with clips, a
// body for another node kind does not replace the missing one.
TEST(ConvertNodes, MissingPartsFailWithTheNodePosition) {
    const struct {
        const char* node;
        const char* error;
    } cases[] = {
        {R"({"nodeType":1,"stageNode":{"sequenceSelecterParam":{}}})", "no repeatTimes data_param"},
        {R"({"nodeType":1,"repeatTimes":{}})", "no repeatTimes data_param"},
        {R"({"nodeType":1,"repeatTimes":{"dataParam":{}},"selectNode":{}})", "stage node has no stageNode"},
        {R"({"nodeType":1,"repeatTimes":{"dataParam":{}},"stageNode":{}})", "no sequenceSelecterParam"},
        {R"({"nodeType":1,"repeatTimes":{"dataParam":{}},"stageNode":{"selecterType":1}})",
         "no randomSelecterParam"},
        {R"({"nodeType":2,"repeatTimes":{"dataParam":{}},"randomSelecter":{}})", "random selecter has no"},
        {R"({"nodeType":4,"repeatTimes":{"dataParam":{}},"selectNode":{"value":{}}})", "select node has no"},
    };
    for (const auto& c : cases) {
        // The failing node comes after an empty root and after a boolean selecter that the
        // conversion drops. The error must still say "root #1 > child #1", so positions are
        // counted as in the document and not among the children that are kept.
        const std::string doc =
            Document(R"("nodes":[{},{"nodes":[{"nodeType":3},)" + std::string(c.node) + "]}]");
        const std::string error = Failure(doc);
        EXPECT_THAT(error, HasSubstr(c.error)) << c.node;
        EXPECT_THAT(error, HasSubstr("root #1 > child #1")) << c.node;
    }
}

// ---- the document as a whole ----

TEST(ConvertDocument, ProjectNameComesFromTheSetting) {
    // The version number in the setting is not carried over: the document says 4 and the member
    // stays null. The document name is optional and is left out here.
    AnimData data;
    data.LoadFromBytes(Doc(R"({"setting":{"fishId":"77","projectName":"Reef","version":4}})"));
    EXPECT_EQ(data.projectName, "Reef");
    EXPECT_EQ(data.version, nullptr);
}

TEST(ConvertDocument, DocumentWithoutSettingFails) {
    // Built with Doc directly, because Document would add the setting.
    const std::string bytes = Doc(R"({"assets":[{"name":"a"}]})");
    EXPECT_THAT(Failure(bytes), HasSubstr("has no setting"));
    // Failure converts into a data object of its own, so a second one is needed to look at what
    // remains after the error.
    AnimData data;
    EXPECT_THROW(data.LoadFromBytes(bytes), AnimDataError);
    // The assets are filled in before the missing setting is noticed, and nothing is rolled back.
    // Code that catches the error therefore holds a partly filled object.
    EXPECT_EQ(data.assets.size(), 1u) << "what was filled before the failure stays";
}

TEST(ConvertDocument, GarbageFailsAsAnInvalidDocument) {
    google::protobuf::LogSilencer quiet;  // the library also logs the text that is not UTF-8
    for (const std::string& bytes :
         {Bytes("FF FF FF"), Bytes("0A 05 01"), Bytes("0B"), Bytes("0A 80"), Bytes("32 03 12 01 FF")}) {
        // However the bytes are broken, the caller sees the same error type and the same wording.
        // Hex makes the input readable in a failure message.
        EXPECT_THAT(Failure(bytes), HasSubstr("not a valid fish-animation document")) << Hex(bytes);
    }
}

// The parser's reason comes with the error, and is not also written as a line of its own.
TEST(ConvertDocument, TextThatIsNotUtf8FailsSayingSo) {
    // Each pair holds the bytes of a document and the field that the error has to name.
    const std::pair<const char*, const char*> cases[] = {
        {"1A 03 0A 01 FF", "Asset.name"},
        {"1A 04 12 02 C3 28", "Asset.path"},
        {"12 03 1A 01 80", "Event.params"},
        {"22 03 12 01 FF", "Stage.assets"},
        {"22 07 1A 05 22 03 0A 01 FF", "Clip.name"},
        {"32 04 12 02 ED A0", "Setting.projectName"},
    };
    for (auto [hex, field] : cases) {
        // Opened anew for each case, so the check for an empty log below covers this conversion
        // alone.
        engine::LogCapture log;
        const std::string error = Failure(Bytes(hex), "QK_bad.bytes");
        EXPECT_THAT(error, HasSubstr("QK_bad.bytes: not a valid fish-animation document")) << hex;
        EXPECT_THAT(error, HasSubstr(std::string("String field 'RAZoro.FishAnim.Protobuf.") + field +
                                     "' contains invalid UTF-8 data"))
            << hex;
        // The streamed text is evaluated only when the check fails, which means there is at least
        // one line, so front() has something to return.
        EXPECT_TRUE(log.lines().empty()) << hex << ": " << log.lines().front().text;
    }
    // Outside a conversion the library's lines go to the engine log.
    engine::routeProtobufLog();
    engine::LogCapture log;
    // The same bytes as in the first case, but parsed directly with the generated message and not
    // through LoadFromBytes, so the library's report is no longer held back for an exception.
    pb::Anim anim;
    EXPECT_FALSE(anim.ParseFromString(Bytes("1A 03 0A 01 FF")));
    // Exactly one line is expected, written as an error and marked with the "protobuf: " prefix.
    EXPECT_EQ(log.count(engine::LogSeverity::Error,
                        "protobuf: String field 'RAZoro.FishAnim.Protobuf.Asset.name' "
                        "contains invalid UTF-8 data"),
              1u);
}

// Loading does not clear the object first. The entry "d" from the first pass is still there, so
// the second pass meets it as a duplicate, and reloading takes a new AnimData.
TEST(ConvertDocument, SecondConversionFailsOnRepeatedDataNames) {
    const std::string bytes = Document(R"("datas":[{"name":"d","type":3,"valueBool":{}}])");
    AnimData data;
    data.LoadFromBytes(bytes);
    EXPECT_THROW(data.LoadFromBytes(bytes), AnimDataError);
}

// The byte given here is not a valid document and would throw on live data. That nothing is thrown
// shows that the disposed state is checked before the bytes are judged.
TEST(ConvertDocument, DisposedDataRefusesConversion) {
    AnimData data;
    data.Dispose();
    EXPECT_NO_THROW(data.LoadFromBytes(Bytes("FF")));
    EXPECT_TRUE(data.assets.empty());
    EXPECT_TRUE(data.projectName.empty());
}

}  // namespace
}  // namespace fishanim_test
